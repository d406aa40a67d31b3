import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

export const Idle = 0;
export const Connecting = 1;
export const Connected = 2;
export const Disconnecting = 3;

// The main screen: the selected configuration, the connection status and the round button.
export class HomePresenter extends Presenter {
    constructor() {
        super("Home", new State("Home", {
            status: Idle, statusMessage: "", configuration: null, showConnectedTime: false, connectedTime: "",
            showConnectedAddress: false, connectedAddress: "", showBanner: false, bannerImage: "",
            showPlatformLinks: false, platformLinks: [],
        }));
        this.loggingOut = false;
    }

    onActivated() {
        const m = this.modules;
        this.updateState({
            statusMessage: m.localization["status.idle"],
            showConnectedTime: m.vpn.isConnectedTimeEnabled(),
            showConnectedAddress: m.vpn.isConnectedAddressEnabled(),
        });
        m.account.watchForChanges(this);
        m.configurations.watchForSelectedConfiguration(this);
        m.vpn.watchForStatuses(this);
        m.vpn.watchForEvents(this);
        m.vpn.watchForConnectedTime(this);
        m.vpn.watchForConnectedAddress(this);
        m.banner.watchForChanges(this);
        m.platformLinks.watchForPlatformLinks(this);
        m.account.startAccountValidation();
    }

    onReady() {
        this.readPlatformLinks();
    }

    onDeactivated() {
        const m = this.modules;
        m.account.unwatchForChanges(this);
        m.configurations.unwatchForSelectedConfiguration(this);
        m.vpn.unwatchForStatuses(this);
        m.vpn.unwatchForEvents(this);
        m.vpn.unwatchForConnectedTime(this);
        m.vpn.unwatchForConnectedAddress(this);
        m.banner.unwatchForChanges(this);
        m.platformLinks.unwatchForPlatformLinks(this);
        m.account.cancelLogout(this);
    }

    // User actions.

    actionClicked() {
        if (this.modules.vpn.isConnected()) {
            this.modules.vpn.doDisconnect();
        } else {
            this.modules.vpn.doConnect();
        }
    }

    configurationClicked() { this.parent.showConfigurationsScreen(); }
    bannerClicked() { this.modules.banner.doOpen(); }
    platformLinkClicked(url) { this.modules.features.doOpenBrowser(url); }

    // Statuses.

    idle() {
        this.updateState({ status: Idle, statusMessage: this.modules.localization["status.idle"] });
    }

    withName(key, name) {
        return this.modules.localization[key].arg(name);
    }

    // Availability says nothing about a connection that is up; only an idle VPN shows as idle.
    onVPNAvailable() {
        if (!this.modules.vpn.isConnected()) {
            this.idle();
        }
    }

    onVPNDisconnected() { this.idle(); }
    onVPNConnecting(name) {
        this.updateState({ status: Connecting, statusMessage: this.withName("status.connecting", name) });
    }
    onVPNConnected(name) {
        this.updateState({ status: Connected, statusMessage: this.withName("status.connected", name) });
    }
    // A restore looks like an attempt under way: the tunnel is not up, the button disconnects.
    onVPNReconnecting(name) {
        this.updateState({ status: Connecting, statusMessage: this.withName("status.reconnecting", name) });
    }
    onVPNDisconnecting(name) {
        this.updateState({ status: Disconnecting, statusMessage: this.withName("status.disconnecting", name) });
    }

    // A connect that the local service's refusal stopped says why in full.
    onVPNError(error) {
        if (error && error === this.modules.vpn.daemonRefusal()) {
            this.parent.showDaemonRefusal(error);
        } else {
            this.parent.showError(error);
        }
    }

    onVPNCustomError(title, message, buttons, actions) {
        this.parent.showAlert(title, message, buttons, actions, false, "close");
    }

    onVPNConnectedTimeChanged(time) { this.updateState({ connectedTime: time }); }
    onVPNConnectedAddressChanged(address) { this.updateState({ connectedAddress: address }); }

    // Configuration, account, banner, links.

    onSelectedConfigurationChanged(configuration) {
        this.updateState({ configuration: configuration });
    }

    onAccountCheckFailed(error) { this.parent.showError(error); }

    // Both the VPN and the account bridge may demand a logout for the same rejection.
    onForceLogout() {
        if (this.loggingOut) {
            return;
        }
        this.loggingOut = true;
        this.modules.account.doLogout(this);
    }

    onAccountLogoutSucceed() {
        this.loggingOut = false;
        this.parent.showSplashScreen();
    }

    onBannerChanged(visible, image) {
        this.updateState({ showBanner: visible, bannerImage: image });
    }

    onPlatformLinksChanged() { this.readPlatformLinks(); }

    readPlatformLinks() {
        const links = this.modules.platformLinks;
        this.updateState({ showPlatformLinks: links.showPlatformLinks(), platformLinks: links.platformLinks() });
    }
}
