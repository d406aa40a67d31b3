/*
 * Records checks and hide requests by notification uid; a test emits notificationAvailable with
 * its buttons and actions to show one notification.
 */
#pragma once

#include "StubModule.h"

// ModuleNotifications: service notifications, one at a time.
class StubNotificationsModule : public StubModule {
    Q_OBJECT

public:
    using StubModule::StubModule;

    Q_INVOKABLE void doCheckForNotifications() { record(QStringLiteral("doCheckForNotifications")); }
    Q_INVOKABLE void doHideNotification(const QString& uid) { record(QStringLiteral("doHideNotification"), { uid }); }

signals:
    void notificationAvailable(const QString& uid, const QString& title, const QString& message,
        const QStringList& buttons, const QStringList& actions);
};
