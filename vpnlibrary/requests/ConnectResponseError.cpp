/*
 * Reads the refusals that "/connect" returns. parse turns one "errors" entry into a title, a
 * message and button actions, and firstUsable picks the first entry fit to show. actionTitles and
 * actionNames give the buttons as two lists in the same order.
 */
#include "requests/ConnectResponseError.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

ConnectResponseError::ConnectResponseError(
    const QString& title, const QString& message, const std::vector<ConnectResponseErrorAction>& actions)
    : m_title(title)
    , m_message(message)
    , m_actions(actions)
{
}

ConnectResponseError ConnectResponseError::parse(const QVariant& entry)
{
    const QVariantMap map = entry.toMap();
    std::vector<ConnectResponseErrorAction> actions;
    // Every action is kept, even one that is not usable; isUsable later rejects the whole error
    // because of that one action.
    for (const QVariant& action : map.value(QStringLiteral("actions")).toList()) {
        actions.push_back(ConnectResponseErrorAction::parse(action));
    }
    return ConnectResponseError(
        map.value(QStringLiteral("title")).toString(), map.value(QStringLiteral("message")).toString(), actions);
}

std::optional<ConnectResponseError> ConnectResponseError::firstUsable(const QVariant& reply)
{
    for (const QVariant& entry : reply.toMap().value(QStringLiteral("errors")).toList()) {
        const ConnectResponseError error = parse(entry);
        // Entries that fail are skipped, so a later usable entry is still returned. Nothing comes
        // back only when no entry qualifies.
        if (error.isUsable()) {
            return error;
        }
    }
    return std::nullopt;
}

QStringList ConnectResponseError::actionTitles() const
{
    QStringList titles;
    for (const auto& action : m_actions) {
        titles.append(action.getTitle());
    }
    return titles;
}

QStringList ConnectResponseError::actionNames() const
{
    QStringList names;
    for (const auto& action : m_actions) {
        names.append(action.getAction());
    }
    return names;
}

bool ConnectResponseError::isUsable() const
{
    // An empty title does not disqualify the error. An error with no actions is usable, because
    // all_of holds over an empty list.
    return !m_message.isEmpty()
        && std::all_of(m_actions.cbegin(), m_actions.cend(), [](const auto& action) { return action.isUsable(); });
}
