#include "system/DaemonDirectory.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool DaemonDirectory::prepare(const QString& path, mode_t mode, QString* problem)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Made with no access for others at first; the mode is set once it is known to be ours.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        *problem = QStringLiteral("%1 cannot be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat status { };
    if (::lstat(encoded.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()
        || ::chmod(encoded.constData(), mode) != 0) {
        *problem = QStringLiteral("%1 is not a directory of the daemon's own").arg(path);
        return false;
    }
    return true;
}
