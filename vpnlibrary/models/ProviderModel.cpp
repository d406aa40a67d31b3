/*
 * Defines the fixed identity values sent to the service, plus a small record of the node's
 * registration. The static strings are set during static initialisation, and the device id is made
 * by hashing the machine's unique id. create() lower-cases the status before the constructor sets
 * the enabled flag from it.
 */
#include "models/ProviderModel.h"

#include "BuildConfig.h"

#include <QCryptographicHash>
#include <QSysInfo>
#include <QVariantMap>

const QString ProviderModel::platform = QStringLiteral("linux");
const QString ProviderModel::subplatform = QStringLiteral("standalone");
const QString ProviderModel::version = QStringLiteral("2.21.0");
const QString ProviderModel::providerID = QString::fromLatin1(BuildConfig::providerId);
const QString ProviderModel::deviceID = ProviderModel::deviceIDFor(QSysInfo::machineUniqueId());

const QString ProviderModel::_nodeIDKey = QStringLiteral("node_id");
const QString ProviderModel::_statusKey = QStringLiteral("status");

QString ProviderModel::deviceIDFor(const QByteArray& machineUniqueId)
{
    // hash() gives 32 raw bytes, and toHex() turns them into 64 lower-case hex characters, which
    // Latin-1 decoding keeps unchanged.
    return QString::fromLatin1(QCryptographicHash::hash(machineUniqueId, QCryptographicHash::Sha256).toHex());
}

ProviderModel::ProviderModel(const QString& nodeID, const QString& status)
    : m_nodeID(nodeID)
    , m_status(status)
    , m_isEnabled(status == QLatin1String("enabled"))
{
}

std::optional<ProviderModel> ProviderModel::create(const QString& nodeID, const QString& status)
{
    if (nodeID.isEmpty() || status.isEmpty()) {
        return std::nullopt;
    }
    // Lower-casing here lets "Enabled" or "ENABLED" set isEnabled, because the constructor
    // compares the status exactly against "enabled".
    return ProviderModel(nodeID, status.toLower());
}

QVariant ProviderModel::serialize() const
{
    return QVariantMap { { _nodeIDKey, m_nodeID }, { _statusKey, m_status } };
}

std::optional<ProviderModel> ProviderModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(map.value(_nodeIDKey).toString(), map.value(_statusKey).toString());
}

bool ProviderModel::operator==(const ProviderModel& other) const
{
    return m_nodeID == other.m_nodeID && m_status == other.m_status;
}
