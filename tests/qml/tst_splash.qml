import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/Splash/Presenter.mjs" as Splash

TestCase {
    name: "SplashPresenter"

    Harness { id: harness }

    property var presenter: null
    property var view: null

    function init() {
        harness.create();
        presenter = new Splash.SplashPresenter();
        view = harness.view();
    }

    function cleanup() {
        if (presenter.view) {
            presenter.deactivate();
        }
        harness.release();
    }

    function start(registered, enabled, accountStored) {
        ModuleProvider.isRegistered = registered;
        ModuleProvider.isEnabled = enabled;
        ModuleAccount.isRegistered = accountStored;
        presenter.activate(view, harness.root());
        compare(presenter.state.startSplashTimer, true, "the splash timer starts on activation");
        presenter.splashTimerFired();
    }

    // Each row: the stored state, the answers of the service in order, and what the screen did.
    function test_decisions_data() {
        const disabled = "showError(Not authorized to connect to VPN service)";
        return [
            { tag: "registered, enabled, account stored", registered: true, enabled: true, account: true,
              answers: [], calls: [], navigation: ["showHomeScreen()"] },
            { tag: "registered, enabled, no account, refresh succeeds", registered: true, enabled: true,
              account: false, answers: ["refreshed"], calls: ["doRefreshConfigurations"],
              navigation: ["showStartupScreen()"] },
            { tag: "registered, enabled, no account, refresh fails silently", registered: true, enabled: true,
              account: false, answers: ["refreshFailed"], calls: ["doRefreshConfigurations"],
              navigation: ["showStartupScreen()"] },
            { tag: "registered but disabled", registered: true, enabled: false, account: true,
              answers: [], calls: [], navigation: [disabled] },
            { tag: "registration succeeds, enabled, account stored", registered: false, enabled: true,
              account: true, answers: ["registered"], calls: ["doRegister"], navigation: ["showHomeScreen()"] },
            { tag: "registration succeeds, enabled, no account", registered: false, enabled: true,
              account: false, answers: ["registered", "refreshed"], calls: ["doRegister", "doRefreshConfigurations"],
              navigation: ["showStartupScreen()"] },
            { tag: "registration succeeds but disabled", registered: false, enabled: false, account: true,
              answers: ["registered"], calls: ["doRegister"], navigation: [disabled] },
        ];
    }

    function test_decisions(data) {
        start(data.registered, data.enabled, data.account);
        for (const answer of data.answers) {
            if (answer === "registered") {
                compare(presenter.state.loading, true, "loading while registering");
                ModuleProvider.registrationSucceed();
            } else if (answer === "refreshed") {
                compare(presenter.state.loading, true, "loading while refreshing");
                ModuleConfigurations.onRefreshingConfigurationsSucceed();
            } else if (answer === "refreshFailed") {
                ModuleConfigurations.onRefreshingConfigurationsFailed("offline");
            }
        }
        compare(harness.calls(), data.calls);
        compare(harness.log, data.navigation);
        compare(presenter.state.loading, false);
        compare(presenter.state.startRepeatTimer, false);
    }

    function test_failedRegistrationIsRetried() {
        start(false, true, true);
        ModuleProvider.registrationFailed("Network is unreachable");
        compare(harness.log, ["showError(Network is unreachable)"]);
        compare(presenter.state.loading, false);
        compare(presenter.state.startRepeatTimer, true, "the retry timer runs");

        presenter.repeatTimerFired();
        compare(presenter.state.startRepeatTimer, false);
        compare(presenter.state.loading, true);
        compare(ModuleProvider.calls, ["doRegister", "doRegister"]);

        ModuleProvider.registrationSucceed();
        compare(harness.log, ["showError(Network is unreachable)", "showHomeScreen()"]);
    }

    function test_answersAfterLeavingAreDropped() {
        start(false, true, false);
        presenter.deactivate();
        ModuleProvider.registrationSucceed();
        ModuleConfigurations.onRefreshingConfigurationsSucceed();
        presenter.splashTimerFired();
        presenter.repeatTimerFired();
        compare(harness.log, []);
        compare(ModuleProvider.calls, ["doRegister"]);
        compare(ModuleConfigurations.calls, []);
    }
}
