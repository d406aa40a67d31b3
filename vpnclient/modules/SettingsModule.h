#pragma once

#include "modules/BaseApplicationModule.h"

// The user's VPN kill switch choice and whether the local network stays reachable beside the
// tunnel. The kill switch is not offered in this client, but the stored flag is honoured by the
// connection pipeline; local network access is offered on the Account screen.
class SettingsModule : public BaseApplicationModule {
    Q_OBJECT
    Q_PROPERTY(bool isVPNKillSwitchAvailable READ getIsVPNKillSwitchAvailable CONSTANT)
    Q_PROPERTY(bool isVPNKillSwitchEnabled READ getIsVPNKillSwitchEnabled NOTIFY vpnKillSwitchChanged)
    Q_PROPERTY(bool isLocalNetworkAccessEnabled READ getIsLocalNetworkAccessEnabled NOTIFY localNetworkAccessChanged)

public:
    SettingsModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent);

    bool getIsVPNKillSwitchAvailable() const { return false; }
    bool getIsVPNKillSwitchEnabled() const;
    bool getIsLocalNetworkAccessEnabled() const;

    Q_INVOKABLE void doEnableVPNKillSwitch();
    Q_INVOKABLE void doDisableVPNKillSwitch();
    Q_INVOKABLE void doEnableLocalNetworkAccess();
    Q_INVOKABLE void doDisableLocalNetworkAccess();

    // Stores the choice with the rest of the settings kept; the window and the command line alike.
    static void storeLocalNetworkAccess(SettingsManager* settingsManager, bool allowed);

signals:
    // Every change of the settings record, not only of the flag.
    void vpnKillSwitchChanged();
    void localNetworkAccessChanged();

private:
    void storeKillSwitch(bool enabled);
};
