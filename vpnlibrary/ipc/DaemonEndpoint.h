#pragma once

#include "ipc/DaemonSocketPlace.h"
#include "ipc/PeerCredentials.h"
#include "ipc/PeerPolicy.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <vector>

class MessagesStream;
class NamedLocalServer;
class RefusalLog;
class QLocalServer;
class QLocalSocket;

// The daemon's end of the protocol: listens on the daemon's socket name, serves one client at a
// time (greeted with READY), refuses every other connection with FORBIDDEN, turns commands into
// signals for the VPN engine and offers one send operation per notification. Only processes that
// the peer policy allows are served. It listens in the daemon's own directory and at the older
// shared name in /tmp, for clients of earlier versions; each name is taken over from whatever is in
// its way (the daemon's caller decides beforehand whether a live daemon holds it).
class DaemonEndpoint : public QObject {
    Q_OBJECT

public:
    static const QString notificationTypeKey;
    static const QString notificationErrorKey;
    static const QString notificationVersionKey;
    static const QString notificationVPNUidKey;
    static const QString notificationMessageKey;
    static const QString notificationIsAuthErrorKey;
    static const QString notificationRecvDeltaKey;
    static const QString notificationSentDeltaKey;
    static const QString notificationServerIPKey;
    // In FORBIDDEN: the group whose members are served besides root (empty when none is), so that a
    // refused user is told the group this daemon serves. Older clients ignore it.
    static const QString notificationServedGroupKey;
    static const QString notificationReady;
    static const QString notificationForbidden;
    static const QString notificationVPNConnecting;
    static const QString notificationVPNConnected;
    static const QString notificationVPNDisconnecting;
    static const QString notificationVPNDisconnected;
    static const QString notificationVPNMessage;
    static const QString notificationVPNError;
    static const QString notificationVPNStatistics;
    static const QString notificationVPNInformation;
    // A tunnel that was up is being set up again, and is back. Both carry "uid" only; a client
    // that does not know them logs them and carries on, as with any notification it does not know.
    static const QString notificationVPNReconnecting;
    static const QString notificationVPNReconnected;

    // Serves root and members of the build's daemon group at the installed daemon's place.
    DaemonEndpoint(const QString& nameSuffix, QObject* parent);
    // The directory of `place` must exist and be the daemon's own.
    DaemonEndpoint(const DaemonSocketPlace& place, PeerPolicy policy, QObject* parent);
    ~DaemonEndpoint() override;

    // Whether it listens in its own directory; the shared name in /tmp is a courtesy to older
    // clients, and another user can keep it from being served.
    bool isListening() const;
    // The name in its own directory.
    QString socketName() const;
    // Every name it listens on, its own directory's first.
    QStringList servedNames() const;
    bool hasClient() const { return m_clientStream != nullptr; }

    void sendVPNConnecting(const QString& uid);
    void sendVPNConnected(const QString& uid);
    void sendVPNDisconnecting(const QString& uid);
    void sendVPNDisconnected(const QString& uid);
    void sendVPNMessage(const QString& uid, const QString& message);
    void sendVPNError(const QString& uid, const QString& error, bool isAuthError);
    void sendVPNStatistics(const QString& uid, quint64 recvDelta, quint64 sentDelta);
    void sendVPNInformation(const QString& uid, const QString& serverIPAddress);
    void sendVPNReconnecting(const QString& uid);
    void sendVPNReconnected(const QString& uid);

signals:
    void clientConnected();
    void clientDisconnected();
    void connectReceived(QString uid, QString name, QString configuration, QString username, QString password);
    void disconnectReceived();
    void logoutReceived();
    // clientUser: the client's user as the kernel reported it for the connection.
    void enableVPNKillSwitchReceived(QList<quint64> processIDs, QList<QString> domains, quint32 clientUser);
    void disableVPNKillSwitchReceived();
    // Comes with each kill-switch command, just before its own signal: whether the local network
    // stays reachable beside the tunnel (no, when the client did not say).
    void localNetworkAccessReceived(bool allowed);
    void unknownReceived(QString type, QVariantMap message);

private slots:
    void acceptNewConnection();
    void cleanupConnection();
    void notifyAndCleanupConnection(const QString& error);
    void processMessage(const QVariantMap& message);

private:
    void listenAt(const QString& name);
    void sendNotification(MessagesStream* stream, const QVariantMap& message);
    void sendReady();
    // A notification whose only value is the uid of the configuration concerned.
    void sendUidNotification(const QString& type, const QString& uid);
    // Answers FORBIDDEN and closes, without reading anything the peer wrote.
    void refuse(QLocalSocket* socket);
    void releaseClient();
    static void log(const QString& message);

    const DaemonSocketPlace m_place;
    const PeerPolicy m_policy;
    // One per name, its own directory's first.
    std::vector<NamedLocalServer*> m_listening;
    RefusalLog* m_refusals;
    // Every refused peer gets the same frame, encrypted once.
    QByteArray m_forbiddenFrame;
    MessagesStream* m_clientStream = nullptr;
    // The kernel's record of the client, taken when it was accepted.
    std::optional<PeerCredentials> m_clientPeer;
};
