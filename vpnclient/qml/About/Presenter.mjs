import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// The legal and support links and the product information.
export class AboutPresenter extends Presenter {
    constructor() {
        super("About", new State("About", {
            showTermsOfServiceButton: false, showPrivacyPolicyButton: false, showSupportButton: false,
            showInformation: false, information: "", infoClickable: false, infoURL: "",
        }));
    }

    onActivated() {
        const features = this.modules.features;
        this.updateState({
            showTermsOfServiceButton: features.hasTermsOfServiceURL(),
            showPrivacyPolicyButton: features.hasPrivacyPolicyURL(),
            showSupportButton: features.hasSupportURL(),
            showInformation: features.isInfoScreenEnabled(),
            information: features.infoScreenText(),
            infoClickable: features.isInfoClickable(),
            infoURL: features.infoURL(),
        });
    }

    termsOfService() { this.modules.features.doOpenTermsOfServicePage(); }
    privacyPolicy() { this.modules.features.doOpenPrivacyPolicyPage(); }
    support() { this.modules.features.doOpenSupportPage(); }

    informationClicked() {
        if (this.state.infoClickable) {
            this.modules.features.doOpenBrowser(this.state.infoURL);
        }
    }

    back() { this.parent.returnToAccountScreen(); }
    accountClicked() { this.parent.hideAccountScreen(); }
}
