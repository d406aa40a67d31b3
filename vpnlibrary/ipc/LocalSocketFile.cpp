#include "ipc/LocalSocketFile.h"

#include "ipc/PeerCredentials.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

QByteArray freshName(const QByteArray& name)
{
    return name + '.' + QByteArray::number(QRandomGenerator::system()->generate(), 16);
}

// Renames the entry at `name` to a fresh name beside it, never over anything; the new name, or
// empty if it could not be moved.
QByteArray moveAside(const QByteArray& name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray aside = name + ".moved-" + QByteArray::number(QRandomGenerator::system()->generate(), 16);
        if (::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE) == 0) {
            return aside;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return {};
}

QString errorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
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

LocalSocketFile::Takeover LocalSocketFile::listenReplacing(const QString& path, mode_t mode)
{
    Takeover takeover;
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un target {};
    if (!toAddress(name, target)) {
        takeover.problem = QStringLiteral("the name is too long for a local socket");
        return takeover;
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        takeover.problem = errorText();
        return takeover;
    }
    // A fresh name that nobody can have prepared: binding never follows or replaces an entry.
    QByteArray fresh;
    for (int attempt = 0; attempt < 16 && fresh.isEmpty(); ++attempt) {
        const QByteArray candidate = freshName(name);
        sockaddr_un address {};
        if (!toAddress(candidate, address)) {
            break;
        }
        if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            fresh = candidate;
        } else if (errno != EADDRINUSE) {
            break;
        }
    }
    struct stat status { };
    if (fresh.isEmpty() || ::chmod(fresh.constData(), mode) != 0 || ::listen(descriptor, SOMAXCONN) != 0
        || ::lstat(fresh.constData(), &status) != 0) {
        takeover.problem = errorText();
        if (!fresh.isEmpty()) {
            ::unlink(fresh.constData());
        }
        ::close(descriptor);
        return takeover;
    }
    // What is in the way and is not a socket goes aside first: a socket cannot be renamed over a
    // directory, and a file or link may be somebody's. Whoever puts something back in between
    // only makes this go round again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        struct stat entry { };
        if (::lstat(name.constData(), &entry) == 0 && !S_ISSOCK(entry.st_mode)) {
            const QByteArray aside = moveAside(name);
            if (aside.isEmpty()) {
                takeover.problem = QStringLiteral("what is at the name cannot be moved aside: %1").arg(errorText());
                break;
            }
            takeover.movedAside = QFile::decodeName(aside);
        }
        if (::rename(fresh.constData(), name.constData()) == 0) {
            takeover.listener = { descriptor, status.st_dev, status.st_ino };
            return takeover;
        }
        const int error = errno;
        takeover.problem = errorText();
        if (error != EISDIR && error != ENOTEMPTY && error != EEXIST) {
            break;
        }
    }
    ::unlink(fresh.constData());
    ::close(descriptor);
    return takeover;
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
