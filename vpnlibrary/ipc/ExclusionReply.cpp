/*
 * Translates between ExclusionReply and the daemon's message maps. fromMessage reads a string
 * "error" as a refusal and otherwise checks the key that the request's kind expects. toMessage
 * writes the daemon's side, and problem turns each outcome into a user-facing sentence. Reads are
 * strict about types, so any malformed part makes the whole reply Unreadable rather than partly
 * filled.
 */
#include "ipc/ExclusionReply.h"

#include <QVariantList>

#include <cmath>
#include <limits>
#include <utility>

namespace {

const QString errorKey = QStringLiteral("error");
const QString excludedKey = QStringLiteral("excluded");
const QString endedKey = QStringLiteral("ended");
const QString processesKey = QStringLiteral("processes");
const QString pidKey = QStringLiteral("pid");
const QString nameKey = QStringLiteral("name");
const QString commandKey = QStringLiteral("command");

std::optional<ExcludedProcess> processValue(const QVariant& value)
{
    // An entry must be a map with a valid pid and a string name and command; a missing key yields
    // an invalid QVariant, which fails the same type tests.
    if (value.type() != QVariant::Map) {
        return std::nullopt;
    }
    const QVariantMap map = value.toMap();
    const std::optional<pid_t> pid = ExclusionReply::pidValue(map.value(pidKey));
    const QVariant name = map.value(nameKey);
    const QVariant command = map.value(commandKey);
    if (!pid || name.type() != QVariant::String || command.type() != QVariant::String) {
        return std::nullopt;
    }
    return ExcludedProcess { *pid, name.toString(), command.toString() };
}

ExclusionReply listReply(const QVariant& value)
{
    if (value.type() != QVariant::List) {
        return ExclusionReply(ExclusionReply::Outcome::Unreadable);
    }
    std::vector<ExcludedProcess> processes;
    // One bad entry rejects the whole list, while an empty list is a Done reply with no processes.
    for (const QVariant& entry : value.toList()) {
        std::optional<ExcludedProcess> process = processValue(entry);
        if (!process) {
            return ExclusionReply(ExclusionReply::Outcome::Unreadable);
        }
        processes.push_back(std::move(*process));
    }
    return ExclusionReply(ExclusionReply::Outcome::Done, QString(), std::move(processes));
}

} // namespace

ExclusionReply::ExclusionReply(Outcome outcome, QString error, std::vector<ExcludedProcess> processes)
    : m_outcome(outcome)
    , m_error(std::move(error))
    , m_processes(std::move(processes))
{
}

std::optional<pid_t> ExclusionReply::pidValue(const QVariant& value)
{
    // JSON numbers arrive as doubles.
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (!isNumber || value.type() == QVariant::String || value.type() == QVariant::Bool || number < 1
        || number > std::numeric_limits<pid_t>::max() || std::floor(number) != number) {
        return std::nullopt;
    }
    return static_cast<pid_t>(number);
}

ExclusionReply ExclusionReply::fromMessage(const ExclusionRequest& request, const QVariantMap& message)
{
    const QVariant error = message.value(errorKey);
    if (error.type() == QVariant::String) {
        // An error that is blank after trimming is no usable sentence, so it counts as Unreadable
        // rather than Refused.
        const QString text = error.toString().trimmed();
        return text.isEmpty() ? ExclusionReply(Outcome::Unreadable) : ExclusionReply(Outcome::Refused, text);
    }
    switch (request.kind()) {
    case ExclusionRequest::Kind::List:
        return listReply(message.value(processesKey));
    case ExclusionRequest::Kind::Exclude:
        // The daemon must echo exactly the pid that was asked about; another pid, or none at all
        // (nullopt never equals a pid), is Unreadable.
        return ExclusionReply(
            pidValue(message.value(excludedKey)) == request.pid() ? Outcome::Done : Outcome::Unreadable);
    case ExclusionRequest::Kind::End:
        return ExclusionReply(pidValue(message.value(endedKey)) == request.pid() ? Outcome::Done : Outcome::Unreadable);
    }
    return ExclusionReply(Outcome::Unreadable);
}

QVariantMap ExclusionReply::toMessage(const ExclusionRequest& request) const
{
    // Any outcome but Done travels as its problem sentence under "error", which fromMessage reads
    // back as Refused when that sentence is not blank.
    if (m_outcome != Outcome::Done) {
        return { { errorKey, problem() } };
    }
    switch (request.kind()) {
    case ExclusionRequest::Kind::List:
        break;
    case ExclusionRequest::Kind::Exclude:
        return { { excludedKey, static_cast<qint64>(request.pid()) } };
    case ExclusionRequest::Kind::End:
        return { { endedKey, static_cast<qint64>(request.pid()) } };
    }
    // Only List reaches this point after the switch: each process becomes a map, with its pid
    // widened to qint64.
    QVariantList processes;
    for (const ExcludedProcess& process : m_processes) {
        processes << QVariantMap { { pidKey, static_cast<qint64>(process.pid) }, { nameKey, process.name },
            { commandKey, process.command } };
    }
    return { { processesKey, processes } };
}

QString ExclusionReply::problem() const
{
    switch (m_outcome) {
    case Outcome::Done:
        return QString();
    case Outcome::Refused:
        return m_error;
    case Outcome::NotRunning:
        return tr("the Lumenharbor daemon is not running");
    case Outcome::Untrusted:
        return tr("the program at the Lumenharbor daemon's socket is not the daemon; nothing was sent to it");
    case Outcome::NoReply:
        return tr("the Lumenharbor daemon did not answer");
    case Outcome::Unreadable:
        break;
    }
    // Unreadable breaks out of the switch to this sentence, and so would any value outside the
    // listed enumerators.
    return tr("the Lumenharbor daemon's answer could not be read");
}
