#pragma once

#include <QString>

#include <sys/types.h>

// A directory of the daemon's own: made with `mode` when missing; an existing one must be a real
// directory (not a link) owned by the daemon's user, and is given `mode`. So nobody else can add,
// swap or remove anything in it, whatever the mode lets them read.
class DaemonDirectory {
public:
    // False with `problem` set when `path` cannot be made or is not the daemon's own.
    static bool prepare(const QString& path, mode_t mode, QString* problem);
};
