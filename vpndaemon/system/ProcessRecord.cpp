/*
 * Builds a ProcessRecord from the text files under /proc/<pid>. The status file is required: its
 * PPid line must hold one number and its Uid line four, or no record results. The command line and
 * the unified control group are optional and stay empty when unreadable.
 */
#include "system/ProcessRecord.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace {

std::optional<QByteArray> readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives nothing instead of empty text.
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// The numbers after "Name:" in a status line.
QList<QByteArray> fieldOf(const QByteArray& status, const QByteArray& name)
{
    for (const QByteArray& line : status.split('\n')) {
        // Matches "Name:" at the start of a line; simplified() turns runs of tabs into single
        // spaces, so "Uid:\t1000\t1000\t1000\t1000" yields four entries.
        if (line.startsWith(name + ':')) {
            return line.mid(name.size() + 1).simplified().split(' ');
        }
    }
    return {};
}

} // namespace

std::optional<ProcessRecord> ProcessRecord::of(pid_t pid, const QString& procDirectory)
{
    if (pid <= 0) {
        return std::nullopt;
    }
    const QString directory = procDirectory + QLatin1Char('/') + QString::number(pid);
    const std::optional<QByteArray> status = readAll(directory + QStringLiteral("/status"));
    if (!status) {
        return std::nullopt;
    }
    const QList<QByteArray> parent = fieldOf(*status, "PPid");
    const QList<QByteArray> users = fieldOf(*status, "Uid");
    // Any other count means the status text is not what this parser expects.
    if (parent.size() != 1 || users.size() != 4) {
        return std::nullopt;
    }
    ProcessRecord record;
    record.m_pid = pid;
    bool ok = false;
    record.m_parent = static_cast<pid_t>(parent.first().toInt(&ok));
    if (!ok) {
        return std::nullopt;
    }
    QList<uid_t> ids;
    for (const QByteArray& user : users) {
        ids << static_cast<uid_t>(user.toUInt(&ok));
        if (!ok) {
            return std::nullopt;
        }
    }
    record.m_realUser = ids.at(0);
    record.m_effectiveUser = ids.at(1);
    // True only when all four ids equal the first, e.g. 1000 1000 1000 1000; a setuid process with
    // 1000 0 0 0 is false.
    record.m_onlyUser = ids.count(ids.first()) == ids.size();
    const QList<QByteArray> name = fieldOf(*status, "Name");
    record.m_name = QString::fromUtf8(name.isEmpty() ? QByteArray() : name.join(' '));
    if (const std::optional<QByteArray> command = readAll(directory + QStringLiteral("/cmdline"))) {
        QByteArray text = *command;
        // The kernel ends each argument with a NUL: "ping\0-c\0" becomes "ping -c".
        while (text.endsWith('\0')) {
            text.chop(1);
        }
        record.m_command = QString::fromUtf8(text.replace('\0', ' '));
    }
    if (const std::optional<QByteArray> groups = readAll(directory + QStringLiteral("/cgroup"))) {
        for (const QByteArray& line : groups->split('\n')) {
            // In the unified hierarchy the line reads "0::/path"; if several such lines appear,
            // the last one wins.
            if (line.startsWith("0::")) {
                record.m_unifiedGroup = QString::fromUtf8(line.mid(3));
            }
        }
    }
    return record;
}
