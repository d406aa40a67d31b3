#pragma once

#include <QString>

#include <sys/types.h>

// Whether a client may look for the daemon's socket in a directory: only in a real directory (not
// a link) of root or of the daemon's user that nobody else can add a name to. Anything else might
// hold another user's socket under the daemon's name.
class SocketDirectoryCheck {
public:
    enum class Verdict { Trusted, Missing, NotADirectory, ForeignOwner, WritableByOthers };

    static Verdict check(const QString& directory, uid_t daemonUid);
    // Why a directory is not used, for the log.
    static QString describe(Verdict verdict);
};
