import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// The root presenter: navigation between the screens, the error bar, the alert queue (service
// notifications included) and the connection rating overlay. Its view is the root window, which
// implements showScreen(name, from), showError(text) and currentPresenter().
export class ApplicationPresenter extends Presenter {
    constructor(modules) {
        super("Application", new State("Application", { alert: null, showVPNRating: false }), modules);
        this.alerts = [];
        this.accountReturnScreen = null;
        this.shownRefusal = "";
    }

    onActivated() {
        this.showSplashScreen();
        this.modules.notifications.watchForNotifications(this);
        this.modules.alerts.watchForAlerts(this);
        this.modules.vpn.watchForRefusal(this);
    }

    onDeactivated() {
        this.modules.notifications.unwatchForNotifications(this);
        this.modules.alerts.unwatchForAlerts(this);
        this.modules.vpn.unwatchForRefusal(this);
    }

    // Navigation.

    showScreen(name, from) {
        return this.view.showScreen(name, from);
    }

    showSplashScreen() { this.showScreen("Splash", ""); }
    showStartupScreen() { this.showScreen("Startup", "right"); }
    showLoginScreen() { this.showScreen("Login", "right"); }
    showRecoverScreen() { this.showScreen("Recover", "right"); }
    showRegisterScreen() { this.showScreen("Register", "right"); }
    showHomeScreen() { this.showScreen("Home", "right"); }
    showConfigurationsScreen() { this.showScreen("Configurations", "right"); }

    showAccountScreen() {
        this.accountReturnScreen = this.showScreen("Account", "left");
    }

    hideAccountScreen() {
        const screen = this.accountReturnScreen;
        this.accountReturnScreen = null;
        if (screen) {
            this.showScreen(screen, "right");
        } else {
            this.returnToHomeScreen(true);
        }
    }

    showLogsScreen() { this.showScreen("Logs", "left"); }
    showExclusionsScreen() { this.showScreen("Exclusions", "left"); }
    showAboutScreen() { this.showScreen("About", "left"); }
    returnToStartupScreen() { this.showScreen("Startup", "left"); }
    returnToLoginScreen() { this.showScreen("Login", "left"); }
    returnToHomeScreen(fromAccount) { this.showScreen("Home", fromAccount ? "right" : "left"); }
    returnToAccountScreen() { this.showScreen("Account", "right"); }

    accountClicked() {
        const screen = this.view.currentPresenter();
        if (screen && screen !== this && typeof screen.accountClicked === "function") {
            screen.accountClicked();
        } else {
            this.showAccountScreen();
        }
    }

    showError(text) {
        this.view.showError(text);
    }

    // Alerts. `actions` holds for each button a function, the word "close" or a URL; `close` is
    // the same for a click outside the dialog.

    showAlert(title, message, buttons, actions, modal, close) {
        this.alerts.push({
            title: title,
            message: message,
            buttons: Array.from(buttons || []).slice(0, 3),
            actions: Array.from(actions || []),
            modal: !!modal,
            close: close,
        });
        if (this.alerts.length === 1) {
            this.updateState({ alert: this.alerts[0] });
        }
    }

    // `index` is the button (0, 1 or 2), or -1 for a click outside the dialog.
    hideAlert(index) {
        const alert = this.alerts[0];
        if (!alert) {
            return;
        }
        if (index < 0 && alert.modal) {
            return;
        }
        this.alerts.shift();
        this.updateState({ alert: this.alerts.length > 0 ? this.alerts[0] : null });
        this.carryOut(index < 0 ? alert.close : alert.actions[index]);
    }

    carryOut(action) {
        if (typeof action === "function") {
            action();
        } else if (action && action !== "close") {
            this.modules.features.doOpenBrowser(String(action));
        }
    }

    onShowAlert(title, message, buttons, actions, modal, close) {
        this.showAlert(title, message, buttons, actions, modal, close);
    }

    // The module offers the same notification again whenever its stored list changes; one that
    // is already waiting is not queued twice.
    onNotificationAvailable(uid, title, message, buttons, actions) {
        if (this.alerts.some(alert => alert.notification === uid)) {
            return;
        }
        const notifications = this.modules.notifications;
        const features = this.modules.features;
        const hide = () => notifications.doHideNotification(uid);
        const wrapped = Array.from(actions || []).map(url => () => {
            if (url && url !== "close") {
                features.doOpenBrowser(url);
            }
            hide();
        });
        this.showAlert(title, message, buttons, wrapped, false, hide);
        this.alerts[this.alerts.length - 1].notification = uid;
    }

    // A local service that refuses this user makes every screen useless for connecting, and the
    // refusal comes while the splash is showing: whatever the screen, its reason is shown as an
    // alert that stays until it is read. Each refusal is shown once; one after the service served
    // again (or went away) is shown afresh.
    onDaemonRefusalChanged(refusal) {
        if (refusal && refusal !== this.shownRefusal) {
            this.showDaemonRefusal(refusal);
        }
        this.shownRefusal = refusal || "";
    }

    // Also for a connect that the refusal stopped: the reason is too long for the error bar's
    // few seconds. It is not queued behind itself.
    showDaemonRefusal(refusal) {
        if (this.alerts.some(alert => alert.refusal)) {
            return;
        }
        const localization = this.modules.localization;
        this.showAlert(localization["daemon_refusal_alert.title"], refusal, [localization["button.ok"]], ["close"],
                       false, "close");
        this.alerts[this.alerts.length - 1].refusal = true;
    }

    // The connection rating overlay.

    onShowVPNRatingAlert() {
        this.updateState({ showVPNRating: true });
    }

    hideVPNRating() {
        this.updateState({ showVPNRating: false });
    }
}
