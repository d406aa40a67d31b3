#include "exclusion/CgroupExclusionGroup.h"

#include "system/ProcessRecord.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where nftables looks up the groups that `socket cgroupv2` names.
const QString nftablesRoot = QStringLiteral("/sys/fs/cgroup");

const QRegularExpression& exclusionName()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)-(\\d+)$"));
    return pattern;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool isRunning(pid_t pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// The kernel takes one process number per write.
bool movePid(const QString& group, pid_t pid, QString* problem)
{
    QFile procs(group + QStringLiteral("/cgroup.procs"));
    if (!procs.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || procs.write(QByteArray::number(pid) + '\n') < 0) {
        *problem = isRunning(pid)
            ? QStringLiteral("process %1 cannot be moved to %2: %3").arg(pid).arg(group, procs.errorString())
            : QStringLiteral("process %1 has ended").arg(pid);
        return false;
    }
    return true;
}

QList<pid_t> pidsOf(const QString& group)
{
    QList<pid_t> pids;
    QFile procs(group + QStringLiteral("/cgroup.procs"));
    if (procs.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : procs.readAll().split('\n')) {
            bool ok = false;
            const pid_t pid = static_cast<pid_t>(line.toInt(&ok));
            if (ok && pid > 0) {
                pids << pid;
            }
        }
    }
    return pids;
}

} // namespace

std::optional<QString> CgroupExclusionGroup::unifiedMount(const QString& mountInfo)
{
    QFile file(mountInfo);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // "36 35 0:31 / /sys/fs/cgroup rw,nosuid shared:9 - cgroup2 cgroup2 rw": the root of the mount
    // is the fourth field, the mount point the fifth, the type the first after " - ".
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int separator = line.indexOf(" - ");
        if (separator < 0) {
            continue;
        }
        const QList<QByteArray> fields = line.left(separator).split(' ');
        const QList<QByteArray> after = line.mid(separator + 3).split(' ');
        if (fields.size() >= 5 && !after.isEmpty() && after.first() == "cgroup2" && fields.at(3) == "/") {
            // Mount points with spaces come escaped ("\040"); the hierarchy's never have any.
            return QString::fromUtf8(fields.at(4));
        }
    }
    return std::nullopt;
}

CgroupExclusionGroup::CgroupExclusionGroup(QString mount, QString name)
    : m_mount(std::move(mount))
    , m_directory(m_mount + QLatin1Char('/') + name)
{
}

bool CgroupExclusionGroup::prepare(QString* problem)
{
    if (::mkdir(QFile::encodeName(m_directory).constData(), 0755) != 0 && errno != EEXIST) {
        *problem = QStringLiteral("cannot make the group %1: %2").arg(m_directory, systemError());
        return false;
    }
    return true;
}

std::optional<QString> CgroupExclusionGroup::socketMatch() const
{
    if (!m_directory.startsWith(nftablesRoot + QLatin1Char('/'))) {
        return std::nullopt;
    }
    // Level 1: the group sits in the root of the unified hierarchy, and every exclusion below it.
    return QStringLiteral("socket cgroupv2 level 1 \"%1\"").arg(m_directory.mid(nftablesRoot.size() + 1));
}

QStringList CgroupExclusionGroup::exclusions(std::optional<uid_t> owner) const
{
    QStringList found;
    for (const QString& entry : QDir(m_directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = exclusionName().match(entry);
        if (match.hasMatch() && (!owner || match.captured(1).toUInt() == *owner)) {
            found << m_directory + QLatin1Char('/') + entry;
        }
    }
    return found;
}

std::optional<QString> CgroupExclusionGroup::exclude(const ProcessRecord& process, uid_t owner)
{
    const QString exclusion = m_directory + QStringLiteral("/%1-%2").arg(owner).arg(process.pid());
    if (::mkdir(QFile::encodeName(exclusion).constData(), 0755) != 0 && errno != EEXIST) {
        return QStringLiteral("the group %1 cannot be made: %2").arg(exclusion, systemError());
    }
    QString problem;
    if (!movePid(exclusion, process.pid(), &problem)) {
        ::rmdir(QFile::encodeName(exclusion).constData());
        return problem;
    }
    return std::nullopt;
}

std::vector<ExcludedProcess> CgroupExclusionGroup::members(uid_t owner)
{
    std::vector<ExcludedProcess> list;
    for (const QString& exclusion : exclusions(owner)) {
        const QList<pid_t> pids = pidsOf(exclusion);
        // An exclusion whose processes all ended is gone; the kernel refuses while one is left.
        if (pids.isEmpty()) {
            ::rmdir(QFile::encodeName(exclusion).constData());
            continue;
        }
        for (const pid_t pid : pids) {
            if (const std::optional<ProcessRecord> process = ProcessRecord::of(pid)) {
                list.push_back({ pid, process->name(), process->command() });
            }
        }
    }
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return list;
}

std::optional<QString> CgroupExclusionGroup::end(pid_t pid, uid_t owner, const ProcessRecord& requester)
{
    for (const QString& exclusion : exclusions(owner)) {
        if (!pidsOf(exclusion).contains(pid)) {
            continue;
        }
        // Back where the one who asked runs (the user's session); a requester that is itself
        // excluded, or runs in no group, sends them to the hierarchy's root: in the tunnel either way.
        QString destination = m_mount + requester.unifiedGroup();
        if (requester.unifiedGroup().isEmpty() || destination == m_directory
            || destination.startsWith(m_directory + QLatin1Char('/'))) {
            destination = m_mount;
        }
        QString problem;
        if (!dissolve(exclusion, destination, &problem)) {
            return problem;
        }
        return std::nullopt;
    }
    return QStringLiteral("Process %1 does not run outside the tunnel").arg(pid);
}

bool CgroupExclusionGroup::dissolve(const QString& exclusion, const QString& destination, QString* problem)
{
    // A process may start another while the first ones move: look again until none is left.
    for (int round = 0; round < 10; ++round) {
        const QList<pid_t> pids = pidsOf(exclusion);
        if (pids.isEmpty()) {
            break;
        }
        for (const pid_t pid : pids) {
            // A process that ended meanwhile is no failure.
            if (!movePid(destination, pid, problem) && isRunning(pid)) {
                return false;
            }
        }
    }
    if (::rmdir(QFile::encodeName(exclusion).constData()) != 0 && errno != ENOENT) {
        *problem = QStringLiteral("the group %1 cannot be removed: %2").arg(exclusion, systemError());
        return false;
    }
    return true;
}

bool CgroupExclusionGroup::remove(QString* problem)
{
    if (!QFileInfo::exists(m_directory)) {
        return true;
    }
    for (const QString& exclusion : exclusions(std::nullopt)) {
        if (!dissolve(exclusion, m_mount, problem)) {
            return false;
        }
    }
    // Processes someone put into the group itself go the same way.
    return dissolve(m_directory, m_mount, problem);
}
