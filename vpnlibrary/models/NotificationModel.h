#pragma once

#include "models/NotificationActionModel.h"
#include "models/TimePoint.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// One message from the notifications service.
class NotificationModel {
public:
    // Empty when the uid, title or message is empty, any of the three dates is zero, or there
    // is no action.
    static std::optional<NotificationModel> create(const QString& uid, bool wasShown, TimePoint retrievedDate,
        TimePoint publishedDate, TimePoint expirationDate, const QString& title, const QString& message,
        const std::vector<NotificationActionModel>& actions);

    QVariant serialize() const;
    // Unreadable actions are skipped; the notification still needs at least one readable one.
    static std::optional<NotificationModel> deserialize(const QVariant& value);

    const QString& getUid() const { return m_uid; }
    bool getWasShown() const { return m_wasShown; }
    TimePoint getRetrievedDate() const { return m_retrievedDate; }
    TimePoint getPublishedDate() const { return m_publishedDate; }
    TimePoint getExpirationDate() const { return m_expirationDate; }
    const QString& getTitle() const { return m_title; }
    const QString& getMessage() const { return m_message; }
    const std::vector<NotificationActionModel>& getActions() const { return m_actions; }
    // Shown already, or retrieved more than 60 s after it expired; never offered again.
    bool isDone() const { return m_done; }

    bool operator==(const NotificationModel& other) const;
    bool operator!=(const NotificationModel& other) const { return !(*this == other); }

private:
    NotificationModel(const QString& uid, bool wasShown, TimePoint retrievedDate, TimePoint publishedDate,
        TimePoint expirationDate, const QString& title, const QString& message,
        const std::vector<NotificationActionModel>& actions);

    static const QString _uidKey;
    static const QString _wasShownKey;
    static const QString _retrievedDateKey;
    static const QString _publishedDateKey;
    static const QString _expirationDateKey;
    static const QString _titleKey;
    static const QString _messageKey;
    static const QString _actionsKey;

    QString m_uid;
    bool m_wasShown;
    TimePoint m_retrievedDate;
    TimePoint m_publishedDate;
    TimePoint m_expirationDate;
    QString m_title;
    QString m_message;
    std::vector<NotificationActionModel> m_actions;
    bool m_done;
};
