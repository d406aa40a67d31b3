/*
 * Fetches notifications from the service and offers the stored ones to QML one at a time. A
 * NotificationsRequest, given the settings manager, is started at login and then by an hourly
 * timer. The module itself reacts only to the stored-list change signal, emitting
 * notificationAvailable for the first entry that is not done. The first fetch to finish creates
 * the timer. At logout, any running fetch is cancelled and the timer is dropped.
 */
#include "modules/NotificationsModule.h"

#include "core/SettingsManager.h"
#include "requests/NotificationsRequest.h"

#include <QTimer>

NotificationsModule::NotificationsModule(
    NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent)
    : BaseApplicationModule(networkManager, settingsManager, parent)
{
    connect(m_settingsManager, &SettingsManager::notificationListModelChanged, this,
        &NotificationsModule::onNotificationListModelChanged);
}

void NotificationsModule::doCheckForNotifications()
{
    // Reads the stored list without fetching, so it can only re-offer what is already stored.
    onNotificationListModelChanged();
}

void NotificationsModule::doHideNotification(const QString& uid)
{
    const std::optional<std::vector<NotificationModel>> stored = m_settingsManager->fetchNotificationListModel();
    // Nothing stored means there is nothing to hide.
    if (!stored) {
        return;
    }
    std::vector<NotificationModel> list;
    list.reserve(stored->size());
    for (const NotificationModel& notification : *stored) {
        // Entries already shown stay shown. A uid that matches no entry leaves every flag as it
        // was, yet the list is still stored.
        const bool shown = notification.getWasShown() || notification.getUid() == uid;
        // The entry is rebuilt through create rather than changed in place. If create gives no
        // value, the original entry is kept, with its flag unset.
        const std::optional<NotificationModel> updated = NotificationModel::create(notification.getUid(), shown,
            notification.getRetrievedDate(), notification.getPublishedDate(), notification.getExpirationDate(),
            notification.getTitle(), notification.getMessage(), notification.getActions());
        // The order and the count of entries stay as they were stored.
        list.push_back(updated ? *updated : notification);
    }
    m_settingsManager->storeNotificationListModel(list);
}

void NotificationsModule::onUserLoggedIn()
{
    updateNotifications();
}

void NotificationsModule::onUserLoggedOut()
{
    // A fetch still under way would arm the timer again for nobody.
    for (NotificationsRequest* request : findChildren<NotificationsRequest*>(QString(), Qt::FindDirectChildrenOnly)) {
        request->cancel();
    }
    // With the timer gone, the next fetch to finish after a new login creates a fresh timer.
    dropTimer(m_updateTimer);
}

void NotificationsModule::onNotificationListModelChanged()
{
    const std::optional<std::vector<NotificationModel>> list = m_settingsManager->fetchNotificationListModel();
    if (!list) {
        return;
    }
    for (const NotificationModel& notification : *list) {
        // Skips notifications that are done; at most one notification is emitted per call.
        if (notification.isDone()) {
            continue;
        }
        QStringList buttons;
        QStringList actions;
        // buttons[i] and actions[i] come from the same action, so QML can pair them by index.
        for (const NotificationActionModel& action : notification.getActions()) {
            buttons.append(action.getTitle());
            actions.append(action.getAction());
        }
        emit notificationAvailable(
            notification.getUid(), notification.getTitle(), notification.getMessage(), buttons, actions);
        // Stops at the first notification, so later entries wait until this one is hidden.
        return;
    }
}

void NotificationsModule::updateNotifications()
{
    auto* request = new NotificationsRequest(m_networkManager, m_settingsManager, this);
    // Completion and failure both arm the timer, so a failing service is still retried every hour.
    connect(request, &BaseRequest::completed, this, &NotificationsModule::onUpdateFinished);
    connect(request, &BaseRequest::failed, this, &NotificationsModule::onUpdateFinished);
    // The request deletes itself after either outcome. Until then it stays a child of the module,
    // so logout can find and cancel it.
    connect(request, &BaseRequest::completed, request, &QObject::deleteLater);
    connect(request, &BaseRequest::failed, request, &QObject::deleteLater);
    request->execute();
}

void NotificationsModule::onUpdateFinished()
{
    // Once the timer exists, the fetches it starts return here without creating another timer.
    if (m_updateTimer) {
        return;
    }
    m_updateTimer = new QTimer(this);
    m_updateTimer->setObjectName(QStringLiteral("notificationsUpdateTimer"));
    // 3600000 ms is one hour.
    m_updateTimer->setInterval(updateInterval);
    connect(m_updateTimer, &QTimer::timeout, this, &NotificationsModule::updateNotifications);
    m_updateTimer->start();
}
