import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/Startup/Presenter.mjs" as Startup
import "qrc:/qml/Register/Presenter.mjs" as Register
import "qrc:/qml/Recover/Presenter.mjs" as Recover
import "qrc:/qml/Configurations/Presenter.mjs" as Configurations
import "qrc:/qml/Logs/Presenter.mjs" as Logs
import "qrc:/qml/About/Presenter.mjs" as About

// The smaller screens: Startup, Register, Recover, Configurations, Logs and About.
TestCase {
    name: "ScreenPresenters"

    Harness { id: harness }

    function init() { harness.create(); }
    function cleanup() {
        harness.release();
        ModuleFeatures.isFreeAccount = false;
        ModuleFeatures.isOnlineAccount = true;
        ModuleFeatures.isUsernameAccount = false;
        ModuleFeatures.showWelcomeSubtitle = false;
    }

    function open(presenter) {
        presenter.activate(harness.view(), harness.root());
        return presenter;
    }

    function test_startupButtons_data() {
        return [
            { tag: "online", free: false, online: true, login: true, register: true },
            { tag: "login only", free: false, online: false, login: true, register: false },
            { tag: "free", free: true, online: false, login: false, register: false },
        ];
    }

    function test_startupButtons(data) {
        ModuleFeatures.isFreeAccount = data.free;
        ModuleFeatures.isOnlineAccount = data.online;
        const presenter = open(new Startup.StartupPresenter());
        compare(presenter.state.showLoginButton, data.login);
        compare(presenter.state.showRegisterButton, data.register);
        compare(presenter.state.showTitle, true);
        compare(presenter.state.showSubtitle, false);
        presenter.login();
        presenter.register();
        compare(harness.log, ["showLoginScreen()", "showRegisterScreen()"]);
        presenter.deactivate();
    }

    function test_registerFields_data() {
        return [
            { tag: "e-mail kind", username: false, fields: ["Email", "Password", "ReferralCode", "Links"] },
            { tag: "username kind", username: true, fields: ["Username", "Email", "Password", "ReferralCode", "Links"] },
        ];
    }

    function test_registerFields(data) {
        ModuleFeatures.isUsernameAccount = data.username;
        const presenter = open(new Register.RegisterPresenter());
        const fields = [];
        for (const key of ["showUsernameField", "showEmailField", "showPasswordField", "showReferralCodeField",
                           "showAppleSignUpButton", "showGoogleSignUpButton", "showLinks"]) {
            if (presenter.state[key]) {
                fields.push(key.replace(/^show/, "").replace(/Field$/, ""));
            }
        }
        compare(fields, data.fields);
        verify(presenter.state.linksHtml.indexOf("<a href=") >= 0);
        presenter.deactivate();
    }

    function test_registerOutcome_data() {
        return [
            { tag: "success", answer: () => ModuleAccount.loginOrRegistrationSucceed(), log: ["showHomeScreen()"] },
            { tag: "failure", answer: () => ModuleAccount.loginOrRegistrationFailed("E-mail already in use"),
              log: ["showError(E-mail already in use)"] },
        ];
    }

    function test_registerOutcome(data) {
        const presenter = open(new Register.RegisterPresenter());
        presenter.register("", "new@example.org", "secret", "FRIEND");
        compare(presenter.state.loading, true);
        compare(ModuleAccount.argumentsOf(0), ["", "new@example.org", "secret", "FRIEND"]);
        data.answer();
        compare(presenter.state.loading, false);
        compare(harness.log, data.log);
        presenter.linkActivated("https://127.0.0.1/tos");
        compare(ModuleFeatures.argumentsOf(0), ["https://127.0.0.1/tos"]);
        presenter.deactivate();
    }

    function test_recoverOutcome_data() {
        return [
            { tag: "success without a message", answer: () => ModuleAccount.passwordRecoverySucceed(""),
              log: ["returnToLoginScreen()"], alerts: 0 },
            { tag: "success with a message", answer: () => ModuleAccount.passwordRecoverySucceed("Check your mail"),
              log: ["showAlert(Password recovery,Check your mail,CLOSE,close,false,close)", "returnToLoginScreen()"],
              alerts: 1 },
            { tag: "failure", answer: () => ModuleAccount.passwordRecoveryFailed("Unknown e-mail"),
              log: ["showError(Unknown e-mail)"], alerts: 0 },
        ];
    }

    function test_recoverOutcome(data) {
        const presenter = open(new Recover.RecoverPresenter());
        presenter.recover("user@example.org");
        compare(presenter.state.loading, true);
        compare(ModuleAccount.argumentsOf(0), ["user@example.org"]);
        data.answer();
        compare(presenter.state.loading, false);
        compare(harness.log, data.log);
        compare(harness.alerts.length, data.alerts);
        presenter.deactivate();
    }

    function test_configurationsSelection() {
        const list = [{ uid: "a", name: "Amsterdam", country: "NL" }, { uid: "b", name: "Bern", country: "CH" }];
        ModuleConfigurations.configurations = list;
        ModuleConfigurations.selected = list[1];
        const presenter = open(new Configurations.ConfigurationsPresenter());
        compare(presenter.state.configurations.length, 2);
        compare(presenter.state.selected, "b");
        presenter.select("a");
        compare(ModuleConfigurations.calls, ["doSelect"]);
        compare(ModuleConfigurations.argumentsOf(0), ["a"]);
        presenter.close();
        compare(harness.log, ["returnToHomeScreen(false)", "returnToHomeScreen(false)"]);
        presenter.deactivate();
        ModuleConfigurations.selected = undefined;
    }

    function test_logsAndAbout() {
        ModuleVPNEvents.vpnEvents = "events";
        const logs = open(new Logs.LogsPresenter());
        compare(logs.state.events, "events");
        logs.back();
        logs.accountClicked();
        logs.deactivate();

        const about = open(new About.AboutPresenter());
        compare(about.state.showTermsOfServiceButton, true);
        compare(about.state.showInformation, true);
        compare(about.state.information, "Version 2.21.0\nLumenharbor");
        about.informationClicked();
        about.termsOfService();
        about.privacyPolicy();
        about.support();
        about.back();
        about.accountClicked();
        about.deactivate();
        compare(ModuleFeatures.calls, ["doOpenBrowser", "doOpenTermsOfServicePage", "doOpenPrivacyPolicyPage",
            "doOpenSupportPage"]);
        compare(ModuleFeatures.argumentsOf(0), ["https://127.0.0.1/"]);
        compare(harness.log, ["returnToAccountScreen()", "returnToHomeScreen(true)", "returnToAccountScreen()",
            "hideAccountScreen()"]);
    }
}
