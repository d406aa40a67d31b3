import { Connections, DelegateList } from "../Base/Delegates.mjs";

// The plan's time and data limits.
export class VPNStatistics {
    constructor(module) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.watchers = new DelegateList();
        self.connections = new Connections();
        const changed = () => self.watchers.broadcast("onVPNStatisticsChanged");
        self.connections.connect(module.timeLimitChanged, changed);
        self.connections.connect(module.dataLimitChanged, changed);
    }

    isTimeLimitEnabled() { return this.module.isTimeLimitEnabled; }
    timeLimit() { return this.module.timeLimit; }
    isDataLimitEnabled() { return this.module.isDataLimitEnabled; }
    dataLimit() { return this.module.dataLimit; }

    watchForChanges(delegate) { this.watchers.add(delegate); }
    unwatchForChanges(delegate) { this.watchers.remove(delegate); }

    release() { this.connections.disconnectAll(); }
}
