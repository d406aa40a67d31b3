#pragma once

#include <QMetaType>
#include <QVariantMap>

#include <optional>
#include <sys/types.h>

// One question to the daemon's exclusion socket: run a child of the asking process outside the
// tunnel, list the asking user's processes that run outside it, or put a process (and the rest of
// its exclusion) back into the tunnel.
class ExclusionRequest {
public:
    enum class Kind { Exclude, List, End };

    // A List request, for containers and queued signals.
    ExclusionRequest() = default;

    static ExclusionRequest exclude(pid_t pid) { return ExclusionRequest(Kind::Exclude, pid); }
    static ExclusionRequest list() { return ExclusionRequest(Kind::List, 0); }
    static ExclusionRequest end(pid_t pid) { return ExclusionRequest(Kind::End, pid); }

    // Nothing for a message that is not a request of a known kind with what that kind needs.
    static std::optional<ExclusionRequest> fromMessage(const QVariantMap& message);
    QVariantMap toMessage() const;

    Kind kind() const { return m_kind; }
    // The process of Exclude and End; 0 for List.
    pid_t pid() const { return m_pid; }

    bool operator==(const ExclusionRequest& other) const { return m_kind == other.m_kind && m_pid == other.m_pid; }

private:
    ExclusionRequest(Kind kind, pid_t pid);

    Kind m_kind = Kind::List;
    pid_t m_pid = 0;
};

Q_DECLARE_METATYPE(ExclusionRequest)
