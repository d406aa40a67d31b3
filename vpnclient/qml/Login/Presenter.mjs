import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// Sign-in with the fields the product's account kind needs.
export class LoginPresenter extends Presenter {
    constructor() {
        super("Login", new State("Login", {
            loading: false, showUsernameField: false, showEmailField: false, showLoginField: false,
            showPasswordField: false, showRestorePasswordButton: false, showAppleSignInButton: false,
            showGoogleSignInButton: false,
        }));
    }

    onActivated() {
        const features = this.modules.features;
        this.updateState({
            showUsernameField: features.isUsernameAccount(),
            showEmailField: features.isEmailAccount(),
            showLoginField: features.isLoginAccount(),
            showPasswordField: !features.isFreeAccount(),
            showRestorePasswordButton: features.isOnlineAccount(),
            showAppleSignInButton: features.isAppleAccountAvailable(),
            showGoogleSignInButton: features.isGoogleAccountAvailable(),
        });
    }

    // An answer that comes after the user left is dropped with the queue entry.
    onDeactivated() {
        this.modules.account.cancelLogin(this);
    }

    login(username, email, login, password) {
        if (this.state.loading) {
            return;
        }
        this.updateState({ loading: true });
        this.modules.account.doLogin(this, username, email, login, password);
    }

    appleSignIn() {
        this.updateState({ loading: true });
        this.modules.account.doAppleSignIn(this);
    }

    googleSignIn() {
        this.updateState({ loading: true });
        this.modules.account.doGoogleSignIn(this);
    }

    forgotPassword() {
        if (this.modules.features.isPasswordRecoveryAvailable()) {
            this.parent.showRecoverScreen();
        } else {
            this.modules.account.doRestorePassword();
        }
    }

    back() { this.parent.returnToStartupScreen(); }

    onAccountLoginSucceed() {
        this.updateState({ loading: false });
        this.parent.showHomeScreen();
    }

    onAccountLoginFailed(error) {
        this.updateState({ loading: false });
        this.parent.showError(error);
    }
}
