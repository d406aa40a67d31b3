/*
 * Records the four enable and disable requests and holds three setting flags without notify
 * signals; a test that flips one after load also emits vpnKillSwitchChanged or
 * localNetworkAccessChanged.
 */
#pragma once

#include "StubModule.h"

// ModuleSettings: the kill switch choice and local network access.
class StubSettingsModule : public StubModule {
    Q_OBJECT
    Q_PROPERTY(bool isVPNKillSwitchAvailable MEMBER isVPNKillSwitchAvailable)
    Q_PROPERTY(bool isVPNKillSwitchEnabled MEMBER isVPNKillSwitchEnabled)
    Q_PROPERTY(bool isLocalNetworkAccessEnabled MEMBER isLocalNetworkAccessEnabled)

public:
    using StubModule::StubModule;

    // Enabling only records the call; isVPNKillSwitchEnabled stays as the test set it, so the test
    // changes it itself to play the result.
    Q_INVOKABLE void doEnableVPNKillSwitch() { record(QStringLiteral("doEnableVPNKillSwitch")); }
    Q_INVOKABLE void doDisableVPNKillSwitch() { record(QStringLiteral("doDisableVPNKillSwitch")); }
    Q_INVOKABLE void doEnableLocalNetworkAccess() { record(QStringLiteral("doEnableLocalNetworkAccess")); }
    Q_INVOKABLE void doDisableLocalNetworkAccess() { record(QStringLiteral("doDisableLocalNetworkAccess")); }

    bool isVPNKillSwitchAvailable = false;
    bool isVPNKillSwitchEnabled = false;
    bool isLocalNetworkAccessEnabled = false;

signals:
    void vpnKillSwitchChanged();
    void localNetworkAccessChanged();
};
