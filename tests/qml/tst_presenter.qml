import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/Base/State.mjs" as S
import "qrc:/qml/Base/Presenter.mjs" as P

TestCase {
    name: "Presenter"

    // A view that records every render it is asked for.
    function recordingView() {
        return {
            renders: [],
            updateState(oldState, newState) { this.renders.push({ oldState: oldState, newState: newState }); },
        };
    }

    function recordingPresenter(log) {
        const presenter = new P.Presenter("Probe", new S.State("Probe", { loading: false }));
        presenter.onActivated = () => log.push("activated");
        presenter.onReady = () => log.push("ready");
        presenter.onDeactivated = () => log.push("deactivated");
        return presenter;
    }

    function test_activationOrderAndFirstRender() {
        const log = [];
        const view = recordingView();
        const presenter = recordingPresenter(log);
        const originalRender = view.updateState;
        view.updateState = function(oldState, newState) {
            log.push("render");
            originalRender.call(view, oldState, newState);
        };
        presenter.activate(view);
        compare(log, ["activated", "render", "ready"]);
        compare(view.renders.length, 1);
        compare(view.renders[0].oldState, null);
        verify(view.renders[0].newState === presenter.state);
        verify(presenter.view === view);
    }

    function test_modulesComeFromTheParent() {
        const modules = { vpn: {} };
        const presenter = recordingPresenter([]);
        presenter.activate(recordingView(), { modules: modules });
        verify(presenter.modules === modules);

        const own = { own: true };
        const orphan = new P.Presenter("Orphan", new S.State("Orphan", {}), own);
        orphan.activate(recordingView(), { });
        verify(orphan.modules === own, "a parent without modules leaves the presenter's own");
    }

    function test_updateRendersOnlyRealChanges() {
        const view = recordingView();
        const presenter = recordingPresenter([]);
        presenter.activate(view);
        const first = presenter.state;

        presenter.updateState({ loading: false });
        compare(view.renders.length, 1, "no render for an update to the same state");
        verify(presenter.state === first);

        presenter.updateState({ loading: true });
        compare(view.renders.length, 2);
        verify(view.renders[1].oldState === first);
        verify(view.renders[1].newState === presenter.state);
        compare(presenter.state.loading, true);
        compare(presenter.state._version, 1);
    }

    function test_changesDuringActivationArePartOfTheFirstRender() {
        const view = recordingView();
        const presenter = recordingPresenter([]);
        presenter.onActivated = () => presenter.updateState({ loading: true });
        presenter.activate(view);
        compare(view.renders.length, 1);
        compare(view.renders[0].oldState, null);
        compare(view.renders[0].newState.loading, true);
    }

    function test_deactivateDetachesTheView() {
        const log = [];
        const view = recordingView();
        const presenter = recordingPresenter(log);
        presenter.activate(view, { modules: {} });
        presenter.deactivate();
        compare(log, ["activated", "ready", "deactivated"]);
        compare(presenter.view, null);
        compare(presenter.parent, null);

        presenter.updateState({ loading: true });
        compare(presenter.state.loading, true, "the state still follows without a view");
        compare(view.renders.length, 1, "a detached view is not rendered");
    }
}
