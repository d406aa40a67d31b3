#pragma once

#include "vpn/BaseVPNFilterLayer.h"

class SettingsManager;

// The outermost layer: remembers in the settings which entry the VPN was connected to and, once
// after start-up, reconnects to it as soon as the daemon is ready, unless the user disconnected.
class AutoConnectVPNLayer : public BaseVPNFilterLayer {
    Q_OBJECT

public:
    AutoConnectVPNLayer(SettingsManager* settingsManager, BaseVPNLayer* inner, QObject* parent);

public slots:
    // A user's disconnect: forgets the remembered entry and gives up the automatic reconnection.
    void disconnectFromVPN() override;

private slots:
    void onStatusChanged(BaseVPNLayer::Status status);

private:
    void rememberConnectedConfiguration(const std::optional<QString>& uid);
    void reconnectOnce();

    SettingsManager* const m_settingsManager;
    // Whether the one automatic reconnection may still happen.
    bool m_armed = true;
    // The status before the current one: a tunnel that comes back from Reconnecting is the
    // connection already remembered.
    Status m_lastStatus = Unknown;
};
