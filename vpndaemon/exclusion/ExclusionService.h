#pragma once

#include "ipc/PeerPolicy.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <sys/types.h>
#include <vector>

class ExclusionGroup;
class ExclusionReply;
class ExclusionRequest;
class MessagesStream;
class NamedLocalServer;
class PeerCredentials;
class QLocalServer;
class QLocalSocket;
class RefusalLog;

// The exclusion socket: any number of the served users' programs ask, one request per connection,
// to run a process of theirs outside the tunnel, to list their excluded processes or to end an
// exclusion. Who asks is the kernel's word (SO_PEERCRED), never the message's: a process can be
// excluded only by its parent, and only when it belongs to that parent's user alone; nobody sees or
// ends another user's exclusions.
class ExclusionService : public QObject {
    Q_OBJECT

public:
    // A connection that has not asked within this time is closed.
    static constexpr int RequestTimeoutMs = 5000;
    // Connections served at once; more are refused until one ends.
    static constexpr int MaxConnections = 32;

    // Listens on each of `socketNames`, taking each over from whatever is there. `group` outlives
    // the service; without one, every request is answered with `whyNone`.
    ExclusionService(const QStringList& socketNames, PeerPolicy policy, ExclusionGroup* group, QString whyNone = {},
        QObject* parent = nullptr);
    ~ExclusionService() override;

    // Whether it listens on the first of its names.
    bool isListening() const;

    // The reply to the request `message` from `peer`.
    QVariantMap answer(const QVariantMap& message, const PeerCredentials& peer);

private:
    void listenAt(const QString& name);
    void acceptNewConnections();
    void serve(QLocalSocket* socket);
    // Answers a peer the policy does not allow, and closes.
    void refuse(QLocalSocket* socket);
    ExclusionReply reply(const ExclusionRequest& request, const PeerCredentials& peer);
    ExclusionReply exclude(pid_t pid, const PeerCredentials& peer);
    ExclusionReply end(pid_t pid, const PeerCredentials& peer);
    static void log(const QString& message);

    QString m_firstName;
    PeerPolicy m_policy;
    ExclusionGroup* m_group;
    QString m_whyNone;
    std::vector<NamedLocalServer*> m_listening;
    RefusalLog* m_refusals;
    int m_connections = 0;
    // Every refused peer gets the same frame, encrypted once.
    QByteArray m_refusalFrame;
};
