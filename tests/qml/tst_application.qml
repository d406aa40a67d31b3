import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/Application/Presenter.mjs" as Application

TestCase {
    name: "ApplicationPresenter"

    Harness { id: harness }

    property var presenter: null
    property var view: null

    // The root window as the presenter sees it: navigation, the error bar and the current screen.
    function rootView() {
        return {
            screens: [],
            errors: [],
            states: [],
            current: null,
            currentName: "",
            showScreen(name, from) {
                const previous = this.currentName;
                this.screens.push(name + ":" + from);
                this.currentName = name;
                return previous;
            },
            showError(text) { this.errors.push(text); },
            currentPresenter() { return this.current; },
            updateState(oldState, newState) { this.states.push(newState); },
        };
    }

    function init() {
        harness.create();
        presenter = new Application.ApplicationPresenter(harness.modules);
        view = rootView();
        presenter.activate(view);
    }

    function cleanup() {
        presenter.deactivate();
        harness.release();
        ModuleVPN.daemonRefusal = "";
    }

    function test_activationShowsSplashAndAsksForNotifications() {
        compare(view.screens, ["Splash:"]);
        compare(ModuleNotifications.calls, ["doCheckForNotifications"]);
    }

    function test_secondAlertWaitsForTheFirst() {
        const log = [];
        presenter.showAlert("First", "one", ["OK"], [() => log.push("first")], false, "close");
        presenter.showAlert("Second", "two", ["Yes", "No"], [() => log.push("yes"), "close"], false, "close");
        compare(presenter.state.alert.title, "First");
        presenter.hideAlert(0);
        compare(log, ["first"]);
        compare(presenter.state.alert.title, "Second");
        presenter.hideAlert(1);
        compare(log, ["first"], "\"close\" only closes");
        compare(presenter.state.alert, null);
    }

    function test_modalAlertIgnoresOutsideClicks() {
        const log = [];
        presenter.showAlert("Forced", "upgrade", ["UPGRADE"], [() => log.push("upgrade")], true, null);
        presenter.hideAlert(-1);
        compare(presenter.state.alert.title, "Forced");
        presenter.hideAlert(0);
        compare(log, ["upgrade"]);
        compare(presenter.state.alert, null);
    }

    function test_actions_data() {
        return [
            { tag: "URL button", actions: ["https://127.0.0.1/help"], close: "close", press: 0,
              opened: ["https://127.0.0.1/help"] },
            { tag: "close button", actions: ["close"], close: "close", press: 0, opened: [] },
            { tag: "outside click with a URL", actions: ["close"], close: "https://127.0.0.1/more", press: -1,
              opened: ["https://127.0.0.1/more"] },
            { tag: "outside click without a close action", actions: ["close"], close: undefined, press: -1,
              opened: [] },
        ];
    }

    function test_actions(data) {
        presenter.showAlert("Title", "Message", ["A"], data.actions, false, data.close);
        presenter.hideAlert(data.press);
        compare(presenter.state.alert, null);
        const opened = [];
        for (let i = 0; i < ModuleFeatures.calls.length; ++i) {
            opened.push(ModuleFeatures.argumentsOf(i)[0]);
        }
        compare(opened, data.opened);
    }

    function test_alertsFromTheAlertsModule() {
        ModuleAlerts.showReviewAlert();
        compare(presenter.state.alert.title, "Review the Application");
        presenter.hideAlert(-1);
        compare(ModuleAlerts.calls, ["doReviewLater"], "closing the review prompt means later");
        ModuleAlerts.showVPNRatingAlert();
        compare(presenter.state.showVPNRating, true);
        presenter.hideVPNRating();
        compare(presenter.state.showVPNRating, false);
    }

    function test_notificationsBecomeAlerts() {
        ModuleNotifications.notificationAvailable("n1", "News", "Read it", ["Open", "Close"],
                                                  ["https://127.0.0.1/news", "close"]);
        ModuleNotifications.notificationAvailable("n1", "News", "Read it", ["Open", "Close"],
                                                  ["https://127.0.0.1/news", "close"]);
        ModuleNotifications.notificationAvailable("n2", "More", "Again", ["Close"], ["close"]);
        compare(presenter.state.alert.title, "News");
        presenter.hideAlert(0);
        compare(ModuleFeatures.calls, ["doOpenBrowser"]);
        compare(ModuleFeatures.argumentsOf(0), ["https://127.0.0.1/news"]);
        compare(presenter.state.alert.title, "More", "the repeated offer of n1 was not queued twice");
        presenter.hideAlert(-1);
        compare(presenter.state.alert, null);
        compare(ModuleNotifications.calls, ["doCheckForNotifications", "doHideNotification", "doHideNotification"]);
        compare(ModuleNotifications.argumentsOf(1), ["n1"]);
        compare(ModuleNotifications.argumentsOf(2), ["n2"]);
    }

    function test_accountNavigation() {
        presenter.showHomeScreen();
        presenter.accountClicked();
        compare(view.screens.slice(1), ["Home:right", "Account:left"]);
        presenter.hideAccountScreen();
        compare(view.screens[3], "Home:right", "back to the screen Account covered");
        presenter.hideAccountScreen();
        compare(view.screens[4], "Home:right", "with none remembered, Home");

        const log = [];
        view.current = { accountClicked() { log.push("screen"); } };
        presenter.accountClicked();
        compare(log, ["screen"], "a screen with its own account handling gets the click");
    }

    // The local service refuses this user before any screen but the splash is up: the reason becomes
    // an alert there and then, once per refusal.
    function test_refusalAtTheSplashBecomesAnAlert() {
        const reason = "The local service serves only members of the group \"nogroup\".";
        presenter.deactivate();
        ModuleVPN.daemonRefusal = reason;
        presenter = new Application.ApplicationPresenter(harness.modules);
        view = rootView();
        presenter.activate(view);
        compare(view.screens, ["Splash:"]);
        verify(presenter.state.alert !== null, "shown on the splash screen");
        compare(presenter.state.alert.title, "No access to the VPN service");
        compare(presenter.state.alert.message, reason);
        compare(presenter.state.alert.buttons, ["OK"]);
        compare(presenter.state.alert.modal, false);
        presenter.hideAlert(0);
        compare(presenter.state.alert, null);
        compare(ModuleFeatures.calls, [], "OK only closes");

        // The same refusal announced again is not queued again.
        ModuleVPN.daemonRefusalChanged();
        compare(presenter.state.alert, null);
    }

    function test_refusalOnAnyScreenAndAfreshAfterService_data() {
        return ["Startup", "Login", "Home", "Account"].map(screen => ({ tag: screen, screen: screen }));
    }

    function test_refusalOnAnyScreenAndAfreshAfterService(data) {
        presenter.showScreen(data.screen, "right");
        ModuleVPN.daemonRefusal = "Refused";
        compare(presenter.state.alert.message, "Refused");
        presenter.hideAlert(-1);
        compare(presenter.state.alert, null);

        // Served for a while, then refused again: shown again.
        ModuleVPN.daemonRefusal = "";
        compare(presenter.state.alert, null, "no alert for the end of a refusal");
        ModuleVPN.daemonRefusal = "Refused";
        compare(presenter.state.alert.message, "Refused");
        presenter.hideAlert(0);
        // Another reason is news as well.
        ModuleVPN.daemonRefusal = "Refused otherwise";
        compare(presenter.state.alert.message, "Refused otherwise");
        presenter.hideAlert(0);
    }

    // A connect stopped by the refusal shows it again, but never twice in the queue.
    function test_refusalAgainOnConnect() {
        ModuleVPN.daemonRefusal = "Refused";
        presenter.hideAlert(0);
        presenter.showDaemonRefusal("Refused");
        compare(presenter.state.alert.message, "Refused");
        compare(presenter.state.alert.title, "No access to the VPN service");
        presenter.showDaemonRefusal("Refused");
        presenter.hideAlert(0);
        compare(presenter.state.alert, null, "queued once");
    }

    function test_errorsGoToTheErrorBar() {
        presenter.showError("Network is unreachable");
        compare(view.errors, ["Network is unreachable"]);
    }

    function test_deactivationUnwatches() {
        presenter.deactivate();
        ModuleVPN.daemonRefusal = "Refused";
        ModuleAlerts.showReviewAlert();
        ModuleNotifications.notificationAvailable("n1", "News", "", [], []);
        compare(presenter.state.alert, null);
        presenter.activate(view);
    }
}
