import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// The tray icon and its menu. The view shows messages through showTrayMessage(title, text, critical).
export class TrayPresenter extends Presenter {
    constructor(localization) {
        super("Tray", new State("Tray", {
            vpnAvailable: false, configuration: null, showConnectAction: false, showDisconnectAction: false,
            statusMessage: localization["status.idle"],
        }));
        this.localization = localization;
    }

    onActivated() {
        const m = this.modules;
        m.configurations.watchForSelectedConfiguration(this);
        m.vpn.watchForStatuses(this);
        m.vpn.watchForEvents(this);
        m.account.watchForChanges(this);
        m.alerts.watchForNotifications(this);
    }

    onDeactivated() {
        const m = this.modules;
        m.configurations.unwatchForSelectedConfiguration(this);
        m.vpn.unwatchForStatuses(this);
        m.vpn.unwatchForEvents(this);
        m.account.unwatchForChanges(this);
        m.alerts.unwatchForNotifications(this);
    }

    // The icon is green while a connection is starting, up or ending.
    get connected() { return this.state.showDisconnectAction; }

    message(title, text, critical) {
        if (this.view) {
            this.view.showTrayMessage(title, text, critical);
        }
    }

    active() { this.updateState({ showConnectAction: false, showDisconnectAction: true }); }

    idle() {
        const wasActive = this.state.showDisconnectAction;
        this.updateState({ showConnectAction: true, showDisconnectAction: false });
        return wasActive;
    }

    onVPNAvailable() {
        if (!this.modules.vpn.isConnected()) {
            this.idle();
        }
    }

    onVPNConnecting() { this.active(); }
    onVPNDisconnecting() { this.active(); }

    onVPNConnected(name) {
        this.active();
        const L = this.localization;
        this.message(L["status.title"], L["status.connected"].arg(name), false);
    }

    // Said once, so that traffic that stops for a while has its reason; "Connected" follows when the
    // tunnel is back.
    onVPNReconnecting(name) {
        this.active();
        const L = this.localization;
        this.message(L["status.title"], L["status.reconnecting"].arg(name), false);
    }

    onVPNDisconnected() {
        if (this.idle()) {
            const L = this.localization;
            this.message(L["status.title"], L["status.idle"], false);
        }
    }

    onVPNNotification(important, text) { this.updateState({ statusMessage: text }); }
    onVPNError(error) { this.message(this.localization["error.title"], error, true); }
    onVPNCustomError(title, message) { this.message(title, message, true); }
    onShowTrayNotification(title, message, error) { this.message(title, message, error); }

    onSelectedConfigurationChanged(configuration) { this.updateState({ configuration: configuration }); }
    onAccountChanged() { this.updateState({ vpnAvailable: this.modules.account.isRegistered() }); }

    connect() { this.modules.vpn.doConnect(); }
    disconnect() { this.modules.vpn.doDisconnect(); }
    quit() { this.modules.alerts.doQuit(); }
}
