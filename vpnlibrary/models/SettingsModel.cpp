/*
 * Holds the user's settings as an immutable record and converts it to and from a string-keyed
 * variant map. Every record goes through create, whether it is built directly, changed through
 * withVpnKillSwitch or withLocalNetworkAccess, or read back by deserialize. create turns empty
 * texts and the zero time point into absent fields and refuses a record with nothing set. Because
 * of that, serialize followed by deserialize gives an equal record.
 */
#include "models/SettingsModel.h"

#include "models/StorageForm.h"

#include <QVariantMap>

// These are the keys of the stored map. Renaming one makes records already stored read that field
// as unset.
const QString SettingsModel::_selectedConfigurationKey = QStringLiteral("configuration");
const QString SettingsModel::_connectedConfigurationKey = QStringLiteral("connected_configuration");
const QString SettingsModel::_vpnKillSwitchKey = QStringLiteral("vpn_kill_switch");
const QString SettingsModel::_loggedInDateKey = QStringLiteral("logged_in_date");
const QString SettingsModel::_allowLocalNetworkKey = QStringLiteral("allow_local_network");

// Stores the values exactly as given; only create normalizes them, and this constructor is private
// so nothing outside the class can skip create.
SettingsModel::SettingsModel(const std::optional<QString>& selectedConfiguration,
    const std::optional<QString>& connectedConfiguration, bool vpnKillSwitch,
    const std::optional<TimePoint>& loggedInDate, bool allowLocalNetwork)
    : m_selectedConfiguration(selectedConfiguration)
    , m_connectedConfiguration(connectedConfiguration)
    , m_vpnKillSwitch(vpnKillSwitch)
    , m_loggedInDate(loggedInDate)
    , m_allowLocalNetwork(allowLocalNetwork)
{
}

std::optional<SettingsModel> SettingsModel::create(const std::optional<QString>& selectedConfiguration,
    const std::optional<QString>& connectedConfiguration, bool vpnKillSwitch,
    const std::optional<TimePoint>& loggedInDate, bool allowLocalNetwork)
{
    const auto selected = StorageForm::nonEmpty(selectedConfiguration);
    const auto connected = StorageForm::nonEmpty(connectedConfiguration);
    // A zero time point counts as no sign-in date. It is what StorageForm::timeOrZero yields for a
    // missing or unreadable date.
    const auto loggedIn = loggedInDate && *loggedInDate != TimePoint() ? loggedInDate : std::nullopt;
    // With every field unset there is nothing to store, so the caller gets no record at all.
    if (!selected && !connected && !vpnKillSwitch && !loggedIn && !allowLocalNetwork) {
        return std::nullopt;
    }
    return SettingsModel(selected, connected, vpnKillSwitch, loggedIn, allowLocalNetwork);
}

std::optional<SettingsModel> SettingsModel::withVpnKillSwitch(const std::optional<SettingsModel>& stored, bool enabled)
{
    // Goes through create so the result is normalized. For example, a record holding only the kill
    // switch comes back empty when the switch is turned off here, while one that also allows local
    // network access is kept.
    return stored ? create(stored->m_selectedConfiguration, stored->m_connectedConfiguration, enabled,
               stored->m_loggedInDate, stored->m_allowLocalNetwork)
                  : create(std::nullopt, std::nullopt, enabled, std::nullopt, false);
}

std::optional<SettingsModel> SettingsModel::withLocalNetworkAccess(
    const std::optional<SettingsModel>& stored, bool allowed)
{
    // Same pattern as withVpnKillSwitch, with the local network choice replaced and the kill
    // switch kept.
    return stored ? create(stored->m_selectedConfiguration, stored->m_connectedConfiguration, stored->m_vpnKillSwitch,
               stored->m_loggedInDate, allowed)
                  : create(std::nullopt, std::nullopt, false, std::nullopt, allowed);
}

QVariant SettingsModel::serialize() const
{
    // The kill switch key is always written, even when the switch is off.
    QVariantMap map { { _vpnKillSwitchKey, m_vpnKillSwitch } };
    // Only when on: a record without the choice reads as off, in this version and the one before.
    if (m_allowLocalNetwork) {
        map.insert(_allowLocalNetworkKey, true);
    }
    StorageForm::insertOptional(map, _selectedConfigurationKey, m_selectedConfiguration);
    StorageForm::insertOptional(map, _connectedConfigurationKey, m_connectedConfiguration);
    if (m_loggedInDate) {
        map.insert(_loggedInDateKey, StorageForm::timeToText(*m_loggedInDate));
    }
    return map;
}

std::optional<SettingsModel> SettingsModel::deserialize(const QVariant& value)
{
    // A value that is not a map gives an empty map, so every field reads as unset and create
    // returns no record.
    const QVariantMap map = value.toMap();
    // Missing keys give empty texts, false and the zero time point, and create turns those into
    // absent fields.
    return create(map.value(_selectedConfigurationKey).toString(), map.value(_connectedConfigurationKey).toString(),
        map.value(_vpnKillSwitchKey).toBool(), StorageForm::timeOrZero(map.value(_loggedInDateKey)),
        map.value(_allowLocalNetworkKey).toBool());
}

bool SettingsModel::operator==(const SettingsModel& other) const
{
    return m_selectedConfiguration == other.m_selectedConfiguration
        && m_connectedConfiguration == other.m_connectedConfiguration && m_vpnKillSwitch == other.m_vpnKillSwitch
        && m_loggedInDate == other.m_loggedInDate && m_allowLocalNetwork == other.m_allowLocalNetwork;
}
