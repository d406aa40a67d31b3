import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/Application" as Application
import "qrc:/qml/Widgets/Theme.js" as Theme

// The shell in a real window: navigation, the error bar, the alert dialog and every screen view.
Item {
    id: host
    width: 360
    height: 640

TestCase {
    id: test
    name: "Shell"
    when: windowShown

    property var shell: null

    Component {
        id: shellComponent
        Application.Shell {
            width: 360
            height: 640
            natives: ({
                ModuleFeatures: ModuleFeatures, ModuleProvider: ModuleProvider, ModuleAccount: ModuleAccount,
                ModuleVPN: ModuleVPN, ModuleConfigurations: ModuleConfigurations,
                ModuleVPNStatistics: ModuleVPNStatistics, ModuleSettings: ModuleSettings,
                ModuleVPNEvents: ModuleVPNEvents, ModuleBanner: ModuleBanner,
                ModuleNotifications: ModuleNotifications, ModuleAlerts: ModuleAlerts,
                ModulePlatformLinks: ModulePlatformLinks, ModuleExclusions: ModuleExclusions,
            })
        }
    }

    function init() {
        ModuleProvider.isRegistered = true;
        ModuleProvider.isEnabled = true;
        ModuleAccount.isRegistered = true;
        ModuleConfigurations.selected = undefined;
        shell = shellComponent.createObject(host);
        shell.activate();
    }

    function cleanup() {
        shell.deactivate();
        shell.destroy();
        wait(0);
    }

    function test_splashGoesHomeAfterASecond() {
        compare(shell.currentName, "Splash");
        verify(Qt.colorEqual(shell.backgroundColor, "#3DA1F9"));
        tryCompare(shell, "currentName", "Home", 3000);
        compare(ModuleProvider.calls, [], "a registered installation with an account sends nothing");
    }

    function test_actionButtonNeedsAConfiguration() {
        tryCompare(shell, "currentName", "Home", 3000);
        const button = findChild(shell.current, "actionButton");
        compare(button.visible, false);
        ModuleConfigurations.selected = { uid: "z", name: "Zurich", country: "CH", is_paid: false, tags_count: 0,
            tag_0: {}, tag_1: {}, tag_2: {}, tag_3: {}, tag_4: {} };
        compare(button.visible, true);
        tryCompare(shell.current, "x", 0);
        wait(350);
        mouseClick(button);
        compare(ModuleVPN.calls, ["connectToVPN"]);
        ModuleVPN.clearCalls();
    }

    function test_everyScreenLoads_data() {
        return ["Startup", "Login", "Register", "Recover", "Home", "Configurations", "Account", "Logs", "About",
                "Exclusions"]
            .map(name => ({ tag: name, name: name }));
    }

    function test_everyScreenLoads(data) {
        shell.showScreen(data.name, "right");
        compare(shell.currentName, data.name);
        compare(shell.current.presenter.name, data.name);
        verify(shell.current.presenter.view === shell.current, "the screen's presenter is active");
        tryCompare(shell.current, "x", 0);
        const family = ["Account", "Logs", "About", "Exclusions"].indexOf(data.name) >= 0;
        compare(shell.current.z, family ? 1 : 0);
        wait(350);
        compare(shell.children.length > 0, true);
    }

    function type(text) {
        for (const character of text) {
            keyClick(character);
        }
    }

    // The forms work from the keyboard alone: Tab moves through the fields, Enter submits.
    function test_keyboardForms_data() {
        return [
            { tag: "login", screen: "Login", keys: ["user@example.org", Qt.Key_Tab, "secret", Qt.Key_Return],
              call: "doLogin", args: ["", "user@example.org", "", "secret"] },
            { tag: "register", screen: "Register",
              keys: ["new@example.org", Qt.Key_Tab, "secret", Qt.Key_Tab, "FRIEND", Qt.Key_Enter],
              call: "doRegister", args: ["", "new@example.org", "secret", "FRIEND"] },
            { tag: "recover", screen: "Recover", keys: ["user@example.org", Qt.Key_Return],
              call: "doRecoveryPassword", args: ["user@example.org"] },
        ];
    }

    function test_keyboardForms(data) {
        ModuleAccount.isRegistered = false;
        ModuleAccount.clearCalls();
        shell.showScreen(data.screen, "right");
        tryCompare(shell.current, "x", 0);
        for (const key of data.keys) {
            if (typeof key === "string") {
                type(key);
            } else {
                keyClick(key);
            }
        }
        compare(ModuleAccount.calls, [data.call]);
        compare(ModuleAccount.argumentsOf(0), data.args);
        compare(shell.current.presenter.state.loading, true);
        ModuleAccount.loginOrRegistrationFailed("stop");
        ModuleAccount.passwordRecoveryFailed("stop");
    }

    function test_accountFamilyNavigation() {
        shell.presenter.showHomeScreen();
        wait(350);
        shell.presenter.accountClicked();
        compare(shell.currentName, "Account");
        verify(Qt.colorEqual(shell.backgroundColor, "#3DA1F9"), "the account family keeps the window colour");
        wait(350);
        shell.presenter.accountClicked();
        compare(shell.currentName, "Home", "the account button closes Account");
        wait(350);
        shell.presenter.showAccountScreen();
        shell.current.presenter.showLogs();
        compare(shell.currentName, "Logs");
        wait(350);
        shell.current.presenter.back();
        compare(shell.currentName, "Account");
    }

    // The texts of the visible items under `item`, in tree order.
    function visibleTexts(item) {
        const texts = [];
        if (!item.visible) {
            return texts;
        }
        if (typeof item.text === "string" && item.text !== "") {
            texts.push(item.text);
        }
        for (let i = 0; i < item.children.length; ++i) {
            texts.push(...visibleTexts(item.children[i]));
        }
        return texts;
    }

    function test_accountOffersToRenewASubscription() {
        ModuleAccount.hasSubscription = true;
        shell.presenter.showAccountScreen();
        tryCompare(shell.current, "x", 0);
        const texts = visibleTexts(shell.current);
        verify(texts.indexOf("RENEW SUBSCRIPTION") >= 0, texts.join(" | "));
        ModuleAccount.hasSubscription = false;
    }

    // The local network's switch on the Account screen, in both writing directions: the label and the
    // switch side by side without overlapping, the switch at the row's end, a click asking the
    // module and the module's answer shown.
    function test_localNetworkAccessSwitch_data() {
        return [{ tag: "left to right", mirrored: false }, { tag: "right to left", mirrored: true }];
    }

    function test_localNetworkAccessSwitch(data) {
        shell.LayoutMirroring.enabled = data.mirrored;
        ModuleSettings.isLocalNetworkAccessEnabled = false;
        shell.presenter.showAccountScreen();
        tryCompare(shell.current, "x", 0);
        const row = findChild(shell.current, "localNetworkAccessSwitch");
        verify(row !== null);
        verify(row.visible);
        compare(row.text, "Allow local network access");
        let label = null;
        let control = null;
        for (let i = 0; i < row.children.length; ++i) {
            const child = row.children[i];
            if (child.text === row.text && child.checked === undefined) {
                label = child;
            } else if (child.checked !== undefined) {
                control = child;
            }
        }
        verify(label !== null && control !== null);
        if (data.mirrored) {
            verify(control.x + control.width <= label.x, "switch before the label");
            verify(control.x < row.width / 2, "switch at the row's start");
        } else {
            verify(label.x + label.width <= control.x, "label before the switch");
            verify(control.x > row.width / 2, "switch at the row's end");
        }
        verify(label.width > 0);

        compare(control.checked, false);
        mouseClick(control);
        compare(ModuleSettings.calls, ["doEnableLocalNetworkAccess"]);
        compare(control.checked, false, "the stored setting answers, not the click");
        ModuleSettings.isLocalNetworkAccessEnabled = true;
        ModuleSettings.localNetworkAccessChanged();
        compare(control.checked, true);
        ModuleSettings.isLocalNetworkAccessEnabled = false;
        ModuleSettings.clearCalls();
    }

    ListModel {
        id: events
        ListElement { uid: "1"; time: "10:00:00"; title: "Connecting to Zurich"; is_error: false; is_important: false }
        ListElement { uid: "2"; time: "10:00:02"; title: "Connected to Zurich"; is_error: false; is_important: true }
        ListElement { uid: "3"; time: "10:30:00"; title: "Connection lost"; is_error: true; is_important: false }
    }

    // The applications outside the tunnel, reached from the Account screen, in both writing
    // directions: each row's texts and its button side by side without overlapping, the button at the
    // row's end; the button asks the module with the row's process.
    function test_exclusionsScreen_data() {
        return [{ tag: "left to right", mirrored: false }, { tag: "right to left", mirrored: true }];
    }

    function test_exclusionsScreen(data) {
        shell.LayoutMirroring.enabled = data.mirrored;
        shell.presenter.showAccountScreen();
        tryCompare(shell.current, "x", 0);
        const entry = findChild(shell.current, "exclusionsButton");
        verify(entry !== null && entry.visible);
        compare(entry.text, "Applications outside the tunnel");
        ModuleExclusions.processes = [
            { pid: 4100, name: "firefox", command: "/usr/lib/firefox/firefox --new-window --profile /home/user/.mozilla/banking" },
            { pid: 4107, name: "Web Content", command: "" },
        ];
        mouseClick(entry);
        compare(shell.currentName, "Exclusions");
        compare(ModuleExclusions.calls, ["doRefresh"], "asked for the list when shown");
        ModuleExclusions.processesChanged();
        tryCompare(shell.current, "x", 0);
        wait(350);

        const list = findChild(shell.current, "processesList");
        compare(list.count, 2);
        verify(!findChild(shell.current, "emptyState").visible);
        list.currentIndex = 0;
        const row = list.currentItem;
        compare(findChild(row, "nameText").text, "firefox");
        compare(findChild(row, "pidText").text, "Process 4100");
        const command = findChild(row, "commandText");
        verify(command.visible);
        verify(command.truncated, "a long command line is elided, not wrapped over the button");
        const button = findChild(row, "endButton");
        compare(button.text, "End exclusion");
        for (const name of ["nameText", "pidText", "commandText"]) {
            const text = findChild(row, name);
            const textBox = text.mapToItem(row, 0, 0, text.width, text.height);
            const buttonBox = button.mapToItem(row, 0, 0, button.width, button.height);
            if (data.mirrored) {
                verify(buttonBox.x + buttonBox.width <= textBox.x, name + " after the button");
            } else {
                verify(textBox.x + textBox.width <= buttonBox.x, name + " before the button");
            }
            verify(textBox.x >= 0 && textBox.x + textBox.width <= row.width, name + " inside the row");
        }
        verify(data.mirrored ? button.x < row.width / 2 : button.x > row.width / 2, "button at the row's end");
        list.currentIndex = 1;
        verify(!findChild(list.currentItem, "commandText").visible, "no empty command line");

        ModuleExclusions.clearCalls();
        mouseClick(button);
        compare(ModuleExclusions.calls, ["doEndExclusion"]);
        compare(ModuleExclusions.argumentsOf(0), [4100]);

        shell.current.presenter.back();
        compare(shell.currentName, "Account");
        ModuleExclusions.processes = [];
        ModuleExclusions.clearCalls();
    }

    function test_exclusionsEmptyState_data() {
        return [{ tag: "left to right", mirrored: false }, { tag: "right to left", mirrored: true }];
    }

    function test_exclusionsEmptyState(data) {
        shell.LayoutMirroring.enabled = data.mirrored;
        ModuleExclusions.processes = [];
        shell.presenter.showExclusionsScreen();
        tryCompare(shell.current, "x", 0);
        const empty = findChild(shell.current, "emptyState");
        verify(!empty.visible, "not before the daemon answered");
        ModuleExclusions.processesChanged();
        verify(empty.visible);
        compare(findChild(shell.current, "processesList").count, 0);
        const text = findChild(empty, "emptyText");
        const hint = findChild(empty, "hintText");
        const command = findChild(empty, "hintCommand");
        compare(text.text, "No applications run outside the tunnel");
        compare(hint.text + " " + command.text, "Start one with: lumenharbor --exclude COMMAND");
        compare(command.lineCount, 1, "the command is never broken");
        verify(!command.truncated);
        for (const item of [text, hint, command]) {
            const box = item.mapToItem(shell.current, 0, 0, item.width, item.height);
            verify(box.x >= Theme.spacingL && box.x + box.width <= shell.current.width - Theme.spacingL);
            verify(item.contentWidth <= item.width);
        }
        compare(text.effectiveHorizontalAlignment, data.mirrored ? Text.AlignRight : Text.AlignLeft);
        const hintBox = hint.mapToItem(shell.current, 0, 0, hint.width, hint.height);
        const commandBox = command.mapToItem(shell.current, 0, 0, command.width, command.height);
        if (commandBox.y === hintBox.y) {
            verify(data.mirrored ? commandBox.x + commandBox.width <= hintBox.x : hintBox.x + hintBox.width <= commandBox.x,
                   "the command follows the label in the writing direction");
        }
        verify(data.mirrored ? hintBox.x + hintBox.width > shell.current.width / 2 : hintBox.x < shell.current.width / 2,
               "the label starts at the start side");
        ModuleExclusions.clearCalls();
    }

    // Kept fresh while shown: checked by its interval and by firing it.
    function test_exclusionsRefreshTimer() {
        shell.presenter.showExclusionsScreen();
        const timer = findChild(shell.current, "refreshTimer");
        compare(timer.interval, 3000);
        verify(timer.running);
        verify(timer.repeat);
        ModuleExclusions.clearCalls();
        timer.triggered();
        timer.triggered();
        compare(ModuleExclusions.calls, ["doRefresh", "doRefresh"]);
        ModuleExclusions.clearCalls();
    }

    function test_exclusionsErrorInTheErrorBar() {
        shell.presenter.showExclusionsScreen();
        ModuleExclusions.exclusionError("The Lumenharbor daemon is not running");
        compare(findChild(shell, "errorBar").text, "The Lumenharbor daemon is not running");
        ModuleExclusions.clearCalls();
    }

    function test_logsShowTheEvents() {
        ModuleVPNEvents.vpnEvents = events;
        shell.showScreen("Logs", "left");
        const list = findChild(shell.current, "eventsList");
        compare(list.count, 3);
        const markers = [0, 1, 2].map(index => findChild(list.itemAtIndex(index), "marker").visible);
        compare(markers, [false, true, true], "errors and important events carry a marker");
    }

    // WCAG 2 contrast ratio of a colour against white.
    function contrastOnWhite(colour) {
        const channel = c => c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
        const luminance = 0.2126 * channel(colour.r) + 0.7152 * channel(colour.g) + 0.0722 * channel(colour.b);
        return 1.05 / (luminance + 0.05);
    }

    function test_logTextsAreReadableOnWhite() {
        ModuleVPNEvents.vpnEvents = events;
        shell.showScreen("Logs", "left");
        const list = findChild(shell.current, "eventsList");
        compare(list.count, 3);
        for (let index = 0; index < 3; ++index) {
            const row = list.itemAtIndex(index);
            for (const name of ["timeText", "titleText"]) {
                const ratio = contrastOnWhite(findChild(row, name).color);
                verify(ratio >= 4.5, "row " + index + " " + name + " reaches 4.5:1 (" + ratio.toFixed(2) + ")");
            }
        }
        // The markers keep the brand's bright tones, and each text keeps its marker's hue.
        const important = list.itemAtIndex(1);
        const error = list.itemAtIndex(2);
        compare(String(findChild(important, "marker").color), "#27c9a5");
        compare(String(findChild(error, "marker").color), "#ef383e");
        fuzzyCompare(findChild(important, "timeText").color.hslHue, findChild(important, "marker").color.hslHue, 0.01);
        fuzzyCompare(findChild(error, "titleText").color.hslHue, findChild(error, "marker").color.hslHue, 0.01);
        compare(findChild(list.itemAtIndex(0), "timeText").color.hslSaturation, 0, "plain times stay grey");
    }

    function test_configurationsCentreTheSelection() {
        const list = [];
        for (let index = 0; index < 30; ++index) {
            list.push({ uid: "c" + index, name: "Server " + index, country: "CH", is_paid: false, tags_count: 0 });
        }
        ModuleConfigurations.configurations = list;
        ModuleConfigurations.selected = list[24];
        shell.showScreen("Configurations", "right");
        const view = findChild(shell.current, "configurationsList");
        tryCompare(view, "currentIndex", 24);
        const item = view.itemAtIndex(24);
        verify(item !== null);
        const middle = item.y + item.height / 2 - view.contentY;
        verify(Math.abs(middle - view.height / 2) < item.height, "the selected entry is in the middle");
        tryCompare(shell.current, "x", 0);
        wait(350);
        mouseClick(item);
        compare(ModuleConfigurations.calls, ["doSelect"]);
        compare(ModuleConfigurations.argumentsOf(0), ["c24"]);
        ModuleConfigurations.clearCalls();
        ModuleConfigurations.configurations = [];
    }

    function test_errorBar() {
        const bar = findChild(shell, "errorBar");
        const timer = findChild(bar, "hideTimer");
        compare(timer.interval, 3000);
        shell.showError("Network is unreachable");
        compare(bar.text, "Network is unreachable");
        verify(timer.running);
        tryCompare(bar, "y", shell.height - bar.height);
        shell.showError("Another error");
        compare(bar.text, "Another error");
        verify(timer.running);
        mouseClick(bar, 10, 10);
        compare(bar.shown, false);
        verify(!timer.running);
    }

    // A refusal by the local service while the splash shows: the dialog says why, in the window.
    function test_refusalIsShownOnTheSplash() {
        const reason = "The local service serves only members of the group \"nogroup\". Ask an administrator "
            + "to add you to it, then log out and log in again.";
        const dialog = findChild(shell, "alertDialog");
        compare(shell.currentName, "Splash");
        ModuleVPN.daemonRefusal = reason;
        tryCompare(dialog, "opacity", 1);
        compare(shell.currentName, "Splash");
        compare(dialog.shown.title, "No access to the VPN service");
        compare(dialog.shown.message, reason);
        // It stays while the splash gives way to Home, until the user closes it.
        tryCompare(shell, "currentName", "Home", 3000);
        compare(shell.viewState.alert.message, reason);
        shell.presenter.hideAlert(0);
        tryCompare(dialog, "visible", false);
        ModuleVPN.daemonRefusal = "";
    }

    function test_alertDialogAndOutsideClicks() {
        const dialog = findChild(shell, "alertDialog");
        shell.presenter.showAlert("Forced", "Upgrade now", ["UPGRADE"], [() => {}], true, null);
        tryCompare(dialog, "opacity", 1);
        mouseClick(dialog, 5, 5);
        compare(shell.viewState.alert.title, "Forced", "a modal alert stays");
        shell.presenter.hideAlert(0);
        shell.presenter.showAlert("Note", "Something", ["OK"], ["close"], false, "close");
        mouseClick(dialog, 5, 5);
        compare(shell.viewState.alert, null);
        tryCompare(dialog, "visible", false);
    }

    // The rating overlay and the alert buttons are made when first asked for, not with the first screen.
    function test_overlaysAreMadeWhenFirstNeeded() {
        const dialog = findChild(shell, "alertDialog");
        compare(findChild(shell, "rating"), null);
        compare(findChild(dialog, "alertButtons"), null);

        const answered = [];
        shell.presenter.showAlert("Update", "A new version", ["LATER", "UPDATE"],
            [() => answered.push("later"), () => answered.push("update")], false, "close");
        const buttons = findChild(dialog, "alertButtons");
        verify(buttons !== null);
        tryCompare(dialog, "opacity", 1);
        const shown = Array.from(buttons.children).filter(child => child.visible && child.text !== undefined);
        compare(shown.map(button => button.text), ["LATER", "UPDATE"]);
        verify(shown[0].activeFocus, "the first button has the focus");
        mouseClick(shown[1]);
        compare(answered, ["update"]);
        compare(shell.viewState.alert, null);

        ModuleAlerts.showVPNRatingAlert();
        const rating = findChild(shell, "rating");
        verify(rating !== null);
        verify(rating.visible);
        verify(rating.presenter.view === rating, "the overlay's presenter is active");
        rating.presenter.close();
        compare(rating.visible, false);
    }

    function test_ratingOverlayResetsWhenShown() {
        ModuleAlerts.showVPNRatingAlert();
        compare(shell.viewState.showVPNRating, true);
        const rating = findChild(shell, "rating");
        verify(rating.visible);
        rating.presenter.thumbsUp();
        rating.presenter.close();
        compare(shell.viewState.showVPNRating, false);
        ModuleAlerts.showVPNRatingAlert();
        compare(rating.presenter.state.thumbsUpSelected, false);
        rating.presenter.close();
    }

    function test_trayIsRecreated() {
        shell.recreateTray();
        const first = shell.tray;
        verify(first.presenter.view === first);
        shell.recreateTray();
        verify(shell.tray !== first);
        verify(shell.tray.presenter.view === shell.tray);
        compare(String(shell.tray.icon.source), "qrc:/icons/ico-status-linux-red.png");
    }
}
}
