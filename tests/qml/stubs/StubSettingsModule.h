#pragma once

#include "StubModule.h"

// ModuleSettings: the kill switch choice.
class StubSettingsModule : public StubModule {
    Q_OBJECT
    Q_PROPERTY(bool isVPNKillSwitchAvailable MEMBER isVPNKillSwitchAvailable)
    Q_PROPERTY(bool isVPNKillSwitchEnabled MEMBER isVPNKillSwitchEnabled)

public:
    using StubModule::StubModule;

    Q_INVOKABLE void doEnableVPNKillSwitch() { record(QStringLiteral("doEnableVPNKillSwitch")); }
    Q_INVOKABLE void doDisableVPNKillSwitch() { record(QStringLiteral("doDisableVPNKillSwitch")); }

    bool isVPNKillSwitchAvailable = false;
    bool isVPNKillSwitchEnabled = false;

signals:
    void vpnKillSwitchChanged();
};
