import { Connections, DelegateList, DelegateQueue, invoke } from "../Base/Delegates.mjs";

// The server list, the selected entry and an on-demand refresh.
export class Configurations {
    constructor(module) {
        // Arrow functions nested in a constructor lose `this` in Qt 5.15's engine; they use `self`.
        const self = this;
        self.module = module;
        self.listWatchers = new DelegateList();
        self.selectionWatchers = new DelegateList();
        self.refreshes = new DelegateQueue();
        self.connections = new Connections();
        const link = (signal, handler) => self.connections.connect(signal, handler);
        link(module.configurationsChanged,
            () => self.listWatchers.broadcast("onConfigurationsListChanged", self.list()));
        link(module.selectedChanged,
            () => self.selectionWatchers.broadcast("onSelectedConfigurationChanged", self.selected()));
        link(module.onRefreshingConfigurationsSucceed,
            () => self.refreshes.answer("onRefreshingConfigurationsSucceed"));
        link(module.onRefreshingConfigurationsFailed,
            error => self.refreshes.answer("onRefreshingConfigurationsFailed", error));
    }

    list() {
        const configurations = this.module.configurations;
        return configurations ? configurations : [];
    }

    // The module hands out an invalid variant when nothing can be selected.
    selected() {
        const selection = this.module.selected;
        return selection ? selection : null;
    }

    watchForConfigurationsList(delegate) {
        this.listWatchers.add(delegate);
        invoke(delegate, "onConfigurationsListChanged", this.list());
    }
    unwatchForConfigurationsList(delegate) { this.listWatchers.remove(delegate); }

    watchForSelectedConfiguration(delegate) {
        this.selectionWatchers.add(delegate);
        invoke(delegate, "onSelectedConfigurationChanged", this.selected());
    }
    unwatchForSelectedConfiguration(delegate) { this.selectionWatchers.remove(delegate); }

    doSelect(uid) { this.module.doSelect(uid); }

    doRefreshConfigurations(delegate) {
        this.refreshes.push(delegate);
        this.module.doRefreshConfigurations();
    }
    cancelRefreshingConfigurations(delegate) { this.refreshes.cancel(delegate); }

    release() { this.connections.disconnectAll(); }
}
