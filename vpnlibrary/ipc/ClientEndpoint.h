#pragma once

#include "ipc/DaemonSocketPlace.h"
#include "ipc/SocketDirectoryCheck.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <sys/types.h>

class MessagesStream;
class OpenVPNConfigurationModel;
class QLocalSocket;
class QTimer;

// The client's end of the daemon protocol: keeps a local socket to the daemon (a new attempt every
// five seconds while it is away), turns commands into messages and notifications into signals.
// It only talks to a daemon that runs as the expected user, as the kernel reports the peer. Each
// attempt looks in the daemon's own directory first, when that directory is safe to trust, and
// then at the older name in /tmp, where a daemon of an earlier version listens.
class ClientEndpoint : public QObject {
    Q_OBJECT

public:
    static const QString commandTypeKey;
    static const QString commandConfigurationKey;
    static const QString commandClientProcessIDKey;
    static const QString commandDomainsListKey;
    // On the kill-switch commands: whether the local network stays reachable beside the tunnel (a
    // daemon that does not know the key ignores it; one that does takes a missing key as no).
    static const QString commandAllowLocalNetworkKey;
    static const QString commandConnect;
    static const QString commandDisconnect;
    static const QString commandLogin;
    static const QString commandLogout;
    static const QString commandEnableVPNKillSwitch;
    static const QString commandDisableVPNKillSwitch;

    static constexpr int ReconnectIntervalMs = 5000;

    // "/tmp/com.lumenharbor.lumenharbord" followed by the suffix: the name every version serves.
    static QString socketName(const QString& nameSuffix);
    // Hosts of the service's API endpoints, each once, as the kill switch must let them through.
    static QStringList killSwitchDomains();

    // Expects the daemon to run as the build's daemon user.
    ClientEndpoint(const QString& nameSuffix, QObject* parent);
    // Expects the daemon to run as `daemonUid`.
    ClientEndpoint(const QString& nameSuffix, uid_t daemonUid, QObject* parent);
    // Looks for the daemon at `place` instead of the installed daemon's.
    ClientEndpoint(DaemonSocketPlace place, uid_t daemonUid, QObject* parent);

    void sendConnect(const OpenVPNConfigurationModel& configuration);
    void sendDisconnect();
    void sendLogin();
    void sendLogout();
    void sendEnableVPNKillSwitch(bool allowLocalNetwork = false);
    void sendDisableVPNKillSwitch(bool allowLocalNetwork = false);
    void sendCommand(const QVariantMap& command);

signals:
    void daemonConnected();
    void daemonDisconnected();
    void daemonUnavailable(QString error);

    void readyReceived(QString version);
    // `servedGroup` is the group the daemon says it serves besides root (empty: none); an older
    // daemon does not say.
    void forbiddenReceived(std::optional<QString> servedGroup);
    void vpnConnectingReceived();
    void vpnConnectedReceived();
    void vpnDisconnectingReceived();
    void vpnDisconnectedReceived();
    void vpnReconnectingReceived();
    void vpnReconnectedReceived();
    void vpnMessageReceived(QString message);
    void vpnErrorReceived(QString error, bool isAuthError);
    void vpnStatisticsReceived(qulonglong recvDelta, qulonglong sentDelta);
    void vpnInformationReceived(QString configurationID, QString serverIPAddress);
    void unknownReceived(QString type, QVariantMap message);

private slots:
    void connectToDaemon();
    void socketConnected();
    void socketDisconnected();
    void socketFailed();
    void messageReceived(const QVariantMap& message);

private:
    // The names this attempt tries, in order.
    QStringList candidateNames();
    void connectToName(const QString& name);
    void releaseSocket();
    void refuseDaemon(const QString& reason);
    static void log(const QString& message);

    const DaemonSocketPlace m_place;
    const uid_t m_daemonUid;
    // Names still to try in the current attempt.
    QStringList m_pendingNames;
    // What was last logged about the daemon's directory, so that a retry every few seconds does
    // not repeat it.
    std::optional<SocketDirectoryCheck::Verdict> m_loggedVerdict;
    QLocalSocket* m_socket = nullptr;
    MessagesStream* m_stream = nullptr;
    QTimer* m_reconnectTimer;
};

Q_DECLARE_METATYPE(std::optional<QString>)
