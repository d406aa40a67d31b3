#pragma once

#include "ipc/DaemonSocketPlace.h"
#include "ipc/PeerPolicy.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

class ClientEndpoint;
class OpenVPNConfigurationModel;

// The daemon as the VPN layers see it: connected only after a READY with this client's protocol
// version, commands refused while not connected, endpoint events turned into user-facing texts.
class DaemonConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ isConnected NOTIFY connectedChanged)

public:
    DaemonConnection(const QString& nameSuffix, QObject* parent);
    // Expects the daemon to run as `daemonUid` instead of the build's daemon user.
    DaemonConnection(const QString& nameSuffix, uid_t daemonUid, QObject* parent);
    // Looks for the daemon at `place` (a test's own directory) instead of the installed daemon's.
    DaemonConnection(const DaemonSocketPlace& place, uid_t daemonUid, QObject* parent);

    bool isConnected() const { return m_connected; }
    // Why the daemon refused this client, for the user, while it does; empty otherwise.
    QString refusal() const { return m_refusal; }
    // What a user is told when a command cannot reach the daemon: the refusal while there is one.
    QString unavailableText() const;

    // Whom the daemon is expected to serve (by default root and the build's daemon group): a
    // refusal of a process outside it is explained with what the user can do about it. The group
    // a daemon names in its refusal takes the place of the expected one.
    void expectDaemonPolicy(const PeerPolicy& policy, const QString& groupName);

    void sendConnect(const OpenVPNConfigurationModel& configuration);
    void sendDisconnect();
    void sendLogin();
    void sendLogout();
    // allowLocalNetwork: the user's choice to reach the local network beside the tunnel.
    void sendEnableVPNKillSwitch(bool allowLocalNetwork = false);
    void sendDisableVPNKillSwitch(bool allowLocalNetwork = false);

signals:
    void connectedChanged(bool connected);
    void refusalChanged(QString refusal);
    void vpnConnecting();
    void vpnConnected();
    void vpnDisconnecting();
    void vpnDisconnected();
    // A tunnel that was up is being restored; vpnReconnected once it is back. A daemon of an
    // earlier version never says either.
    void vpnReconnecting();
    void vpnReconnected();
    void applicationState(QString state);
    void applicationError(QString error);
    void vpnMessage(QString message);
    void vpnError(QString error, bool isAuth);
    void vpnStatistics(qulonglong recvDelta, qulonglong sentDelta);
    void vpnInformation(QString uid, QString serverIP);

private slots:
    void onDaemonConnected();
    void onDaemonDisconnected();
    void onDaemonUnavailable(const QString& error);
    void onReadyReceived(const QString& version);
    void onForbiddenReceived(const std::optional<QString>& servedGroup);

private:
    void setConnected(bool connected);
    void setRefusal(const QString& refusal);
    QString refusalText(const std::optional<QString>& servedGroup) const;
    // Runs `send` on the endpoint when connected; otherwise reports that the daemon is away.
    template <typename Send> void sendIfConnected(Send send);

    ClientEndpoint* m_endpoint;
    QString m_daemonGroup;
    PeerPolicy m_daemonPolicy;
    bool m_connected = false;
    QString m_refusal;
    // Whether the current attempt reached the daemon: one that did not means the daemon is gone,
    // and so is its refusal. A refused attempt fails after reaching it, when the daemon hangs up.
    bool m_reached = false;
    // The endpoint's VPN notifications pass through only while connected.
    std::vector<QMetaObject::Connection> m_vpnConnections;
};
