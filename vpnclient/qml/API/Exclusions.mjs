import { Connections, DelegateList } from "../Base/Delegates.mjs";

// The user's applications that run outside the tunnel, as the daemon lists them.
export class Exclusions {
    constructor(module) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.watchers = new DelegateList();
        self.connections = new Connections();
        self.connections.connect(module.processesChanged,
            () => self.watchers.broadcast("onExcludedProcessesChanged"));
        self.connections.connect(module.exclusionError,
            (text) => self.watchers.broadcast("onExclusionError", text));
    }

    // Each as { pid, name, command }.
    processes() {
        return Array.from(this.module.processes || [], process => ({
            pid: process.pid, name: process.name, command: process.command,
        }));
    }

    doRefresh() { this.module.doRefresh(); }
    doEndExclusion(pid) { this.module.doEndExclusion(pid); }

    watchForExclusions(delegate) { this.watchers.add(delegate); }
    unwatchForExclusions(delegate) { this.watchers.remove(delegate); }

    release() { this.connections.disconnectAll(); }
}
