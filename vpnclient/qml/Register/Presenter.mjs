import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// Registration of a new account.
export class RegisterPresenter extends Presenter {
    constructor() {
        super("Register", new State("Register", {
            loading: false, showUsernameField: false, showEmailField: false, showPasswordField: false,
            showReferralCodeField: false, showAppleSignUpButton: false, showGoogleSignUpButton: false,
            showLinks: false, linksHtml: "",
        }));
    }

    onActivated() {
        const features = this.modules.features;
        this.updateState({
            showUsernameField: features.isUsernameAccount(),
            showEmailField: features.isEmailAccount() || features.isUsernameAccount(),
            showPasswordField: !features.isFreeAccount(),
            showReferralCodeField: features.isReferralCodeEnabled(),
            showAppleSignUpButton: features.isAppleAccountAvailable(),
            showGoogleSignUpButton: features.isGoogleAccountAvailable(),
            showLinks: features.showLinksDuringRegistration(),
            linksHtml: features.htmlLinksDuringRegistration(),
        });
    }

    onDeactivated() {
        this.modules.account.cancelRegister(this);
    }

    register(username, email, password, referralCode) {
        if (this.state.loading) {
            return;
        }
        this.updateState({ loading: true });
        this.modules.account.doRegister(this, username, email, password, referralCode);
    }

    appleSignUp() {
        this.updateState({ loading: true });
        this.modules.account.doAppleSignUp(this);
    }

    googleSignUp() {
        this.updateState({ loading: true });
        this.modules.account.doGoogleSignUp(this);
    }

    linkActivated(url) { this.modules.features.doOpenBrowser(url); }
    back() { this.parent.returnToStartupScreen(); }

    onAccountRegisterSucceed() {
        this.updateState({ loading: false });
        this.parent.showHomeScreen();
    }

    onAccountRegisterFailed(error) {
        this.updateState({ loading: false });
        this.parent.showError(error);
    }
}
