#include "ipc/LocalSocketFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

bool LocalSocketFile::isListening(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));

    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return false;
    }
    // A local connect completes or fails at once; a full backlog (EAGAIN) still means a listener.
    const int rc = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const bool listening = rc == 0 || errno == EAGAIN;
    ::close(descriptor);
    return listening;
}

bool LocalSocketFile::removeIfStale(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    if (::lstat(name.constData(), &status) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISSOCK(status.st_mode) || isListening(path)) {
        return false;
    }
    return ::unlink(name.constData()) == 0 || errno == ENOENT;
}
