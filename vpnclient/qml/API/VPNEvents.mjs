import { Connections, DelegateList, invoke } from "../Base/Delegates.mjs";

// The list model of VPN events for the connection log.
export class VPNEvents {
    constructor(module) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.watchers = new DelegateList();
        self.connections = new Connections();
        self.connections.connect(module.vpnEventsChanged,
            () => self.watchers.broadcast("onVPNEventsChanged", module.vpnEvents));
    }

    watchForVPNEvents(delegate) {
        this.watchers.add(delegate);
        invoke(delegate, "onVPNEventsChanged", this.module.vpnEvents);
    }
    unwatchForVPNEvents(delegate) { this.watchers.remove(delegate); }

    release() { this.connections.disconnectAll(); }
}
