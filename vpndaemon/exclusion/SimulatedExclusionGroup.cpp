/*
 * Records exclusions in a pid-to-owner map and never moves a process. exclude always succeeds,
 * members drops pids whose process is gone and lists the owner's pids in order, and end removes a
 * pid only for its owner.
 */
#include "exclusion/SimulatedExclusionGroup.h"

#include "system/ProcessRecord.h"

#include <algorithm>

std::optional<QString> SimulatedExclusionGroup::exclude(const ProcessRecord& process, uid_t owner)
{
    // Excluding a pid that is already there again replaces its owner.
    m_owners.insert(process.pid(), owner);
    return std::nullopt;
}

std::vector<ExcludedProcess> SimulatedExclusionGroup::members(uid_t owner)
{
    std::vector<ExcludedProcess> list;
    for (auto it = m_owners.begin(); it != m_owners.end();) {
        const std::optional<ProcessRecord> process = ProcessRecord::of(it.key());
        if (!process) {
            // Entries are removed only here, when members finds the process gone, or when end
            // removes them.
            it = m_owners.erase(it);
            continue;
        }
        if (it.value() == owner) {
            list.push_back({ process->pid(), process->name(), process->command() });
        }
        ++it;
    }
    // The list is sorted because QHash iteration order is unspecified.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return list;
}

// The requester is ignored, since nothing was ever moved.
std::optional<QString> SimulatedExclusionGroup::end(pid_t pid, uid_t owner, const ProcessRecord&)
{
    const auto found = m_owners.constFind(pid);
    if (found == m_owners.cend() || found.value() != owner) {
        return QStringLiteral("Process %1 does not run outside the tunnel").arg(pid);
    }
    m_owners.erase(found);
    return std::nullopt;
}
