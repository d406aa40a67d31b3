#pragma once

#include <QList>

#include <optional>
#include <sys/types.h>

class QLocalSocket;

// The kernel's record of who is at the other end of a connected local socket (SO_PEERCRED and
// SO_PEERGROUPS), taken when the connection was made. Neither end can forge it, unlike anything
// that travels inside the connection.
class PeerCredentials {
public:
    PeerCredentials(pid_t pid, uid_t uid, gid_t gid, QList<gid_t> groups);

    // The credentials of the peer of a connected socket; nothing if the kernel does not tell.
    static std::optional<PeerCredentials> of(const QLocalSocket& socket);
    static std::optional<PeerCredentials> ofDescriptor(int descriptor);
    // This process as a peer would see it: effective user and group, supplementary groups.
    static PeerCredentials ofThisProcess();

    pid_t pid() const { return m_pid; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }
    // Supplementary groups; may be empty where the kernel does not report them.
    const QList<gid_t>& groups() const { return m_groups; }
    // The primary group or one of the supplementary groups.
    bool isInGroup(gid_t group) const;

private:
    pid_t m_pid;
    uid_t m_uid;
    gid_t m_gid;
    QList<gid_t> m_groups;
};
