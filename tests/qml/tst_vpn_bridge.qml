import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/API/VPN.mjs" as VPNBridge
import "qrc:/qml/Localization.js" as Localization

TestCase {
    name: "VPNBridge"

    property var vpn: null

    function init() {
        ModuleVPN.isVPNConnected = false;
        ModuleVPN.isVPNAvailable = false;
        ModuleVPN.daemonRefusal = "";
        ModuleVPN.clearCalls();
        vpn = new VPNBridge.VPN(ModuleVPN, Localization.table());
    }

    function cleanup() {
        vpn.release();
    }

    // A delegate that records every handler call as "name(arguments)".
    function recorder() {
        const log = [];
        const handlers = ["onVPNAvailable", "onVPNConnecting", "onVPNConnected", "onVPNReconnecting", "onVPNDisconnecting",
            "onVPNDisconnected", "onVPNNotification", "onVPNError", "onVPNCustomError", "onForceLogout",
            "onVPNConnectedTimeChanged", "onVPNConnectedAddressChanged", "onDaemonRefusalChanged"];
        const delegate = { log: log };
        for (const name of handlers) {
            delegate[name] = function() { log.push(name + "(" + Array.from(arguments).join(",") + ")"); };
        }
        return delegate;
    }

    // A refusal usually comes before the first watcher: a watcher hears the current reason at once.
    function test_refusalIsReplayedAndFollowed() {
        ModuleVPN.daemonRefusal = "Refused";
        const delegate = recorder();
        vpn.watchForRefusal(delegate);
        compare(delegate.log, ["onDaemonRefusalChanged(Refused)"]);
        compare(vpn.daemonRefusal(), "Refused");
        ModuleVPN.daemonRefusal = "";
        ModuleVPN.daemonRefusal = "Refused again";
        compare(delegate.log, ["onDaemonRefusalChanged(Refused)", "onDaemonRefusalChanged()",
                               "onDaemonRefusalChanged(Refused again)"]);
        vpn.unwatchForRefusal(delegate);
        ModuleVPN.daemonRefusal = "";
        compare(delegate.log.length, 3);
    }

    function test_replayBeforeAnySignal() {
        const delegate = recorder();
        vpn.watchForStatuses(delegate);
        vpn.watchForEvents(delegate);
        compare(delegate.log, ["onVPNAvailable(false)", "onVPNNotification(true,Not running)"]);
    }

    function test_replayOfTheLastStatus_data() {
        return [
            { tag: "connecting", emit: () => ModuleVPN.vpnConnecting("Zurich"), expected: "onVPNConnecting(Zurich)" },
            { tag: "connected", emit: () => ModuleVPN.vpnConnected("Zurich"), expected: "onVPNConnected(Zurich)" },
            { tag: "reconnecting", emit: () => ModuleVPN.vpnReconnecting("Zurich"),
              expected: "onVPNReconnecting(Zurich)" },
            { tag: "disconnecting", emit: () => ModuleVPN.vpnDisconnecting("Zurich"), expected: "onVPNDisconnecting(Zurich)" },
            { tag: "disconnected", emit: () => ModuleVPN.vpnDisconnected(), expected: "onVPNDisconnected()" },
            { tag: "available", emit: () => { ModuleVPN.isVPNAvailable = true; }, expected: "onVPNAvailable(true)" },
        ];
    }

    function test_replayOfTheLastStatus(data) {
        const early = recorder();
        vpn.watchForStatuses(early);
        ModuleVPN.vpnConnected("Earlier");
        data.emit();
        compare(early.log[early.log.length - 1], data.expected, "watchers hear the change");

        const late = recorder();
        vpn.watchForStatuses(late);
        compare(late.log, [data.expected], "a new watcher gets only the last status");
    }

    function test_availabilityWhileConnectedKeepsTheConnectedReplay() {
        ModuleVPN.isVPNConnected = true;
        ModuleVPN.vpnConnected("Zurich");
        ModuleVPN.isVPNAvailable = true;
        const late = recorder();
        vpn.watchForStatuses(late);
        compare(late.log, ["onVPNConnected(Zurich)"]);
    }

    function test_replayOfTheLastNotificationOnly() {
        ModuleVPN.vpnNotification(true, "Connecting to Zurich");
        ModuleVPN.vpnError("Daemon is not running");
        ModuleVPN.vpnCustomError("Title", "Message", ["OK"], ["close"]);
        ModuleVPN.forceLogout();
        ModuleVPN.vpnNotification(false, "Connected to Zurich");
        const late = recorder();
        vpn.watchForEvents(late);
        compare(late.log, ["onVPNNotification(false,Connected to Zurich)"],
            "errors, custom errors and forced logouts are not replayed");
    }

    function test_eventsReachWatchers() {
        const delegate = recorder();
        vpn.watchForEvents(delegate);
        ModuleVPN.vpnError("Daemon is not running");
        ModuleVPN.vpnCustomError("Title", "Message", ["OK", "Site"], ["close", "https://127.0.0.1/"]);
        ModuleVPN.forceLogout();
        compare(delegate.log.slice(1), ["onVPNError(Daemon is not running)",
            "onVPNCustomError(Title,Message,OK,Site,close,https://127.0.0.1/)", "onForceLogout()"]);
        vpn.unwatchForEvents(delegate);
        ModuleVPN.vpnError("again");
        compare(delegate.log.length, 4);
    }

    function test_connectedTimeAndAddressReplayTheCurrentValue() {
        ModuleVPN.connectedTime = "00:10";
        ModuleVPN.connectedAddress = "127.0.0.2";
        const delegate = recorder();
        vpn.watchForConnectedTime(delegate);
        vpn.watchForConnectedAddress(delegate);
        compare(delegate.log, ["onVPNConnectedTimeChanged(00:10)", "onVPNConnectedAddressChanged(127.0.0.2)"]);
        ModuleVPN.connectedTime = "00:11";
        compare(delegate.log[2], "onVPNConnectedTimeChanged(00:11)");
        vpn.unwatchForConnectedTime(delegate);
        vpn.unwatchForConnectedAddress(delegate);
        ModuleVPN.connectedAddress = "127.0.0.3";
        compare(delegate.log.length, 3);
    }

    function test_connectAndDisconnectReachTheModule() {
        vpn.doConnect();
        vpn.doDisconnect();
        compare(ModuleVPN.calls, ["connectToVPN", "disconnectFromVPN"]);
        ModuleVPN.isVPNConnected = true;
        verify(vpn.isConnected());
    }
}
