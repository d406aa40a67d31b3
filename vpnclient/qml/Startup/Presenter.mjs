import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// The welcome screen with the ways in: sign in and register.
export class StartupPresenter extends Presenter {
    constructor() {
        super("Startup", new State("Startup", {
            loading: false, showTitle: false, showSubtitle: false, showLoginButton: false, showRegisterButton: false,
        }));
    }

    onActivated() {
        const features = this.modules.features;
        this.updateState({
            showTitle: features.showWelcomeTitle(),
            showSubtitle: features.showWelcomeSubtitle(),
            showLoginButton: !features.isFreeAccount(),
            showRegisterButton: features.isOnlineAccount(),
        });
    }

    login() { this.parent.showLoginScreen(); }
    register() { this.parent.showRegisterScreen(); }
}
