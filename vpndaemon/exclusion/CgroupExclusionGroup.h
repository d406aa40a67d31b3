#pragma once

#include "exclusion/ExclusionGroup.h"

#include <QString>

#include <optional>

// The exclusions as control groups of the unified (v2) hierarchy: one group of this daemon
// instance's own at the top of the hierarchy, with one child group per exclusion ("<user>-<pid>").
// The kernel keeps every descendant of an excluded process in its group, and nftables tells a
// socket's group by `socket cgroupv2`, so the firewall can mark exactly that traffic. The groups
// live in the kernel, not in the daemon: they outlive a client, a daemon restart and a crash, and a
// daemon that starts finds them where they are. Where the machine mounts a hybrid hierarchy, its
// unified part is used.
class CgroupExclusionGroup : public ExclusionGroup {
public:
    // Where the unified hierarchy is mounted (its root, not a namespace's part of it), from a
    // mountinfo file; nothing when it is not.
    static std::optional<QString> unifiedMount(const QString& mountInfo = QStringLiteral("/proc/self/mountinfo"));

    // `mount`: where the unified hierarchy is mounted; `name`: the group's directory in its root.
    CgroupExclusionGroup(QString mount, QString name);

    // Makes the group unless it is there already; false with `problem` set when it cannot.
    bool prepare(QString* problem);
    // The match nftables needs for the group's sockets ("socket cgroupv2 level 1 \"…\""); nothing
    // when nftables cannot name the mount (it looks below /sys/fs/cgroup only).
    std::optional<QString> socketMatch() const;
    const QString& directory() const { return m_directory; }
    // Ends every exclusion of every user and removes the group: for when the daemon goes for good.
    bool remove(QString* problem);

    std::optional<QString> exclude(const ProcessRecord& process, uid_t owner) override;
    std::vector<ExcludedProcess> members(uid_t owner) override;
    std::optional<QString> end(pid_t pid, uid_t owner, const ProcessRecord& requester) override;

private:
    // The exclusions' directories of `owner` (every user's without one).
    QStringList exclusions(std::optional<uid_t> owner) const;
    // Moves every process of the exclusion at `directory` to the group at `destination` and
    // removes the exclusion's group.
    bool dissolve(const QString& directory, const QString& destination, QString* problem);

    QString m_mount;
    QString m_directory;
};
