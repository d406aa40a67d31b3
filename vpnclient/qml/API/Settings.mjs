import { Connections, DelegateList } from "../Base/Delegates.mjs";

// The user's VPN kill switch choice and whether the local network stays reachable beside the tunnel.
export class Settings {
    constructor(module) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.watchers = new DelegateList();
        self.connections = new Connections();
        self.connections.connect(module.vpnKillSwitchChanged,
            () => self.watchers.broadcast("onVPNKillSwitchChanged"));
        self.localNetworkWatchers = new DelegateList();
        self.connections.connect(module.localNetworkAccessChanged,
            () => self.localNetworkWatchers.broadcast("onLocalNetworkAccessChanged"));
    }

    isVPNKillSwitchAvailable() { return this.module.isVPNKillSwitchAvailable; }
    isVPNKillSwitchEnabled() { return this.module.isVPNKillSwitchEnabled; }
    doEnableVPNKillSwitch() { this.module.doEnableVPNKillSwitch(); }
    doDisableVPNKillSwitch() { this.module.doDisableVPNKillSwitch(); }

    watchForVPNKillSwitch(delegate) { this.watchers.add(delegate); }
    unwatchForVPNKillSwitch(delegate) { this.watchers.remove(delegate); }

    isLocalNetworkAccessEnabled() { return this.module.isLocalNetworkAccessEnabled; }
    doEnableLocalNetworkAccess() { this.module.doEnableLocalNetworkAccess(); }
    doDisableLocalNetworkAccess() { this.module.doDisableLocalNetworkAccess(); }

    watchForLocalNetworkAccess(delegate) { this.localNetworkWatchers.add(delegate); }
    unwatchForLocalNetworkAccess(delegate) { this.localNetworkWatchers.remove(delegate); }

    release() { this.connections.disconnectAll(); }
}
