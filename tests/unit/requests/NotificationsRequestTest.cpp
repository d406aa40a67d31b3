// The notification list replaced from the service, keeping what the user has seen.
#include "requests/NotificationsRequest.h"

#include "QARequestTest.h"

namespace {

// Reuses the shared request fixture under its own name.
class NotificationsRequestTest : public QARequestTest { };

// Builds one notification as the service sends it. Published and expiration default to fixed
// strings, so only the cases under test need to vary them.
QVariantMap notification(const QString& uid, const QString& title, const QVariantList& actions,
    const QString& published = QStringLiteral("2024-01-01 00:00:00"),
    const QString& expiration = QStringLiteral("2030-01-02 03:04:05"))
{
    return { { QStringLiteral("notification"), uid }, { QStringLiteral("title"), title },
        { QStringLiteral("message"), QStringLiteral("Text") }, { QStringLiteral("published"), published },
        { QStringLiteral("expiration"), expiration }, { QStringLiteral("actions"), actions } };
}

// A single close button, since a notification without actions is dropped.
const QVariantList closeAction { QVariantMap {
    { QStringLiteral("title"), QStringLiteral("OK") }, { QStringLiteral("action"), QStringLiteral("close") } } };

// Traced: the stored entry "seen" comes back with the service's new title but keeps its shown
// flag. "gone" disappears because the reply omits it. The first "new" wins over its repeat, and
// the entries with no actions or an unparseable date are dropped.
TEST_F(NotificationsRequestTest, NotificationsReplaceTheListKeepingShownFlags)
{
    const TimePoint old = timePointFromSeconds(1700000000);
    settings->storeNotificationListModel(std::vector<NotificationModel> {
        *NotificationModel::create(QStringLiteral("seen"), true, old, old, old, QStringLiteral("Old"),
            QStringLiteral("Old"), { *NotificationActionModel::create(QStringLiteral("OK"), QStringLiteral("close")) }),
        *NotificationModel::create(QStringLiteral("gone"), true, old, old, old, QStringLiteral("Gone"),
            QStringLiteral("Gone"),
            { *NotificationActionModel::create(QStringLiteral("OK"), QStringLiteral("close")) }) });

    NetworkManagerQA::post(accountUrl("/notifications"))
        .returnJson({ { QStringLiteral("notifications"),
            QVariantList { notification(QStringLiteral("seen"), QStringLiteral("Seen again"), closeAction),
                notification(QStringLiteral("new"), QStringLiteral("New"), closeAction),
                notification(QStringLiteral("new"), QStringLiteral("Repeated"), closeAction),
                notification(QStringLiteral("no-actions"), QStringLiteral("X"), {}),
                notification(
                    QStringLiteral("bad-date"), QStringLiteral("X"), closeAction, QStringLiteral("yesterday")) } } });
    NotificationsRequest request(&network, settings.get(), nullptr);
    // The request fixes its retrieved date when it is constructed, and newly added notifications
    // carry that same value.
    const TimePoint retrieved = request.getRetrievedDate();
    QSignalSpy completed(&request, &BaseRequest::completed);
    QSignalSpy changed(settings.get(), &SettingsManager::notificationListModelChanged);
    request.execute();
    ASSERT_TRUE(completed.wait());
    // The new list is stored in a single write, so the change signal fires once.
    EXPECT_EQ(changed.count(), 1);

    const auto stored = settings->fetchNotificationListModel();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 2u);
    EXPECT_EQ(stored->at(0).getUid(), QStringLiteral("seen"));
    EXPECT_TRUE(stored->at(0).getWasShown());
    EXPECT_EQ(stored->at(0).getTitle(), QStringLiteral("Seen again"));
    EXPECT_EQ(stored->at(1).getUid(), QStringLiteral("new"));
    EXPECT_EQ(stored->at(1).getTitle(), QStringLiteral("New"));
    EXPECT_FALSE(stored->at(1).getWasShown());
    EXPECT_EQ(stored->at(1).getRetrievedDate(), retrieved);
    // The expected seconds are the published and expiration strings read as UTC.
    EXPECT_EQ(secondsSinceEpoch(stored->at(1).getExpirationDate()), 1893553445);
    EXPECT_EQ(secondsSinceEpoch(stored->at(1).getPublishedDate()), 1704067200);
}

} // namespace
