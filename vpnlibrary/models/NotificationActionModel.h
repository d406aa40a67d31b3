#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// One button of a notification: its title and what it does (a URL or the word "close").
class NotificationActionModel {
public:
    // Empty when the title or the action is empty.
    static std::optional<NotificationActionModel> create(const QString& title, const QString& action);

    QVariant serialize() const;
    static std::optional<NotificationActionModel> deserialize(const QVariant& value);

    const QString& getTitle() const { return m_title; }
    const QString& getAction() const { return m_action; }

    bool operator==(const NotificationActionModel& other) const;
    bool operator!=(const NotificationActionModel& other) const { return !(*this == other); }

private:
    NotificationActionModel(const QString& title, const QString& action);

    static const QString _titleKey;
    static const QString _actionKey;

    QString m_title;
    QString m_action;
};
