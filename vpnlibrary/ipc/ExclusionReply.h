#pragma once

#include "ipc/ExcludedProcess.h"
#include "ipc/ExclusionRequest.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <vector>

// What came of one request to the exclusion socket, read once from the daemon's message (or from
// its absence).
class ExclusionReply {
    Q_DECLARE_TR_FUNCTIONS(ExclusionReply)

public:
    enum class Outcome {
        Done,
        // The daemon said no; error() holds its sentence.
        Refused,
        // Nothing listens where the daemon would.
        NotRunning,
        // Something listens there, but not as the daemon's user, or in a directory that others
        // could have put it in: it was told nothing.
        Untrusted,
        // The daemon closed, or the time ran out, before a reply came.
        NoReply,
        // A reply came that does not answer the request.
        Unreadable,
    };

    // NoReply: what a request has before the daemon answers.
    ExclusionReply() = default;
    explicit ExclusionReply(Outcome outcome, QString error = QString(), std::vector<ExcludedProcess> processes = {});

    // The reply that `message` gives to `request`.
    static ExclusionReply fromMessage(const ExclusionRequest& request, const QVariantMap& message);
    // The message that gives this reply to `request`, as the daemon sends it (an outcome other than
    // Done and Refused travels as its problem).
    QVariantMap toMessage(const ExclusionRequest& request) const;
    // A process number of a message: a whole number above zero that fits a pid_t.
    static std::optional<pid_t> pidValue(const QVariant& value);

    Outcome outcome() const { return m_outcome; }
    bool isDone() const { return m_outcome == Outcome::Done; }
    // What went wrong, as a sentence that follows "lumenharbor: " (so starting in lower case
    // unless it is the daemon's own); empty when done.
    QString problem() const;
    // For List: the processes, sorted by pid as the daemon sends them.
    const std::vector<ExcludedProcess>& processes() const { return m_processes; }

private:
    Outcome m_outcome = Outcome::NoReply;
    QString m_error;
    std::vector<ExcludedProcess> m_processes;
};

Q_DECLARE_METATYPE(ExclusionReply)
