#pragma once

#include "vpn/BaseVPNLayer.h"
#include "vpn/OpenVPNConfigurationModel.h"

#include <optional>

class DaemonConnection;
class SettingsManager;

// The innermost layer: sends connects and disconnects to the daemon, follows its notifications as
// the VPN status and keeps the daemon's kill switch and local network access in step with the
// user's settings.
class DaemonVPNLayer : public BaseVPNLayer {
    Q_OBJECT

public:
    DaemonVPNLayer(DaemonConnection* daemonConnection, SettingsManager* settingsManager, QObject* parent);

    // The entry last sent to the daemon; empty before the first connect.
    QString getUid() const override;
    QString getName() const override;
    Status getStatus() const override { return m_status; }

public slots:
    void connectToVPN(const AccountModel& account, const ConfigurationModel& configuration) override;
    void disconnectFromVPN() override;
    // Nothing to remove: the daemon keeps no profiles.
    void removeVPN() override { }

private slots:
    void onConnectedChanged(bool connected);
    void onApplicationError(const QString& error);
    void onVPNConnected();
    void onVPNDisconnecting();
    void onVPNDisconnected();
    void onVPNReconnecting();
    void onVPNReconnected();
    void onVPNKillSwitchChanged();

private:
    void setStatus(Status status);
    // What the daemon is told with the kill-switch commands.
    struct Switches {
        bool killSwitch = false;
        bool localNetwork = false;
        bool operator==(const Switches& other) const
        {
            return killSwitch == other.killSwitch && localNetwork == other.localNetwork;
        }
    };
    Switches wantedSwitches() const;
    void sendSwitches(const Switches& switches);
    // After every READY: the daemon may have been restarted and must hear the setting again.
    void sendKillSwitchAfterReady();

    DaemonConnection* const m_daemonConnection;
    SettingsManager* const m_settingsManager;
    // The description last sent with the connect command; never cleared.
    std::optional<OpenVPNConfigurationModel> m_currentConnection;
    // What the daemon was last told since its READY; nothing before the first kill-switch command.
    std::optional<Switches> m_sent;
    Status m_status = Unknown;
};
