// Base of every presenter: owns the state of one view, renders it through view.updateState(old, new)
// and reaches the application only through the bridges in `modules`.

export class Presenter {
    constructor(name, state, modules = null) {
        this.view = null;
        this.name = name;
        this.state = state;
        this.parent = null;
        this.modules = modules;
        this.rendered = false;
    }

    activate(view, parent = null) {
        console.log(this.name + "::Activate");
        this.view = view;
        this.parent = parent;
        if (parent && parent.modules) {
            this.modules = parent.modules;
        }
        this.onActivated();
        // The first render always gets a null old state, so the view applies every field; what
        // onActivated changed is part of it rather than rendered before it.
        this.rendered = true;
        view.updateState(null, this.state);
        this.onReady();
    }

    deactivate() {
        this.onDeactivated();
        console.log(this.name + "::Deactivate");
        this.view = null;
        this.parent = null;
        this.rendered = false;
    }

    updateState(modifications) {
        const oldState = this.state;
        const newState = oldState.update(modifications);
        if (newState === oldState) {
            return;
        }
        this.state = newState;
        if (this.view && this.rendered) {
            this.view.updateState(oldState, newState);
        }
    }

    onActivated() {}
    onDeactivated() {}
    onReady() {}
}
