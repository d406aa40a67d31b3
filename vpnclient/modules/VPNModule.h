#pragma once

#include "ClientImpl.h"
#include "modules/BaseApplicationModule.h"

#include <QString>
#include <QStringList>

// Connect and disconnect for QML, whether a connection is possible or under way, and the
// notifications shown when the connection changes state.
class VPNModule : public BaseApplicationModule {
    Q_OBJECT
    Q_PROPERTY(bool isVPNAvailable READ getIsVPNAvailable NOTIFY isVPNAvailableChanged)
    Q_PROPERTY(bool isVPNConnected READ getIsVPNConnected NOTIFY isVPNConnectedChanged)
    Q_PROPERTY(bool isConnectedTimeEnabled READ getIsConnectedTimeEnabled CONSTANT)
    Q_PROPERTY(QString connectedTime READ getConnectedTime NOTIFY connectedTimeChanged)
    Q_PROPERTY(bool isConnectedAddressEnabled READ getIsConnectedAddressEnabled CONSTANT)
    Q_PROPERTY(QString connectedAddress READ getConnectedAddress NOTIFY connectedAddressChanged)
    Q_PROPERTY(QString daemonRefusal READ getDaemonRefusal NOTIFY daemonRefusalChanged)

public:
    VPNModule(NetworkManager* networkManager, SettingsManager* settingsManager, ClientImpl* client, QObject* parent);

    // The status line of the Home screen for a status of the controller and its configuration.
    static QString statusText(ClientImpl::Status status, const QString& configurationName);

    Q_INVOKABLE void connectToVPN();
    Q_INVOKABLE void disconnectFromVPN();

    // The controller reports a status and a configuration for the next connection is known.
    bool getIsVPNAvailable() const;
    // Connecting, connected, reconnecting, disconnecting or cancelling.
    bool getIsVPNConnected() const;
    bool getIsConnectedTimeEnabled() const { return false; }
    QString getConnectedTime() const { return QString(); }
    bool getIsConnectedAddressEnabled() const { return false; }
    QString getConnectedAddress() const { return QString(); }
    // Why the local service refuses this user, while it does: the window shows it on any screen.
    QString getDaemonRefusal() const { return m_client->getDaemonRefusal(); }

    void onUserLoggedIn() override;
    void onUserLoggedOut() override;

public slots:
    void onVPNStatusChanged();
    void onConfigurationChanged();
    void onConfigurationsListChanged();

signals:
    void isVPNAvailableChanged();
    void isVPNConnectedChanged();
    void vpnConnecting(const QString& configuration);
    void vpnConnected(const QString& configuration);
    // The tunnel to the configuration is being restored; vpnConnected follows once it is back.
    void vpnReconnecting(const QString& configuration);
    void vpnDisconnecting(const QString& configuration);
    void vpnDisconnected();
    void vpnNotification(bool important, const QString& notification);
    void vpnError(const QString& notification);
    void vpnCustomError(
        const QString& title, const QString& message, const QStringList& titles, const QStringList& actions);
    void connectedTimeChanged();
    void connectedAddressChanged();
    void daemonRefusalChanged();
    void forceLogout();

private:
    ClientImpl* m_client;
    ClientImpl::Status m_lastStatus = ClientImpl::Status::Unavailable;
    QString m_configurationUid;
};
