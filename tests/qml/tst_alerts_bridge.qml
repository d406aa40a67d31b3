import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/API/Alerts.mjs" as AlertsBridge
import "qrc:/qml/Localization.js" as Localization

TestCase {
    name: "AlertsBridge"

    property var alerts: null
    property var shown: []
    property var tray: []
    property var delegate: ({
        onShowAlert(title, message, buttons, actions, modal, close) {
            shown.push({ title: title, message: message, buttons: buttons, actions: actions, modal: modal, close: close });
        },
        onShowVPNRatingAlert() { shown.push("rating"); },
        onShowTrayNotification(title, message, error) { tray.push([title, message, error]); },
    })

    function init() {
        shown = [];
        tray = [];
        ModuleAlerts.clearCalls();
        alerts = new AlertsBridge.Alerts(ModuleAlerts, Localization.table());
        alerts.watchForAlerts(delegate);
        alerts.watchForNotifications(delegate);
    }

    function cleanup() {
        alerts.release();
    }

    function run(action) {
        if (typeof action === "function") {
            action();
        }
    }

    function test_reviewAlert() {
        ModuleAlerts.showReviewAlert();
        compare(shown.length, 1);
        const alert = shown[0];
        compare(alert.title, "Review the Application");
        compare(alert.buttons, ["Review", "Later", "No"]);
        compare(alert.modal, false);
        alert.actions.forEach(run);
        run(alert.close);
        compare(ModuleAlerts.calls, ["doReviewNow", "doReviewLater", "doReviewNever", "doReviewLater"]);
        compare(tray.length, 0, "the review prompt is not a tray message");
    }

    function test_upgradeAlerts_data() {
        return [
            { tag: "automatic", emit: () => ModuleAlerts.automaticUpdateAvailable(), modal: false,
              message: "upgrade_alert.automatic_message", buttons: ["UPGRADE", "CLOSE"], call: "doAutomaticUpgrade" },
            { tag: "manual", emit: () => ModuleAlerts.manualUpdateAvailable("https://127.0.0.1/get"), modal: false,
              message: "upgrade_alert.manual_message", buttons: ["UPGRADE", "CLOSE"], call: "doManualUpgrade" },
            { tag: "forced automatic", emit: () => ModuleAlerts.forceAutomaticUpgrade(), modal: true,
              message: "upgrade_alert.force_message", buttons: ["UPGRADE"], call: "doAutomaticUpgrade" },
            { tag: "forced manual", emit: () => ModuleAlerts.forceManualUpgrade("https://127.0.0.1/get"), modal: true,
              message: "upgrade_alert.force_message", buttons: ["UPGRADE"], call: "doManualUpgrade" },
        ];
    }

    function test_upgradeAlerts(data) {
        const L = Localization.table();
        data.emit();
        compare(shown.length, 1);
        const alert = shown[0];
        compare(alert.title, "New version");
        compare(alert.message, L[data.message]);
        compare(alert.buttons, data.buttons);
        compare(alert.modal, data.modal);
        compare(alert.actions.length, data.buttons.length);
        if (data.buttons.length > 1) {
            compare(alert.actions[1], "close");
        }
        alert.actions[0]();
        compare(ModuleAlerts.calls, [data.call]);
        if (data.call === "doManualUpgrade") {
            compare(ModuleAlerts.argumentsOf(0), ["https://127.0.0.1/get"]);
        }
        compare(tray, [["New version", L[data.message], false]]);
    }

    function test_ratingPromptsAndAnswers() {
        ModuleAlerts.showVPNRatingAlert();
        ModuleAlerts.showVPNRatingSentAlert();
        compare(shown, ["rating"], "the sent confirmation shows nothing");
        alerts.doVPNRatingResult(true, "fast");
        alerts.doQuit();
        compare(ModuleAlerts.calls, ["doVPNRatingResult", "doQuitApplication"]);
        compare(ModuleAlerts.argumentsOf(0), [true, "fast"]);
    }

    function test_unwatchedDelegatesHearNothing() {
        alerts.unwatchForAlerts(delegate);
        alerts.unwatchForNotifications(delegate);
        ModuleAlerts.forceAutomaticUpgrade();
        compare(shown.length, 0);
        compare(tray.length, 0);
    }
}
