import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// The connection log.
export class LogsPresenter extends Presenter {
    constructor() {
        super("Logs", new State("Logs", { events: null }));
    }

    onActivated() { this.modules.vpnEvents.watchForVPNEvents(this); }
    onDeactivated() { this.modules.vpnEvents.unwatchForVPNEvents(this); }

    onVPNEventsChanged(model) { this.updateState({ events: model }); }

    back() { this.parent.returnToAccountScreen(); }
    accountClicked() { this.parent.returnToHomeScreen(true); }
}
