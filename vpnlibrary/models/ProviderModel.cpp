#include "models/ProviderModel.h"

#include "BuildConfig.h"

#include <QCryptographicHash>
#include <QSysInfo>

const QString ProviderModel::platform = QStringLiteral("linux");
const QString ProviderModel::subplatform = QStringLiteral("standalone");
const QString ProviderModel::version = QStringLiteral("2.21.0");
const QString ProviderModel::providerID = QString::fromLatin1(BuildConfig::providerId);
const QString ProviderModel::deviceID = ProviderModel::deviceIDFor(QSysInfo::machineUniqueId());

QString ProviderModel::deviceIDFor(const QByteArray& machineUniqueId)
{
    return QString::fromLatin1(QCryptographicHash::hash(machineUniqueId, QCryptographicHash::Sha256).toHex());
}
