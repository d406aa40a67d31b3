#include "firewall/KillSwitchRecord.h"

#include "system/PrivateDirectory.h"
#include "system/PrivateFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const QString KillSwitchRecord::fileName = QStringLiteral("killswitch.json");

namespace {

const QString enabledKey = QStringLiteral("enabled");
const QString apiAddressesKey = QStringLiteral("apiAddresses");
const QString clientUserKey = QStringLiteral("clientUser");
const QString localNetworkKey = QStringLiteral("allowLocalNetwork");
constexpr KillSwitchPolicy::LocalNetwork closed = KillSwitchPolicy::LocalNetwork::Blocked;

} // namespace

KillSwitchRecord::KillSwitchRecord(QString directory)
    : m_directory(std::move(directory))
{
}

QString KillSwitchRecord::path() const
{
    return QDir(m_directory).filePath(fileName);
}

KillSwitchRecord::Content KillSwitchRecord::load(QString* problem) const
{
    const std::optional<QByteArray> text = PrivateFile(path()).read(problem);
    if (!text) {
        return { problem->isEmpty() ? Setting::Missing : Setting::On, {}, std::nullopt, closed };
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(*text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        *problem = QStringLiteral("%1 is damaged").arg(path());
        return { Setting::On, {}, std::nullopt, closed };
    }
    const QJsonObject object = document.object();
    if (object.value(enabledKey) == QJsonValue(false)) {
        return { Setting::Off, {}, std::nullopt, closed };
    }
    Content content { Setting::On, {}, std::nullopt, closed };
    for (const QJsonValue& value : object.value(apiAddressesKey).toArray()) {
        // Written by this daemon, read back as addresses only: nothing else reaches the rules.
        const std::optional<IPAddress> address = IPAddress::parse(value.toString());
        if (address && !content.apiAddresses.contains(*address)) {
            content.apiAddresses << *address;
        }
    }
    const QJsonValue user = object.value(clientUserKey);
    // A user id is a whole number below 2^32 - 1 (that one means "none" to the kernel); a double
    // holds each exactly.
    if (user.isDouble() && user.toDouble() >= 0 && user.toDouble() < 4294967295.0
        && user.toDouble() == static_cast<double>(static_cast<qint64>(user.toDouble()))) {
        content.clientUser = static_cast<uid_t>(user.toDouble());
    }
    // Only an explicit true opens the local network: a record from before the choice existed, or
    // anything else in its place, keeps it closed.
    if (object.value(localNetworkKey) == QJsonValue(true)) {
        content.localNetwork = KillSwitchPolicy::LocalNetwork::Allowed;
    }
    return content;
}

bool KillSwitchRecord::saveOn(const QList<IPAddress>& apiAddresses, std::optional<uid_t> clientUser,
    KillSwitchPolicy::LocalNetwork localNetwork, QString* problem) const
{
    QJsonArray addresses;
    for (const IPAddress& address : apiAddresses) {
        addresses << address.text();
    }
    QJsonObject object { { enabledKey, true }, { apiAddressesKey, addresses } };
    if (clientUser) {
        object.insert(clientUserKey, static_cast<double>(*clientUser));
    }
    // Written only when on, so that a daemon of the version before reads what it always read.
    if (localNetwork == KillSwitchPolicy::LocalNetwork::Allowed) {
        object.insert(localNetworkKey, true);
    }
    return save(QJsonDocument(object).toJson(QJsonDocument::Compact), problem);
}

bool KillSwitchRecord::saveOff(QString* problem) const
{
    return save(QJsonDocument(QJsonObject { { enabledKey, false } }).toJson(QJsonDocument::Compact), problem);
}

bool KillSwitchRecord::save(const QByteArray& content, QString* problem) const
{
    return PrivateDirectory::prepare(m_directory, problem) && PrivateFile(path()).write(content, problem);
}
