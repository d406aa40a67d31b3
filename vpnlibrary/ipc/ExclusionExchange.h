#pragma once

#include "ipc/DaemonSocketPlace.h"
#include "ipc/ExclusionReply.h"
#include "ipc/ExclusionRequest.h"

#include <QLocalSocket>
#include <QObject>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// One connection to the exclusion socket: one request out, one reply back. It runs on signals,
// driven either by the event loop or by waitForReply(), and finishes exactly once.
class ExclusionExchange : public QObject {
    Q_OBJECT

public:
    ExclusionExchange(const DaemonSocketPlace& place, uid_t daemonUid, ExclusionRequest request, QObject* parent);

    const ExclusionRequest& request() const { return m_request; }
    // Connects and sends; may finish at once (nothing listens).
    void start();
    // Blocks on the socket until the exchange finishes or `timeoutMs` has passed, then returns the
    // reply (NoReply when the time ran out).
    ExclusionReply waitForReply(int timeoutMs);
    // Ends it as NoReply unless it has already finished.
    void timeOut();
    // The reply once finished.
    const std::optional<ExclusionReply>& reply() const { return m_reply; }

signals:
    void finished(ExclusionReply reply);

private:
    // The daemon's own directory when no one else can place a name in it, then the shared name in
    // /tmp (where only a listener of the daemon's user is believed).
    QStringList candidateNames() const;
    void connectToNext();
    void socketConnected();
    void socketFailed(QLocalSocket::LocalSocketError error);
    void finish(const ExclusionReply& reply);

    DaemonSocketPlace m_place;
    uid_t m_daemonUid;
    ExclusionRequest m_request;
    // The connection to the name being tried; its stream is its child.
    QLocalSocket* m_socket = nullptr;
    QStringList m_pendingNames;
    bool m_connected = false;
    std::optional<ExclusionReply> m_reply;
};
