#pragma once

#include "ipc/DaemonSocketPlace.h"
#include "ipc/ExclusionReply.h"
#include "ipc/ExclusionRequest.h"

#include <QObject>
#include <QString>

#include <sys/types.h>

// The user's side of the daemon's exclusion socket: each request on a connection of its own,
// answered once. ask() blocks (the command line); send() returns at once and `replied` follows
// (the window). Only a listener of the daemon's user, in a directory only that user controls, is
// told anything.
class ExclusionChannel : public QObject {
    Q_OBJECT

public:
    // How long a request may take, connecting included.
    static constexpr int TimeoutMs = 5000;

    ExclusionChannel(const QString& nameSuffix, QObject* parent);
    // The daemon at `place` (a test's own directory) running as `daemonUid`.
    ExclusionChannel(const DaemonSocketPlace& place, uid_t daemonUid, QObject* parent);

    ExclusionReply ask(const ExclusionRequest& request, int timeoutMs = TimeoutMs) const;
    void send(const ExclusionRequest& request, int timeoutMs = TimeoutMs);

signals:
    void replied(ExclusionRequest request, ExclusionReply reply);

private:
    DaemonSocketPlace m_place;
    uid_t m_daemonUid;
};
