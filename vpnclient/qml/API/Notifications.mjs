import { Connections, DelegateList } from "../Base/Delegates.mjs";

// Service notifications, offered one at a time until the user answers each.
export class Notifications {
    constructor(module) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.watchers = new DelegateList();
        self.connections = new Connections();
        self.connections.connect(module.notificationAvailable, (uid, title, message, buttons, actions) =>
            self.watchers.broadcast("onNotificationAvailable", uid, title, message, buttons, actions));
    }

    // Watching asks the module for a check at once, so a waiting notification is offered now.
    watchForNotifications(delegate) {
        this.watchers.add(delegate);
        this.module.doCheckForNotifications();
    }
    unwatchForNotifications(delegate) { this.watchers.remove(delegate); }
    // The name other code has always used; the same as unwatchForNotifications.
    unwatchForNotifcations(delegate) { this.unwatchForNotifications(delegate); }

    doHideNotification(uid) { this.module.doHideNotification(uid); }

    release() { this.connections.disconnectAll(); }
}
