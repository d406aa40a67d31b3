#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// The file of a local socket name, also in a directory that every user can write to (/tmp): whoever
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

    // What taking a name over did.
    struct Takeover {
        // descriptor is -1 if the name could not be taken.
        Listener listener;
        // Where an entry that was in the way now is, if one was moved aside.
        QString movedAside;
        // Why the name could not be taken.
        QString problem;
    };

    // A socket listening at `path` whatever is there now: it is bound under a fresh name beside
    // `path`, given `mode`, and renamed over the entry. A stale or live socket there is replaced;
    // anything else (a regular file, a directory, a link: the link itself, its target is never
    // touched) is first moved aside to a fresh name beside `path`, so that nothing another user
    // left is destroyed and nothing can keep the name from being taken. In a sticky directory
    // (/tmp) only the directory's owner (root) or CAP_FOWNER may move another user's entry.
    static Takeover listenReplacing(const QString& path, mode_t mode);
    // Removes `path` if it still is the socket file of `listener`, and nothing else.
    static void remove(const QString& path, const Listener& listener);
};
