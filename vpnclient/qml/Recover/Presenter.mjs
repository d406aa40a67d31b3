import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// Asks the service for a password-recovery mail.
export class RecoverPresenter extends Presenter {
    constructor() {
        super("Recover", new State("Recover", { loading: false }));
    }

    onDeactivated() {
        this.modules.account.cancelRecoveryPassword(this);
    }

    recover(email) {
        if (this.state.loading) {
            return;
        }
        this.updateState({ loading: true });
        this.modules.account.doRecoveryPassword(this, email);
    }

    back() { this.parent.returnToLoginScreen(); }

    onPasswordRecoverySucceed(message) {
        this.updateState({ loading: false });
        if (message) {
            const L = this.modules.localization;
            this.parent.showAlert(L["recovery_password_alert.title"], message, [L["button.close"]], ["close"], false, "close");
        }
        this.parent.returnToLoginScreen();
    }

    onPasswordRecoveryFailed(error) {
        this.updateState({ loading: false });
        this.parent.showError(error);
    }
}
