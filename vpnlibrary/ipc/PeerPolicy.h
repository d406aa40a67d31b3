#pragma once

#include "ipc/PeerCredentials.h"

#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

// Which local processes the daemon serves: a set of users, plus every process that belongs to one
// group (as primary or supplementary group at the time it connected).
class PeerPolicy {
public:
    PeerPolicy(QList<uid_t> users, std::optional<gid_t> group);

    // root, and members of `groupName` when such a group exists.
    static PeerPolicy rootAndGroup(const QString& groupName);
    // The daemon's default: root and members of the build's daemon group.
    static PeerPolicy standard();

    bool allows(const PeerCredentials& peer) const;

    const QList<uid_t>& users() const { return m_users; }
    std::optional<gid_t> group() const { return m_group; }

    // The name of the group served, as a refused peer is told it; empty when no group is served.
    QString groupName() const;

    static std::optional<gid_t> groupId(const QString& groupName);

private:
    QList<uid_t> m_users;
    std::optional<gid_t> m_group;
};
