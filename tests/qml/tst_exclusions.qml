import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/Exclusions/Presenter.mjs" as Exclusions

// The screen of the applications outside the tunnel, through the real bridge over the stub module.
TestCase {
    name: "ExclusionsPresenter"

    Harness { id: harness }

    property var presenter: null

    function init() {
        harness.create();
        presenter = new Exclusions.ExclusionsPresenter();
        presenter.activate(harness.view(), harness.root());
    }

    function cleanup() {
        if (presenter.view) {
            presenter.deactivate();
        }
        harness.release();
        ModuleExclusions.processes = [];
    }

    readonly property var twoProcesses: [
        { pid: 4100, name: "firefox", command: "/usr/lib/firefox/firefox --new-window" },
        { pid: 4107, name: "Web Content", command: "" },
    ]

    function test_asksForTheListWhenShown() {
        compare(ModuleExclusions.calls, ["doRefresh"]);
        compare(presenter.state.processes, []);
        compare(presenter.state.showEmpty, false, "nothing said before the daemon answered");
    }

    function test_listAndEmptyState_data() {
        return [
            { tag: "two processes", processes: twoProcesses, showEmpty: false },
            { tag: "none", processes: [], showEmpty: true },
        ];
    }

    function test_listAndEmptyState(data) {
        ModuleExclusions.processes = data.processes;
        ModuleExclusions.processesChanged();
        compare(presenter.state.processes, data.processes);
        compare(presenter.state.showEmpty, data.showEmpty);
    }

    function test_endAsksTheModuleWithThePid() {
        ModuleExclusions.clearCalls();
        presenter.endExclusion(4107);
        compare(ModuleExclusions.calls, ["doEndExclusion"]);
        compare(ModuleExclusions.argumentsOf(0), [4107]);
    }

    function test_errorShownOnceUntilSomethingElseHappens() {
        ModuleExclusions.exclusionError("The Lumenharbor daemon is not running");
        ModuleExclusions.exclusionError("The Lumenharbor daemon is not running");
        compare(harness.log, ["showError(The Lumenharbor daemon is not running)"]);
        ModuleExclusions.exclusionError("No process 4107");
        ModuleExclusions.processesChanged();
        ModuleExclusions.exclusionError("No process 4107");
        compare(harness.log, ["showError(The Lumenharbor daemon is not running)", "showError(No process 4107)",
                              "showError(No process 4107)"]);
    }

    function test_navigation() {
        presenter.back();
        presenter.accountClicked();
        compare(harness.log, ["returnToAccountScreen()", "returnToHomeScreen(true)"]);
    }

    function test_notWatchedOnceLeft() {
        presenter.deactivate();
        ModuleExclusions.processes = twoProcesses;
        ModuleExclusions.processesChanged();
        compare(presenter.state.processes, []);
    }
}
