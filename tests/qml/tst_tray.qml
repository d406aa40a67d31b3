import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/Tray/Presenter.mjs" as Tray
import "qrc:/qml/Titlebar/Presenter.mjs" as Titlebar
import "qrc:/qml/Localization.js" as Localization

TestCase {
    name: "TrayAndTitlebar"

    Harness { id: harness }

    property var presenter: null
    property var view: null

    function init() {
        ModuleVPN.isVPNConnected = false;
        harness.create();
        presenter = new Tray.TrayPresenter(Localization.table());
        view = harness.view();
        view.messages = [];
        view.showTrayMessage = function(title, text, critical) { this.messages.push([title, text, critical]); };
        presenter.activate(view, harness.root());
    }

    function cleanup() {
        if (presenter.view) {
            presenter.deactivate();
        }
        harness.release();
    }

    function test_initialState() {
        compare(presenter.state.vpnAvailable, false, "account watching does not replay");
        compare(presenter.state.showConnectAction, true);
        compare(presenter.state.showDisconnectAction, false);
        compare(presenter.connected, false);
        compare(presenter.state.statusMessage, "Not running");
    }

    function test_statusesAndMessages_data() {
        const idle = ["VPN Status", "Not running", false];
        return [
            { tag: "connect cycle", emits: [() => ModuleVPN.vpnConnecting("Bern"), () => ModuleVPN.vpnConnected("Bern"),
                                            () => ModuleVPN.vpnDisconnecting("Bern"), () => ModuleVPN.vpnDisconnected()],
              messages: [["VPN Status", "Connected to Bern", false], idle], disconnect: false },
            { tag: "disconnected while idle says nothing", emits: [() => ModuleVPN.vpnDisconnected()],
              messages: [], disconnect: false },
            { tag: "connecting", emits: [() => ModuleVPN.vpnConnecting("Bern")], messages: [], disconnect: true },
            // Said when the restore starts and when the tunnel is back; the icon stays green.
            { tag: "restore", emits: [() => ModuleVPN.vpnConnected("Bern"), () => ModuleVPN.vpnReconnecting("Bern"),
                                      () => ModuleVPN.vpnConnected("Bern")],
              messages: [["VPN Status", "Connected to Bern", false], ["VPN Status", "Reconnecting to Bern", false],
                         ["VPN Status", "Connected to Bern", false]], disconnect: true },
            { tag: "dropped during restore",
              emits: [() => ModuleVPN.vpnConnected("Bern"), () => ModuleVPN.vpnReconnecting("Bern"),
                      () => ModuleVPN.vpnDisconnected()],
              messages: [["VPN Status", "Connected to Bern", false], ["VPN Status", "Reconnecting to Bern", false], idle],
              disconnect: false },
            { tag: "errors are critical", emits: [() => ModuleVPN.vpnError("Daemon is not running"),
                                                  () => ModuleVPN.vpnCustomError("Refused", "Plan ended", [], [])],
              messages: [["Error", "Daemon is not running", true], ["Refused", "Plan ended", true]], disconnect: false },
            { tag: "tray notifications", emits: [() => ModuleAlerts.automaticUpdateAvailable()],
              messages: [["New version", Localization.table()["upgrade_alert.automatic_message"], false]],
              disconnect: false },
        ];
    }

    function test_statusesAndMessages(data) {
        for (const emit of data.emits) {
            emit();
        }
        compare(view.messages, data.messages);
        compare(presenter.state.showDisconnectAction, data.disconnect);
        compare(presenter.state.showConnectAction, !data.disconnect);
    }

    function test_menuAndAccount() {
        ModuleAccount.isRegistered = true;
        ModuleAccount.accountChanged();
        compare(presenter.state.vpnAvailable, true);
        ModuleConfigurations.selected = { uid: "b", name: "Bern" };
        compare(presenter.state.configuration.name, "Bern");
        ModuleVPN.vpnNotification(true, "Connecting to Bern");
        compare(presenter.state.statusMessage, "Connecting to Bern");
        ModuleVPN.vpnNotification(true, "Reconnecting to Bern");
        compare(presenter.state.statusMessage, "Reconnecting to Bern");
        presenter.connect();
        presenter.disconnect();
        presenter.quit();
        compare(ModuleVPN.calls, ["connectToVPN", "disconnectFromVPN"]);
        compare(ModuleAlerts.calls, ["doQuitApplication"]);
        ModuleAccount.isRegistered = false;
        ModuleConfigurations.selected = undefined;
    }

    function test_deactivationUnwatchesAllFive() {
        presenter.deactivate();
        ModuleVPN.vpnConnected("Bern");
        ModuleVPN.vpnError("late");
        ModuleAlerts.forceAutomaticUpgrade();
        ModuleAccount.accountChanged();
        ModuleConfigurations.selected = { uid: "b", name: "Bern" };
        compare(view.messages, []);
        compare(presenter.state.configuration, null);
        ModuleConfigurations.selected = undefined;
    }

    function test_titlebar_data() {
        return [
            { tag: "linux", platform: "linux", own: true },
            { tag: "macOS", platform: "osx", own: false },
        ];
    }

    function test_titlebar(data) {
        const titlebar = new Titlebar.TitlebarPresenter(data.platform);
        titlebar.activate(harness.view(), harness.root());
        compare(titlebar.state.draggingEnabled, data.own);
        compare(titlebar.state.showMinimizeButton, data.own);
        compare(titlebar.state.showCloseButton, data.own);
        compare(titlebar.state.showMenuButton, true);
        titlebar.menuClicked();
        compare(harness.log, ["accountClicked()"]);
        titlebar.deactivate();
    }
}
