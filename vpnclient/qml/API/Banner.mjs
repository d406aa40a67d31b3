import { Connections, DelegateList, invoke } from "../Base/Delegates.mjs";

// A promotional banner under the home screen.
export class Banner {
    constructor(module) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.watchers = new DelegateList();
        self.connections = new Connections();
        self.connections.connect(module.bannerChanged, () =>
            self.watchers.broadcast("onBannerChanged", self.isAvailable() && self.isVisible(), self.image()));
    }

    isAvailable() { return this.module.isBannerAvailable; }
    isVisible() { return this.module.isBannerVisible; }
    image() {
        const path = this.module.bannerImage;
        return path ? "file:///" + path : "";
    }
    doOpen() { this.module.bannerClicked(); }

    watchForChanges(delegate) {
        this.watchers.add(delegate);
        invoke(delegate, "onBannerChanged", this.isAvailable() && this.isVisible(), this.image());
    }
    unwatchForChanges(delegate) { this.watchers.remove(delegate); }

    release() { this.connections.disconnectAll(); }
}
