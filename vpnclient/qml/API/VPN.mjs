import { Connections, DelegateList, invoke } from "../Base/Delegates.mjs";

// Connection state and connect/disconnect. Status and notification watchers get the last status
// and the last notification at once, so a screen opened after a change still shows it.
export class VPN {
    constructor(module, localization) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.statusWatchers = new DelegateList();
        self.eventWatchers = new DelegateList();
        self.timeWatchers = new DelegateList();
        self.addressWatchers = new DelegateList();
        self.refusalWatchers = new DelegateList();
        self.replayStatus = delegate => invoke(delegate, "onVPNAvailable", false);
        const idle = localization["status.idle"];
        self.replayNotification = delegate => invoke(delegate, "onVPNNotification", true, idle);

        self.connections = new Connections();
        const link = (signal, handler) => self.connections.connect(signal, handler);
        link(module.isVPNAvailableChanged, () => {
            const available = module.isVPNAvailable;
            // Availability can change while a connection is up (a new server list, say); a late
            // watcher must still learn that the VPN is connected, not that it merely is available.
            if (!module.isVPNConnected) {
                self.replayStatus = delegate => invoke(delegate, "onVPNAvailable", available);
            }
            self.statusWatchers.broadcast("onVPNAvailable", available);
        });
        link(module.vpnConnecting, name => self.status("onVPNConnecting", name));
        link(module.vpnConnected, name => self.status("onVPNConnected", name));
        link(module.vpnReconnecting, name => self.status("onVPNReconnecting", name));
        link(module.vpnDisconnecting, name => self.status("onVPNDisconnecting", name));
        link(module.vpnDisconnected, () => self.status("onVPNDisconnected"));
        link(module.vpnNotification, (important, text) => {
            self.replayNotification = delegate => invoke(delegate, "onVPNNotification", important, text);
            self.eventWatchers.broadcast("onVPNNotification", important, text);
        });
        link(module.vpnError, error => self.eventWatchers.broadcast("onVPNError", error));
        link(module.vpnCustomError, (title, message, buttons, actions) =>
            self.eventWatchers.broadcast("onVPNCustomError", title, message, buttons, actions));
        link(module.forceLogout, () => self.eventWatchers.broadcast("onForceLogout"));
        link(module.connectedTimeChanged,
            () => self.timeWatchers.broadcast("onVPNConnectedTimeChanged", module.connectedTime));
        link(module.connectedAddressChanged,
            () => self.addressWatchers.broadcast("onVPNConnectedAddressChanged", module.connectedAddress));
        link(module.daemonRefusalChanged,
            () => self.refusalWatchers.broadcast("onDaemonRefusalChanged", module.daemonRefusal));
    }

    status(method, ...args) {
        this.replayStatus = delegate => invoke(delegate, method, ...args);
        this.statusWatchers.broadcast(method, ...args);
    }

    isConnected() { return this.module.isVPNConnected; }
    isAvailable() { return this.module.isVPNAvailable; }
    doConnect() { this.module.connectToVPN(); }
    doDisconnect() { this.module.disconnectFromVPN(); }

    watchForStatuses(delegate) {
        this.statusWatchers.add(delegate);
        this.replayStatus(delegate);
    }
    unwatchForStatuses(delegate) { this.statusWatchers.remove(delegate); }

    watchForEvents(delegate) {
        this.eventWatchers.add(delegate);
        this.replayNotification(delegate);
    }
    unwatchForEvents(delegate) { this.eventWatchers.remove(delegate); }

    isConnectedTimeEnabled() { return this.module.isConnectedTimeEnabled; }
    connectedTime() { return this.module.connectedTime; }
    watchForConnectedTime(delegate) {
        this.timeWatchers.add(delegate);
        invoke(delegate, "onVPNConnectedTimeChanged", this.module.connectedTime);
    }
    unwatchForConnectedTime(delegate) { this.timeWatchers.remove(delegate); }

    isConnectedAddressEnabled() { return this.module.isConnectedAddressEnabled; }
    connectedAddress() { return this.module.connectedAddress; }
    watchForConnectedAddress(delegate) {
        this.addressWatchers.add(delegate);
        invoke(delegate, "onVPNConnectedAddressChanged", this.module.connectedAddress);
    }
    unwatchForConnectedAddress(delegate) { this.addressWatchers.remove(delegate); }

    // Why the local service refuses this user (empty while it does not); a watcher learns the
    // current reason at once, since a refusal usually comes before any screen is watching.
    daemonRefusal() { return this.module.daemonRefusal; }
    watchForRefusal(delegate) {
        this.refusalWatchers.add(delegate);
        invoke(delegate, "onDaemonRefusalChanged", this.module.daemonRefusal);
    }
    unwatchForRefusal(delegate) { this.refusalWatchers.remove(delegate); }

    release() { this.connections.disconnectAll(); }
}
