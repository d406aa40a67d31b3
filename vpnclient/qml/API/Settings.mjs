import { Connections, DelegateList } from "../Base/Delegates.mjs";

// The user's VPN kill switch choice.
export class Settings {
    constructor(module) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.watchers = new DelegateList();
        self.connections = new Connections();
        self.connections.connect(module.vpnKillSwitchChanged,
            () => self.watchers.broadcast("onVPNKillSwitchChanged"));
    }

    isVPNKillSwitchAvailable() { return this.module.isVPNKillSwitchAvailable; }
    isVPNKillSwitchEnabled() { return this.module.isVPNKillSwitchEnabled; }
    doEnableVPNKillSwitch() { this.module.doEnableVPNKillSwitch(); }
    doDisableVPNKillSwitch() { this.module.doDisableVPNKillSwitch(); }

    watchForVPNKillSwitch(delegate) { this.watchers.add(delegate); }
    unwatchForVPNKillSwitch(delegate) { this.watchers.remove(delegate); }

    release() { this.connections.disconnectAll(); }
}
