#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// What the kernel says of one running process in /proc: its parent, its users, its name and
// command line, and its control group in the unified (v2) hierarchy. Read once, at one moment.
class ProcessRecord {
public:
    // Nothing when the process does not exist (or its record cannot be read).
    static std::optional<ProcessRecord> of(pid_t pid, const QString& procDirectory = QStringLiteral("/proc"));

    pid_t pid() const { return m_pid; }
    pid_t parent() const { return m_parent; }
    uid_t realUser() const { return m_realUser; }
    uid_t effectiveUser() const { return m_effectiveUser; }
    // Whether every user id of the process (real, effective, saved, file system) is `user`.
    bool belongsOnlyTo(uid_t user) const { return m_onlyUser && m_realUser == user; }
    // The kernel's short name of the program ("comm").
    const QString& name() const { return m_name; }
    // The arguments joined by spaces; empty for a kernel thread or a process that hides them.
    const QString& command() const { return m_command; }
    // The path of its group in the unified hierarchy ("/user.slice/…"); empty when it has none.
    const QString& unifiedGroup() const { return m_unifiedGroup; }

private:
    pid_t m_pid = 0;
    pid_t m_parent = 0;
    uid_t m_realUser = 0;
    uid_t m_effectiveUser = 0;
    bool m_onlyUser = false;
    QString m_name;
    QString m_command;
    QString m_unifiedGroup;
};
