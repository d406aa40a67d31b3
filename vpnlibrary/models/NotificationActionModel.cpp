/*
 * Holds one notification button as a title and an action string, and create() requires both to be
 * non-empty. serialize() returns them as a map keyed "title" and "action", wrapped in a QVariant.
 * deserialize() sends the map back through create(), so a value that is not a map or lacks a key
 * gives an empty result.
 */
#include "models/NotificationActionModel.h"

#include <QVariantMap>

const QString NotificationActionModel::_titleKey = QStringLiteral("title");
const QString NotificationActionModel::_actionKey = QStringLiteral("action");

NotificationActionModel::NotificationActionModel(const QString& title, const QString& action)
    : m_title(title)
    , m_action(action)
{
}

std::optional<NotificationActionModel> NotificationActionModel::create(const QString& title, const QString& action)
{
    if (title.isEmpty() || action.isEmpty()) {
        return std::nullopt;
    }
    return NotificationActionModel(title, action);
}

QVariant NotificationActionModel::serialize() const
{
    return QVariantMap { { _titleKey, m_title }, { _actionKey, m_action } };
}

std::optional<NotificationActionModel> NotificationActionModel::deserialize(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    return create(map.value(_titleKey).toString(), map.value(_actionKey).toString());
}

bool NotificationActionModel::operator==(const NotificationActionModel& other) const
{
    return m_title == other.m_title && m_action == other.m_action;
}
