/*
 * Reads the kernel's record of the peer of a connected local socket: pid, uid and gid from
 * SO_PEERCRED, and, where SO_PEERGROUPS is defined, the supplementary groups. ofThisProcess builds
 * the same record for the running process from its effective ids and getgroups. isInGroup checks
 * the primary group as well as the list.
 */
#include "ipc/PeerCredentials.h"

#include <QLocalSocket>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

PeerCredentials::PeerCredentials(pid_t pid, uid_t uid, gid_t gid, QList<gid_t> groups)
    : m_pid(pid)
    , m_uid(uid)
    , m_gid(gid)
    , m_groups(std::move(groups))
{
}

std::optional<PeerCredentials> PeerCredentials::of(const QLocalSocket& socket)
{
    if (socket.state() != QLocalSocket::ConnectedState) {
        return std::nullopt;
    }
    return ofDescriptor(static_cast<int>(socket.socketDescriptor()));
}

std::optional<PeerCredentials> PeerCredentials::ofDescriptor(int descriptor)
{
    if (descriptor < 0) {
        return std::nullopt;
    }
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    // A reply of a different size is treated as a failure, so no partly filled ucred is used.
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof(credentials)) {
        return std::nullopt;
    }

    QList<gid_t> groups;
#ifdef SO_PEERGROUPS
    // The kernel says how much room it needs when the first guess is too small.
    std::vector<gid_t> buffer(64);
    // The first try has room for 64 groups. On ERANGE, size holds the bytes needed: a peer in 100
    // groups gives 400 bytes, and the buffer grows to 101 entries. A second failure leaves the
    // groups empty but still returns the credentials.
    for (int attempt = 0; attempt < 2; ++attempt) {
        socklen_t size = static_cast<socklen_t>(buffer.size() * sizeof(gid_t));
        if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERGROUPS, buffer.data(), &size) == 0) {
            // Only the entries the kernel filled, size / sizeof(gid_t), are copied.
            for (std::size_t i = 0; i < size / sizeof(gid_t); ++i) {
                groups.append(buffer[i]);
            }
            break;
        }
        if (errno != ERANGE) {
            break;
        }
        buffer.resize(size / sizeof(gid_t) + 1);
    }
#endif
    return PeerCredentials(credentials.pid, credentials.uid, credentials.gid, groups);
}

PeerCredentials PeerCredentials::ofThisProcess()
{
    QList<gid_t> groups;
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> buffer(static_cast<std::size_t>(count));
        // The loop uses what this call reports rather than count, and a result of -1 copies
        // nothing.
        const int read = ::getgroups(count, buffer.data());
        for (int i = 0; i < read; ++i) {
            groups.append(buffer[static_cast<std::size_t>(i)]);
        }
    }
    return PeerCredentials(::getpid(), ::geteuid(), ::getegid(), groups);
}

bool PeerCredentials::isInGroup(gid_t group) const
{
    // The primary group is checked on its own because the supplementary list may not contain it.
    return m_gid == group || m_groups.contains(group);
}
