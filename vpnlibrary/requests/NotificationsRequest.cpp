/*
 * Turns a "/notifications" reply into the stored notification list. Each entry becomes a
 * NotificationModel stamped with this request's creation time and keeps the shown flag of any
 * stored notification with the same uid. The new list then replaces the stored one, and success is
 * reported after that.
 */
#include "requests/NotificationsRequest.h"

#include "core/ServiceUrls.h"
#include "core/SettingsManager.h"
#include "requests/ReplyDateTime.h"

#include <QSet>
#include <QVariantList>

// The retrieval time is fixed when the request is built, not when the reply arrives, so every
// notification from one reply gets the same time.
NotificationsRequest::NotificationsRequest(NetworkManager* manager, SettingsManager* settings, QObject* parent)
    : BaseRequest(manager, settings, endpoint(ServiceUrls::accountApi(), QStringLiteral("/notifications")),
        QStringLiteral("Notifications"), parent)
    , m_retrievedDate(currentTimePoint())
{
}

void NotificationsRequest::onRequestSucceed(const QVariantMap& map)
{
    const auto stored = m_settings->fetchNotificationListModel();
    auto wasShown = [&stored](const QString& uid) {
        if (stored) {
            for (const NotificationModel& notification : *stored) {
                if (notification.getUid() == uid) {
                    return notification.getWasShown();
                }
            }
        }
        // An unknown uid, or no stored list at all, counts as not yet shown.
        return false;
    };
    // A missing or malformed date becomes the time at 0 seconds instead of dropping the entry
    // here; whether such an entry survives is left to NotificationModel::create.
    auto timeOf = [](const QVariant& value) { return ReplyDateTime::parse(value).value_or(timePointFromSeconds(0)); };

    std::vector<NotificationModel> notifications;
    QSet<QString> seen;
    for (const QVariant& entry : map.value(QStringLiteral("notifications")).toList()) {
        const QVariantMap item = entry.toMap();
        const QString uid = item.value(QStringLiteral("notification")).toString();
        // Only the first entry with a given uid is kept and later duplicates are skipped even if
        // they differ; entries without a uid share the empty uid, so only the first of them is
        // considered.
        if (seen.contains(uid)) {
            continue;
        }
        seen.insert(uid);
        std::vector<NotificationActionModel> actions;
        for (const QVariant& actionEntry : item.value(QStringLiteral("actions")).toList()) {
            const QVariantMap action = actionEntry.toMap();
            // Actions that NotificationActionModel::create refuses are dropped one by one, and the
            // notification keeps the rest.
            if (const auto model = NotificationActionModel::create(action.value(QStringLiteral("title")).toString(),
                    action.value(QStringLiteral("action")).toString())) {
                actions.push_back(*model);
            }
        }
        const auto notification = NotificationModel::create(uid, wasShown(uid), m_retrievedDate,
            timeOf(item.value(QStringLiteral("published"))), timeOf(item.value(QStringLiteral("expiration"))),
            item.value(QStringLiteral("title")).toString(), item.value(QStringLiteral("message")).toString(), actions);
        if (notification) {
            notifications.push_back(*notification);
        }
    }
    // The new list is passed to storage even when it is empty; nothing from the old list carries
    // over except the shown flags.
    m_settings->storeNotificationListModel(notifications);
    requestSucceed();
}
