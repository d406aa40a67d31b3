#pragma once

#include <QString>

// A directory only the daemon may enter: made with mode 0700 when missing; an existing one must be
// a real directory (not a link) owned by the daemon's user, and is set to 0700. The daemon keeps
// keys and its kill switch's record in such directories.
class PrivateDirectory {
public:
    // False with `problem` set when `path` cannot be made or is not the daemon's own.
    static bool prepare(const QString& path, QString* problem);
};
