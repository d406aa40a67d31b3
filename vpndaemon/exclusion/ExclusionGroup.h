#pragma once

#include "ipc/ExcludedProcess.h"

#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

class ProcessRecord;

// Where the processes that run outside the tunnel live: one exclusion per process the user started
// that way, holding it and everything it starts. Ownership has been checked by the caller.
class ExclusionGroup {
public:
    virtual ~ExclusionGroup();

    // Puts `process` into an exclusion of its own, owned by `owner`; the problem, if that failed.
    virtual std::optional<QString> exclude(const ProcessRecord& process, uid_t owner) = 0;
    // Every process of `owner`'s exclusions, by process number.
    virtual std::vector<ExcludedProcess> members(uid_t owner) = 0;
    // Ends the exclusion of `owner` that `pid` belongs to: its processes go where `requester` runs,
    // back into the tunnel. The problem, if that failed.
    virtual std::optional<QString> end(pid_t pid, uid_t owner, const ProcessRecord& requester) = 0;
};
