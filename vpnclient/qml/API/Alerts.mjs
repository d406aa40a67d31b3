import { Connections, DelegateList } from "../Base/Delegates.mjs";

// Turns the alerts module's prompts into alerts: title, message, up to three buttons and their
// actions (a function, the word "close", or a URL to open), modality and the outside-click action.
export class Alerts {
    constructor(module, localization) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.alertWatchers = new DelegateList();
        self.trayWatchers = new DelegateList();
        self.connections = new Connections();
        const L = localization;
        const link = (signal, handler) => self.connections.connect(signal, handler);
        const alert = (title, message, buttons, actions, modal, close) =>
            self.alertWatchers.broadcast("onShowAlert", title, message, buttons, actions, modal, close);
        const tray = (title, message) => self.trayWatchers.broadcast("onShowTrayNotification", title, message, false);

        link(module.showReviewAlert, () => {
            const later = () => module.doReviewLater();
            alert(L["review_alert.title"], L["review_alert.message"],
                [L["button.review"], L["button.later"], L["button.no"]],
                [() => module.doReviewNow(), later, () => module.doReviewNever()], false, later);
        });
        link(module.showVPNRatingAlert, () => self.alertWatchers.broadcast("onShowVPNRatingAlert"));
        link(module.automaticUpdateAvailable, () => {
            alert(L["upgrade_alert.title"], L["upgrade_alert.automatic_message"],
                [L["button.upgrade"], L["button.close"]], [() => module.doAutomaticUpgrade(), "close"], false, "close");
            tray(L["upgrade_alert.title"], L["upgrade_alert.automatic_message"]);
        });
        link(module.manualUpdateAvailable, url => {
            alert(L["upgrade_alert.title"], L["upgrade_alert.manual_message"],
                [L["button.upgrade"], L["button.close"]], [() => module.doManualUpgrade(url), "close"], false, "close");
            tray(L["upgrade_alert.title"], L["upgrade_alert.manual_message"]);
        });
        link(module.forceAutomaticUpgrade, () => {
            alert(L["upgrade_alert.title"], L["upgrade_alert.force_message"],
                [L["button.upgrade"]], [() => module.doAutomaticUpgrade()], true, null);
            tray(L["upgrade_alert.title"], L["upgrade_alert.force_message"]);
        });
        link(module.forceManualUpgrade, url => {
            alert(L["upgrade_alert.title"], L["upgrade_alert.force_message"],
                [L["button.upgrade"]], [() => module.doManualUpgrade(url)], true, null);
            tray(L["upgrade_alert.title"], L["upgrade_alert.force_message"]);
        });
    }

    watchForAlerts(delegate) { this.alertWatchers.add(delegate); }
    unwatchForAlerts(delegate) { this.alertWatchers.remove(delegate); }

    watchForNotifications(delegate) { this.trayWatchers.add(delegate); }
    unwatchForNotifications(delegate) { this.trayWatchers.remove(delegate); }

    doQuit() { this.module.doQuitApplication(); }
    doVPNRatingResult(isGood, message) { this.module.doVPNRatingResult(isGood, message); }

    release() { this.connections.disconnectAll(); }
}
