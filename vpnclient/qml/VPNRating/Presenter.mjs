import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

const initial = { thumbsUpSelected: false, thumbsDownSelected: false, submitEnabled: false, message: "" };

// The overlay that asks how the last connection was.
export class VPNRatingPresenter extends Presenter {
    constructor() {
        super("VPNRating", new State("VPNRating", initial));
    }

    // Every showing starts from a clean form.
    reset() { this.updateState(initial); }

    thumbsUp() { this.updateState({ thumbsUpSelected: true, thumbsDownSelected: false, submitEnabled: true }); }
    thumbsDown() { this.updateState({ thumbsUpSelected: false, thumbsDownSelected: true, submitEnabled: true }); }
    messageChanged(text) { this.updateState({ message: text }); }

    submit() {
        if (!this.state.submitEnabled) {
            return;
        }
        this.modules.alerts.doVPNRatingResult(this.state.thumbsUpSelected, this.state.message);
        this.parent.hideVPNRating();
    }

    close() { this.parent.hideVPNRating(); }
}
