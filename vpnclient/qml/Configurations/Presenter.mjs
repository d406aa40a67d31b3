import { Presenter } from "../Base/Presenter.mjs";
import { State } from "../Base/State.mjs";

// The list of configurations to choose from.
export class ConfigurationsPresenter extends Presenter {
    constructor() {
        super("Configurations", new State("Configurations", { configurations: [], selected: "" }));
    }

    onActivated() {
        this.modules.configurations.watchForConfigurationsList(this);
        this.modules.configurations.watchForSelectedConfiguration(this);
    }

    onDeactivated() {
        this.modules.configurations.unwatchForConfigurationsList(this);
        this.modules.configurations.unwatchForSelectedConfiguration(this);
    }

    onConfigurationsListChanged(list) { this.updateState({ configurations: list }); }
    onSelectedConfigurationChanged(configuration) {
        this.updateState({ selected: configuration ? configuration.uid : "" });
    }

    select(uid) {
        this.modules.configurations.doSelect(uid);
        this.parent.returnToHomeScreen(false);
    }

    close() { this.parent.returnToHomeScreen(false); }
}
