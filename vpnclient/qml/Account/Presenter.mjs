import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// The account page: what is known about the account and what can be done with it.
export class AccountPresenter extends Presenter {
    constructor() {
        super("Account", new State("Account", {
            showName: false, name: "", showSubscriptionInfo: false, subscriptionName: "",
            showExpirationDate: false, expirationDate: "", showTimeLimit: false, timeLimit: "",
            showDataLimit: false, dataLimit: "", showConnectionLog: false, showVPNKillSwitch: false,
            vpnKillSwitchEnabled: false, vpnKillSwitchInitialized: false, showLocalNetworkAccess: false,
            localNetworkAccessEnabled: false, showExclusions: false, showRenewSubscriptionButton: false,
            showSubscribeButton: false, showLogoutButton: false, showManageAccountButton: false,
        }));
    }

    onActivated() {
        const m = this.modules;
        m.account.watchForChanges(this);
        m.vpnStatistics.watchForChanges(this);
        m.settings.watchForVPNKillSwitch(this);
        m.settings.watchForLocalNetworkAccess(this);
        this.refresh();
        this.onVPNKillSwitchChanged();
        this.onLocalNetworkAccessChanged();
    }

    onDeactivated() {
        const m = this.modules;
        m.account.unwatchForChanges(this);
        m.vpnStatistics.unwatchForChanges(this);
        m.settings.unwatchForVPNKillSwitch(this);
        m.settings.unwatchForLocalNetworkAccess(this);
        m.account.cancelLogout(this);
    }

    refresh() {
        const account = this.modules.account;
        const features = this.modules.features;
        const statistics = this.modules.vpnStatistics;
        const loggedIn = account.isRegistered();
        const subscribed = account.hasSubscription();
        const online = loggedIn && features.isOnlineAccount();
        this.updateState({
            showName: loggedIn && account.hasName(),
            name: account.name(),
            showSubscriptionInfo: loggedIn && subscribed && account.subscriptionName() !== "",
            subscriptionName: account.subscriptionName(),
            showExpirationDate: loggedIn && account.hasExpirationDate(),
            expirationDate: account.expirationDate(),
            showTimeLimit: loggedIn && statistics.isTimeLimitEnabled(),
            timeLimit: statistics.timeLimit(),
            showDataLimit: loggedIn && statistics.isDataLimitEnabled(),
            dataLimit: statistics.dataLimit(),
            showManageAccountButton: account.hasAccountURL(),
            showSubscribeButton: online && !subscribed,
            showRenewSubscriptionButton: online && subscribed,
            showVPNKillSwitch: loggedIn && this.modules.settings.isVPNKillSwitchAvailable(),
            showLocalNetworkAccess: loggedIn,
            showExclusions: loggedIn,
            showLogoutButton: loggedIn && !features.isFreeAccount(),
            showConnectionLog: loggedIn && features.isLogsScreenEnabled(),
        });
    }

    onAccountChanged() { this.refresh(); }
    onVPNStatisticsChanged() { this.refresh(); }

    // The first update only learns the current value; a later switch to on explains the feature.
    onVPNKillSwitchChanged() {
        const settings = this.modules.settings;
        const enabled = settings.isVPNKillSwitchEnabled();
        const announce = this.state.vpnKillSwitchInitialized && enabled && !this.state.vpnKillSwitchEnabled;
        this.updateState({
            showVPNKillSwitch: this.modules.account.isRegistered() && settings.isVPNKillSwitchAvailable(),
            vpnKillSwitchEnabled: enabled,
            vpnKillSwitchInitialized: true,
        });
        if (announce) {
            const L = this.modules.localization;
            this.parent.showAlert(L["vpnkillswitch_alert.title"], L["vpnkillswitch_alert.message"], [L["button.ok"]],
                ["close"], false, "close");
        }
    }

    onLocalNetworkAccessChanged() {
        this.updateState({ localNetworkAccessEnabled: this.modules.settings.isLocalNetworkAccessEnabled() });
    }

    // User actions.

    manageAccount() { this.modules.account.doManageAccount(); }
    subscribe() { this.modules.account.doSubscribe(); }

    toggleVPNKillSwitch() {
        if (this.modules.settings.isVPNKillSwitchEnabled()) {
            this.modules.settings.doDisableVPNKillSwitch();
        } else {
            this.modules.settings.doEnableVPNKillSwitch();
        }
    }

    toggleLocalNetworkAccess() {
        if (this.modules.settings.isLocalNetworkAccessEnabled()) {
            this.modules.settings.doDisableLocalNetworkAccess();
        } else {
            this.modules.settings.doEnableLocalNetworkAccess();
        }
    }

    logout() { this.modules.account.doLogout(this); }
    onAccountLogoutSucceed() { this.parent.showStartupScreen(); }

    showLogs() { this.parent.showLogsScreen(); }
    showExclusions() { this.parent.showExclusionsScreen(); }
    showAbout() { this.parent.showAboutScreen(); }
    accountClicked() { this.parent.hideAccountScreen(); }
    close() { this.parent.hideAccountScreen(); }
}
