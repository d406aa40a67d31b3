/*
 * Converts requests to and from the exclusion socket's message maps: a "request" word naming the
 * kind, plus a "pid" for exclude and end.
 */
#include "ipc/ExclusionRequest.h"

#include "ipc/ExclusionReply.h"

namespace {

const QString requestKey = QStringLiteral("request");
const QString pidKey = QStringLiteral("pid");
const QString excludeWord = QStringLiteral("exclude");
const QString listWord = QStringLiteral("list");
const QString endWord = QStringLiteral("end");

} // namespace

ExclusionRequest::ExclusionRequest(Kind kind, pid_t pid)
    : m_kind(kind)
    , m_pid(pid)
{
}

std::optional<ExclusionRequest> ExclusionRequest::fromMessage(const QVariantMap& message)
{
    const QString kind = message.value(requestKey).toString();
    // List is matched before the pid is read, so a list message needs no pid, and any pid it
    // carries is ignored.
    if (kind == listWord) {
        return list();
    }
    // The pid follows the same rule as in replies, a whole number above zero. An unknown word with
    // a valid pid still gives nothing.
    const std::optional<pid_t> pid = ExclusionReply::pidValue(message.value(pidKey));
    if (!pid) {
        return std::nullopt;
    }
    if (kind == excludeWord) {
        return exclude(*pid);
    }
    if (kind == endWord) {
        return end(*pid);
    }
    return std::nullopt;
}

QVariantMap ExclusionRequest::toMessage() const
{
    switch (m_kind) {
    case Kind::Exclude:
        return { { requestKey, excludeWord }, { pidKey, static_cast<qint64>(m_pid) } };
    case Kind::End:
        return { { requestKey, endWord }, { pidKey, static_cast<qint64>(m_pid) } };
    case Kind::List:
        break;
    }
    return { { requestKey, listWord } };
}
