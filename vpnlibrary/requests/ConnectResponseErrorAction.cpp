/*
 * Builds a button from a reply entry out of the map's "title" and "action" texts; each is empty
 * when missing or when the entry is not a map.
 */
#include "requests/ConnectResponseErrorAction.h"

#include <QVariantMap>

ConnectResponseErrorAction::ConnectResponseErrorAction(const QString& title, const QString& action)
    : m_title(title)
    , m_action(action)
{
}

ConnectResponseErrorAction ConnectResponseErrorAction::parse(const QVariant& entry)
{
    const QVariantMap map = entry.toMap();
    return ConnectResponseErrorAction(
        map.value(QStringLiteral("title")).toString(), map.value(QStringLiteral("action")).toString());
}
