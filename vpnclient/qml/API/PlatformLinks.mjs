import { Connections, DelegateList } from "../Base/Delegates.mjs";

// The bar of links to the service's other platforms.
export class PlatformLinks {
    constructor(module) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.watchers = new DelegateList();
        self.connections = new Connections();
        self.connections.connect(module.platformLinksChanged,
            () => self.watchers.broadcast("onPlatformLinksChanged"));
    }

    showPlatformLinks() { return this.module.showPlatformLinks; }
    platformLinks() {
        const list = this.module.platformLinks;
        return list ? list : [];
    }

    watchForPlatformLinks(delegate) { this.watchers.add(delegate); }
    unwatchForPlatformLinks(delegate) { this.watchers.remove(delegate); }

    release() { this.connections.disconnectAll(); }
}
