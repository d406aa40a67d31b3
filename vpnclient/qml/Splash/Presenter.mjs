import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// The first screen: registers this installation with the service when needed, then goes on to
// Home with a stored account, or to Startup after fetching the server list. The view runs the
// two timers that the state starts (1000 ms splash, 15000 ms retry).
export class SplashPresenter extends Presenter {
    constructor() {
        super("Splash", new State("Splash", { loading: false, startSplashTimer: false, startRepeatTimer: false }));
    }

    onActivated() {
        this.updateState({ startSplashTimer: true });
    }

    onDeactivated() {
        this.modules.provider.cancelRegister(this);
        this.modules.configurations.cancelRefreshingConfigurations(this);
        this.updateState({ loading: false, startSplashTimer: false, startRepeatTimer: false });
    }

    splashTimerFired() {
        if (!this.view) {
            return;
        }
        this.updateState({ startSplashTimer: false });
        this.check();
    }

    repeatTimerFired() {
        if (!this.view) {
            return;
        }
        this.updateState({ startRepeatTimer: false });
        this.check();
    }

    check() {
        const provider = this.modules.provider;
        if (!provider.isRegistered()) {
            this.updateState({ loading: true });
            provider.doRegister(this);
        } else {
            this.checkEnabled();
        }
    }

    // A disabled installation may not connect, so the screen stays and says why.
    checkEnabled() {
        if (!this.modules.provider.isEnabled()) {
            this.updateState({ loading: false });
            this.parent.showError(this.modules.localization["error.provider_disabled"]);
            return;
        }
        this.verifyAccount();
    }

    verifyAccount() {
        if (this.modules.account.isRegistered()) {
            this.updateState({ loading: false });
            this.parent.showHomeScreen();
            return;
        }
        this.updateState({ loading: true });
        this.modules.configurations.doRefreshConfigurations(this);
    }

    onProviderRegistrationSucceed() {
        this.checkEnabled();
    }

    onProviderRegistrationFailed(error) {
        this.updateState({ loading: false, startRepeatTimer: true });
        this.parent.showError(error);
    }

    // Startup comes next either way: without a server list the user can still sign in.
    onRefreshingConfigurationsSucceed() {
        this.updateState({ loading: false });
        this.parent.showStartupScreen();
    }

    onRefreshingConfigurationsFailed() {
        this.updateState({ loading: false });
        this.parent.showStartupScreen();
    }
}
