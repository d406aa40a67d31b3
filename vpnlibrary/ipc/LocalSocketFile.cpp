#include "ipc/LocalSocketFile.h"

#include "ipc/PeerCredentials.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool toAddress(const QByteArray& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return true;
}

} // namespace

std::optional<uid_t> LocalSocketFile::listenerUser(const QString& path, int timeoutMs)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    struct stat status { };
    // connect() would follow a link to somebody else's socket.
    if (!toAddress(name, address) || ::lstat(name.constData(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return std::nullopt;
    }

    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        return std::nullopt;
    }
    // A local connect completes or fails at once; EAGAIN means a listener whose backlog is full,
    // which may drain: try again for a short while, never blocking.
    const QDeadlineTimer deadline(timeoutMs);
    int rc = -1;
    for (;;) {
        rc = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        if (rc == 0 || errno != EAGAIN || deadline.hasExpired()) {
            break;
        }
        QThread::msleep(10);
    }
    std::optional<uid_t> user;
    if (rc == 0) {
        if (const std::optional<PeerCredentials> peer = PeerCredentials::ofDescriptor(descriptor)) {
            user = peer->uid();
        }
    }
    ::close(descriptor);
    return user;
}

bool LocalSocketFile::isListening(const QString& path)
{
    return listenerUser(path).has_value();
}

LocalSocketFile::Listener LocalSocketFile::listenReplacing(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un target {};
    if (!toAddress(name, target)) {
        return {};
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return {};
    }
    // A fresh name that nobody can have prepared: binding never follows or replaces an entry.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray fresh = name + '.' + QByteArray::number(QRandomGenerator::system()->generate(), 16);
        sockaddr_un address {};
        if (!toAddress(fresh, address)) {
            break;
        }
        if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            if (errno == EADDRINUSE) {
                continue;
            }
            break;
        }
        struct stat status { };
        const bool ready = ::chmod(fresh.constData(), mode) == 0 && ::listen(descriptor, SOMAXCONN) == 0
            && ::lstat(fresh.constData(), &status) == 0 && ::rename(fresh.constData(), name.constData()) == 0;
        if (!ready) {
            ::unlink(fresh.constData());
            break;
        }
        return { descriptor, status.st_dev, status.st_ino };
    }
    ::close(descriptor);
    return {};
}

void LocalSocketFile::remove(const QString& path, const Listener& listener)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    if (listener.descriptor >= 0 && ::lstat(name.constData(), &status) == 0 && S_ISSOCK(status.st_mode)
        && status.st_dev == listener.device && status.st_ino == listener.inode) {
        ::unlink(name.constData());
    }
}
