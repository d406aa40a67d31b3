#pragma once

#include "modules/BaseApplicationModule.h"

// The user's VPN kill switch choice. The switch is not offered in this client, but the stored
// flag is honoured by the connection pipeline.
class SettingsModule : public BaseApplicationModule {
    Q_OBJECT
    Q_PROPERTY(bool isVPNKillSwitchAvailable READ getIsVPNKillSwitchAvailable CONSTANT)
    Q_PROPERTY(bool isVPNKillSwitchEnabled READ getIsVPNKillSwitchEnabled NOTIFY vpnKillSwitchChanged)

public:
    SettingsModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent);

    bool getIsVPNKillSwitchAvailable() const { return false; }
    bool getIsVPNKillSwitchEnabled() const;

    Q_INVOKABLE void doEnableVPNKillSwitch();
    Q_INVOKABLE void doDisableVPNKillSwitch();

signals:
    // Every change of the settings record, not only of the flag.
    void vpnKillSwitchChanged();

private:
    void storeKillSwitch(bool enabled);
};
