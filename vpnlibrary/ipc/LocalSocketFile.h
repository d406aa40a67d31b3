#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// The file of a local socket name in a directory that every user can write to (/tmp): whoever
// listens there, and taking the name over from whatever another user or a crashed process left.
class LocalSocketFile {
public:
    // How long a probe waits for a listener whose backlog is full.
    static constexpr int ProbeTimeoutMs = 500;

    // A socket of ours that listens at a path.
    struct Listener {
        int descriptor = -1;
        dev_t device = 0;
        ino_t inode = 0;
    };

    // The user of the process that accepts a connection on the socket at `path` within
    // `timeoutMs`. Nothing when the entry is not a socket (a link is not followed), nobody
    // listens, or the listener's backlog stays full: the probe never blocks.
    static std::optional<uid_t> listenerUser(const QString& path, int timeoutMs = ProbeTimeoutMs);
    static bool isListening(const QString& path);

    // A socket listening at `path` whatever is there now: it is bound under a fresh name beside
    // `path`, given `mode`, and renamed over the entry, which replaces a regular file, a stale or
    // live socket or a link (the link itself: its target is never touched). descriptor is -1 if
    // that failed.
    static Listener listenReplacing(const QString& path, mode_t mode);
    // Removes `path` if it still is the socket file of `listener`, and nothing else.
    static void remove(const QString& path, const Listener& listener);
};
