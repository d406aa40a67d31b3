#pragma once

#include "vpn/BaseVPNLayer.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

class AccountRequestVPNLayer;
class ConnectRequestVPNLayer;
class DaemonConnection;
class EventsListModel;
class NetworkManager;
class SettingsManager;

// The client's VPN controller: owns the connection to the daemon and the chain of VPN layers,
// chooses the configuration to connect, records every VPN event in the events list and adds the
// daemon's traffic and connected time to the stored statistics.
class ClientImpl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString configurationName READ getConfigurationName NOTIFY statusChanged)
    Q_PROPERTY(Status status READ getStatus NOTIFY statusChanged)
    Q_PROPERTY(bool disabled READ isDisabled NOTIFY disabledChanged)
    Q_PROPERTY(QString connectedTime READ getConnectedTime NOTIFY connectedTimeChanged)
    Q_PROPERTY(QString ipAddress READ getIPAddress NOTIFY ipAddressChanged)
    Q_PROPERTY(QString daemonRefusal READ getDaemonRefusal NOTIFY daemonRefusalChanged)

public:
    // The values of BaseVPNLayer::Status, with the daemon's absence named for the interface.
    enum Status {
        Unavailable = -1,
        Idle = 0,
        Connecting = 1,
        Connected = 2,
        Disconnecting = 3,
        Cancelling = 4,
        // The daemon is restoring a tunnel that was up; the connection goes on.
        Reconnecting = 5,
    };
    Q_ENUM(Status)

    // Where the controller takes the time from; the connected time is counted with it.
    using Clock = std::function<QDateTime()>;

    // `nameSuffix` selects the daemon's socket (empty for the product's own).
    ClientImpl(const QString& nameSuffix, NetworkManager* networkManager, SettingsManager* settingsManager,
        EventsListModel* events, QObject* parent);
    // Expects the daemon to run as `daemonUid` instead of the build's daemon user.
    ClientImpl(const QString& nameSuffix, uid_t daemonUid, NetworkManager* networkManager,
        SettingsManager* settingsManager, EventsListModel* events, QObject* parent,
        Clock clock = &QDateTime::currentDateTimeUtc);

    bool isDisabled() const { return m_disabled; }
    Status getStatus() const;
    QString getConfigurationName() const;
    // Both displays are switched off in this client: always empty.
    QString getConnectedTime() const { return QString(); }
    QString getIPAddress() const { return QString(); }
    // Why the daemon refuses this client, for as long as it does; empty otherwise.
    QString getDaemonRefusal() const;

public slots:
    // Connects the selected configuration, or the first available one.
    void connectToVPN();
    void disconnectFromVPN();
    void login();
    // Tells the daemon that the user signed out and removes the VPN.
    void logout();
    // One-way: refuses every later connect and drops a connection that is or comes up.
    void disable();

signals:
    void disabledChanged();
    void accountIsExpired();
    void accountIsInvalid();
    void statusChanged(ClientImpl::Status status, QString name);
    void vpnConnected(QString name);
    void vpnDisconnected(QString name);
    void errorOccurred(QString error, bool isAuthError);
    void vpnInformation(QString uid, QString serverIP);
    void authErrorOccurred(QString error);
    void connectedTimeChanged();
    void ipAddressChanged();
    void daemonRefusalChanged();
    void showCustomError(QString title, QString message, QStringList titles, QStringList actions);

private slots:
    void onStatusChanged();
    void onAbortConnection();
    void onApplicationState(const QString& state);
    void onApplicationError(const QString& error);
    void onVPNMessage(const QString& message);
    void onVPNError(const QString& error, bool isAuth);
    void onVPNStatistics(qulonglong recvDelta, qulonglong sentDelta);
    // The connected-time and public-address displays are switched off; these do nothing.
    void onConnectedTimer() { }
    void onIPAddressReceived(const QString& address) { Q_UNUSED(address) }
    void onIPAddressFailed() { }
    void onShowCustomError(
        const QString& title, const QString& message, const QStringList& titles, const QStringList& actions);

private:
    // Builds the chain over the daemon connection, which must be a child of this controller.
    void buildChain(DaemonConnection* daemonConnection);

    // Whether the status belongs to a connection that has come up and not ended: connected, or
    // being restored.
    static bool isUp(Status status);
    // Connecting, connected or being restored: an error or an abort takes it down.
    static bool isUnderWay(Status status);

    EventsListModel* const m_events;
    NetworkManager* const m_networkManager;
    SettingsManager* const m_settingsManager;
    DaemonConnection* m_daemonConnection = nullptr;
    BaseVPNLayer* m_topLayer = nullptr;
    // Set by an error reported while the daemon is away, so that its repeats are not shown again.
    bool m_errorLatch = false;
    bool m_wasConnected = false;
    bool m_disabled = false;
    const Clock m_clock;
    // The status last reported, so that a tunnel back from Reconnecting is told from a new one.
    Status m_lastStatus = Unavailable;
    // Up to when connected time has been added to the statistics; null while no connection is up.
    // A restore keeps it: the time counts on through it.
    QDateTime m_statisticsMark;
};
