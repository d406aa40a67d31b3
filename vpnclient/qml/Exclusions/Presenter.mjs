import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// The applications that run outside the tunnel: the list as the daemon last gave it, asked again
// whenever the view wants it fresh, and the end of an exclusion.
export class ExclusionsPresenter extends Presenter {
    constructor() {
        super("Exclusions", new State("Exclusions", { processes: [], showEmpty: false }));
        // The daemon's last problem, shown once until something else happens: the list is asked
        // every few seconds and a daemon that stays away would otherwise fill the error bar.
        this.shownError = "";
    }

    onActivated() {
        this.modules.exclusions.watchForExclusions(this);
        this.refresh();
    }

    onDeactivated() { this.modules.exclusions.unwatchForExclusions(this); }

    onExcludedProcessesChanged() {
        const processes = this.modules.exclusions.processes();
        this.shownError = "";
        this.updateState({ processes: processes, showEmpty: processes.length === 0 });
    }

    onExclusionError(text) {
        if (text !== this.shownError) {
            this.shownError = text;
            this.parent.showError(text);
        }
    }

    // User actions.

    refresh() { this.modules.exclusions.doRefresh(); }

    endExclusion(pid) {
        this.shownError = "";
        this.modules.exclusions.doEndExclusion(pid);
    }

    back() { this.parent.returnToAccountScreen(); }
    accountClicked() { this.parent.returnToHomeScreen(true); }
}
