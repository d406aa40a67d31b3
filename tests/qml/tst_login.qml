import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/Login/Presenter.mjs" as Login

TestCase {
    name: "LoginPresenter"

    Harness { id: harness }

    function init() { harness.create(); }
    function cleanup() { harness.release(); }

    function open() {
        const presenter = new Login.LoginPresenter();
        const view = harness.view();
        presenter.activate(view, harness.root());
        return presenter;
    }

    function test_fieldsFollowTheProfile() {
        const presenter = open();
        compare(presenter.state.showEmailField, true);
        compare(presenter.state.showUsernameField, false);
        compare(presenter.state.showLoginField, false);
        compare(presenter.state.showPasswordField, true);
        compare(presenter.state.showRestorePasswordButton, true);
        compare(presenter.state.showAppleSignInButton, false);
        compare(presenter.state.showGoogleSignInButton, false);
        presenter.deactivate();
    }

    function test_outcome_data() {
        return [
            { tag: "success", answer: () => ModuleAccount.loginOrRegistrationSucceed(), log: ["showHomeScreen()"] },
            { tag: "failure", answer: () => ModuleAccount.loginOrRegistrationFailed("Wrong password"),
              log: ["showError(Wrong password)"] },
        ];
    }

    function test_outcome(data) {
        const presenter = open();
        presenter.login("", "user@example.org", "", "secret");
        compare(presenter.state.loading, true);
        compare(ModuleAccount.calls, ["doLogin"]);
        compare(ModuleAccount.argumentsOf(0), ["", "user@example.org", "", "secret"]);
        presenter.login("", "user@example.org", "", "secret");
        compare(ModuleAccount.calls.length, 1, "a second press while loading sends nothing");

        data.answer();
        compare(presenter.state.loading, false);
        compare(harness.log, data.log);
        presenter.deactivate();
    }

    function test_noStaleErrorAfterLeavingAndComingBack() {
        const first = open();
        first.login("", "user@example.org", "", "secret");
        first.back();
        first.deactivate();
        const second = open();
        ModuleAccount.loginOrRegistrationFailed("Network is unreachable");
        compare(harness.log, ["returnToStartupScreen()"], "the late failure is not shown");
        compare(second.state.loading, false);
        second.deactivate();
    }

    function test_forgotPassword_data() {
        return [
            { tag: "recovery screen", available: true, log: ["showRecoverScreen()"], calls: [] },
            { tag: "recovery web page", available: false, log: [], calls: ["doRestorePassword"] },
        ];
    }

    function test_forgotPassword(data) {
        ModuleFeatures.isPasswordRecoveryAvailable = data.available;
        const presenter = open();
        presenter.forgotPassword();
        compare(harness.log, data.log);
        compare(ModuleAccount.calls, data.calls);
        presenter.deactivate();
        ModuleFeatures.isPasswordRecoveryAvailable = true;
    }
}
