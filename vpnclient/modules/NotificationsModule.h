#pragma once

#include "modules/BaseApplicationModule.h"

#include <QString>
#include <QStringList>

class QTimer;

// The service's notifications: fetched at login and hourly, offered to QML one at a time.
class NotificationsModule : public BaseApplicationModule {
    Q_OBJECT

public:
    static constexpr int updateInterval = 3600000;

    NotificationsModule(NetworkManager* networkManager, SettingsManager* settingsManager, QObject* parent);

    Q_INVOKABLE void doCheckForNotifications();
    // Marks the notification as shown, which offers the next one.
    Q_INVOKABLE void doHideNotification(const QString& uid);

    void onUserLoggedIn() override;
    void onUserLoggedOut() override;

public slots:
    // Offers the first stored notification that is not done, if any.
    void onNotificationListModelChanged();

signals:
    // `buttons` are the action titles, `actions` what each does (a URL or "close"), in order.
    void notificationAvailable(const QString& uid, const QString& title, const QString& message,
        const QStringList& buttons, const QStringList& actions);

private:
    void updateNotifications();
    void onUpdateFinished();

    QTimer* m_updateTimer = nullptr;
};
