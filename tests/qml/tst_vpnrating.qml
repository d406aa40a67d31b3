import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/VPNRating/Presenter.mjs" as VPNRating

TestCase {
    name: "VPNRatingPresenter"

    Harness { id: harness }

    property var presenter: null

    function init() {
        harness.create();
        presenter = new VPNRating.VPNRatingPresenter();
        presenter.activate(harness.view(), harness.root());
    }

    function cleanup() {
        presenter.deactivate();
        harness.release();
    }

    function test_submit_data() {
        return [
            { tag: "thumbs up", steps: ["up"], good: true },
            { tag: "thumbs down", steps: ["down"], good: false },
            { tag: "up then down", steps: ["up", "down"], good: false },
            { tag: "down then up", steps: ["down", "up"], good: true },
        ];
    }

    function test_submit(data) {
        compare(presenter.state.submitEnabled, false);
        for (const step of data.steps) {
            if (step === "up") {
                presenter.thumbsUp();
            } else {
                presenter.thumbsDown();
            }
        }
        compare(presenter.state.thumbsUpSelected, data.good);
        compare(presenter.state.thumbsDownSelected, !data.good, "the thumbs exclude each other");
        compare(presenter.state.submitEnabled, true);
        presenter.messageChanged("stable");
        presenter.submit();
        compare(ModuleAlerts.calls, ["doVPNRatingResult"]);
        compare(ModuleAlerts.argumentsOf(0), [data.good, "stable"]);
        compare(harness.log, ["hideVPNRating()"]);
    }

    function test_submitWithoutAThumbDoesNothing() {
        presenter.messageChanged("no verdict");
        presenter.submit();
        compare(ModuleAlerts.calls, []);
        compare(harness.log, []);
    }

    function test_closeOnlyHides() {
        presenter.thumbsUp();
        presenter.close();
        compare(ModuleAlerts.calls, []);
        compare(harness.log, ["hideVPNRating()"]);
    }

    function test_resetClearsTheForm() {
        presenter.thumbsDown();
        presenter.messageChanged("slow");
        presenter.reset();
        compare(presenter.state.thumbsUpSelected, false);
        compare(presenter.state.thumbsDownSelected, false);
        compare(presenter.state.submitEnabled, false);
        compare(presenter.state.message, "");
    }
}
