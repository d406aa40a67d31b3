#pragma once

#include "exclusion/ExclusionGroup.h"

#include <QHash>

// The simulated daemon's exclusions: remembered while the processes run, nothing moved (the
// simulation has no tunnel to keep anything out of, and no privilege to move processes).
class SimulatedExclusionGroup : public ExclusionGroup {
public:
    std::optional<QString> exclude(const ProcessRecord& process, uid_t owner) override;
    std::vector<ExcludedProcess> members(uid_t owner) override;
    std::optional<QString> end(pid_t pid, uid_t owner, const ProcessRecord& requester) override;

private:
    // Each excluded process and its owner.
    QHash<pid_t, uid_t> m_owners;
};
