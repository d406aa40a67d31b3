#pragma once

#include "models/TimePoint.h"

#include <QString>
#include <QVariant>

#include <optional>

// The user's settings: the selected and the last connected server entry, the kill switch, whether
// the local network stays reachable beside the tunnel, and when the user signed in.
class SettingsModel {
public:
    // Empty texts and a zero time point count as absent; empty only when nothing is set at all
    // (no selection, no connected entry, kill switch off, no sign-in date, no local network access).
    static std::optional<SettingsModel> create(const std::optional<QString>& selectedConfiguration,
        const std::optional<QString>& connectedConfiguration, bool vpnKillSwitch,
        const std::optional<TimePoint>& loggedInDate, bool allowLocalNetwork = false);
    // `stored` (or nothing) with one choice changed and everything else kept; empty when nothing is
    // left.
    static std::optional<SettingsModel> withVpnKillSwitch(const std::optional<SettingsModel>& stored, bool enabled);
    static std::optional<SettingsModel> withLocalNetworkAccess(
        const std::optional<SettingsModel>& stored, bool allowed);

    QVariant serialize() const;
    static std::optional<SettingsModel> deserialize(const QVariant& value);

    const std::optional<QString>& getSelectedConfiguration() const { return m_selectedConfiguration; }
    const std::optional<QString>& getConnectedConfiguration() const { return m_connectedConfiguration; }
    bool getVpnKillSwitch() const { return m_vpnKillSwitch; }
    const std::optional<TimePoint>& getLoggedInDate() const { return m_loggedInDate; }
    bool getAllowLocalNetwork() const { return m_allowLocalNetwork; }

    bool operator==(const SettingsModel& other) const;
    bool operator!=(const SettingsModel& other) const { return !(*this == other); }

private:
    SettingsModel(const std::optional<QString>& selectedConfiguration,
        const std::optional<QString>& connectedConfiguration, bool vpnKillSwitch,
        const std::optional<TimePoint>& loggedInDate, bool allowLocalNetwork);

    static const QString _selectedConfigurationKey;
    static const QString _connectedConfigurationKey;
    static const QString _vpnKillSwitchKey;
    static const QString _loggedInDateKey;
    static const QString _allowLocalNetworkKey;

    std::optional<QString> m_selectedConfiguration;
    std::optional<QString> m_connectedConfiguration;
    bool m_vpnKillSwitch;
    std::optional<TimePoint> m_loggedInDate;
    bool m_allowLocalNetwork;
};
