/*
 * Turns the "configurations" list of a reply into configuration records. Values are reached
 * through dotted paths: getItem walks nested maps, getStringItem accepts only strings, and
 * getBoolItem reads booleans or "true" text. readFlags turns a table of such paths into a flag
 * set. Each entry yields one record with its OpenVPN or IKEv2 settings, its de-duplicated tags and
 * its flags, and parse drops entries that fail or that repeat an earlier uid.
 */
#include "requests/ConfigurationsListResponse.h"

#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace {

// Each path in the table that reads true through getBoolItem sets its flag. Missing or false paths
// leave the flag clear, so an empty table gives no flags.
template <typename Flags>
Flags readFlags(const QVariant& root, std::initializer_list<std::pair<const char*, typename Flags::enum_type>> table)
{
    Flags flags;
    for (const auto& [path, flag] : table) {
        if (ConfigurationsListResponse::getBoolItem(root, QString::fromLatin1(path))) {
            flags |= flag;
        }
    }
    return flags;
}

} // namespace

QVariant ConfigurationsListResponse::getItem(const QVariant& root, const QString& path)
{
    QVariant current = root;
    // Example: "include.account.ikev2.username" on the settings map reads
    // settings["include"]["account"]["ikev2"]["username"]. A step that lands on a value that is
    // not a map becomes an empty map, so the next lookup finds nothing.
    for (const QString& part : path.split(QLatin1Char('.'))) {
        if (current.isNull()) {
            return QVariant();
        }
        current = current.toMap().value(part);
    }
    return current.isNull() ? QVariant() : current;
}

std::optional<QString> ConfigurationsListResponse::getStringItem(const QVariant& root, const QString& path)
{
    const QVariant value = getItem(root, path);
    // A number or boolean at the path gives nothing, not its text form.
    if (value.type() != QVariant::String) {
        return std::nullopt;
    }
    return value.toString();
}

bool ConfigurationsListResponse::getBoolItem(const QVariant& root, const QString& path)
{
    const QVariant value = getItem(root, path);
    if (value.type() == QVariant::Bool) {
        return value.toBool();
    }
    if (value.type() == QVariant::String) {
        // "True" and "TRUE" both read as true, while "1", "yes" or a number read as false.
        return value.toString().toUpper() == QLatin1String("TRUE");
    }
    return false;
}

std::optional<ConfigurationModel> ConfigurationsListResponse::parseConfigurationModel(const QVariant& entry)
{
    // Missing fields become empty strings, and ConfigurationModel::create decides whether to
    // accept them.
    const QString uid = getStringItem(entry, QStringLiteral("configuration")).value_or(QString());
    const QString name = getStringItem(entry, QStringLiteral("name")).value_or(QString());
    const QString country = getStringItem(entry, QStringLiteral("country")).value_or(QString());
    // Both protocol models are built from this one settings map, and a missing or non-map
    // "settings" gives an empty map.
    const QVariant settings = entry.toMap().value(QStringLiteral("settings")).toMap();

    const auto openVPN = ConfigurationOpenVPNModel::create(
        getStringItem(settings, QStringLiteral("configuration")).value_or(QString()),
        getStringItem(settings, QStringLiteral("cacertificate")),
        getStringItem(settings, QStringLiteral("clientcertificate")),
        getStringItem(settings, QStringLiteral("clientkey")), getStringItem(settings, QStringLiteral("username")),
        getStringItem(settings, QStringLiteral("password")),
        readFlags<ConfigurationOpenVPNFlags>(settings,
            { { "include.account.openvpn.clientcertificate",
                  ConfigurationOpenVPNFlag::IncludeAccountClientCertificate },
                { "include.account.openvpn.clientkey", ConfigurationOpenVPNFlag::IncludeAccountClientKey },
                { "include.account.openvpn.username", ConfigurationOpenVPNFlag::IncludeAccountUsername },
                { "include.account.openvpn.password", ConfigurationOpenVPNFlag::IncludeAccountPassword } }));
    const auto ikev2
        = ConfigurationIKEv2Model::create(getStringItem(settings, QStringLiteral("address")).value_or(QString()),
            getStringItem(settings, QStringLiteral("certificate")), getStringItem(settings, QStringLiteral("username")),
            getStringItem(settings, QStringLiteral("password")),
            readFlags<ConfigurationIKEv2Flags>(settings,
                { { "include.account.ikev2.username", ConfigurationIKEv2Flag::IncludeAccountUsername },
                    { "include.account.ikev2.password", ConfigurationIKEv2Flag::IncludeAccountPassword } }));

    std::optional<ConfigurationModel::Protocol> protocol;
    // When both protocols validate, OpenVPN is used and the IKEv2 settings are dropped.
    if (openVPN) {
        protocol = *openVPN;
    } else if (ikev2) {
        protocol = *ikev2;
    } else {
        return std::nullopt;
    }

    std::vector<ConfigurationTagModel> tags;
    for (const QVariant& tagEntry : entry.toMap().value(QStringLiteral("tags")).toList()) {
        const auto tag
            = ConfigurationTagModel::create(getStringItem(tagEntry, QStringLiteral("text")).value_or(QString()),
                getStringItem(tagEntry, QStringLiteral("color")).value_or(QString()));
        // Tags that fail validation are skipped, and a tag equal to an earlier one is kept only
        // once.
        if (tag && std::find(tags.cbegin(), tags.cend(), *tag) == tags.cend()) {
            tags.push_back(*tag);
        }
    }

    // The client user name and password flags sit under "settings" but are read from the entry
    // root, which is why their paths start with "settings".
    const auto flags = readFlags<ConfigurationFlags>(entry,
        { { "subscription", ConfigurationFlag::Subscription }, { "showmember", ConfigurationFlag::ShowMember },
            { "showsubscriber", ConfigurationFlag::ShowSubscriber },
            { "settings.include.client.username", ConfigurationFlag::IncludeClientUsername },
            { "settings.include.client.password", ConfigurationFlag::IncludeClientPassword } });

    return ConfigurationModel::create(uid, name, country, flags, tags, *protocol);
}

std::optional<std::vector<ConfigurationModel>> ConfigurationsListResponse::parse(const QVariant& reply)
{
    // Any value that is not a list, a missing key included, gives nothing, while an empty list
    // gives an empty vector.
    const QVariant list = reply.toMap().value(QStringLiteral("configurations"));
    if (list.type() != QVariant::List) {
        return std::nullopt;
    }
    std::vector<ConfigurationModel> result;
    QSet<QString> uids;
    for (const QVariant& entry : list.toList()) {
        const auto configuration = parseConfigurationModel(entry);
        // An invalid entry does not claim its uid, so a later valid entry with the same uid is
        // still kept.
        if (!configuration || uids.contains(configuration->getUid())) {
            continue;
        }
        uids.insert(configuration->getUid());
        result.push_back(*configuration);
    }
    return result;
}
