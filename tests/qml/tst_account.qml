import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/Account/Presenter.mjs" as Account

TestCase {
    name: "AccountPresenter"

    Harness { id: harness }

    function init() {
        harness.create();
    }

    function cleanup() {
        harness.release();
        ModuleFeatures.isFreeAccount = false;
        ModuleFeatures.isOnlineAccount = true;
        ModuleSettings.isVPNKillSwitchAvailable = false;
        ModuleSettings.isVPNKillSwitchEnabled = false;
        ModuleSettings.isLocalNetworkAccessEnabled = false;
    }

    function setAccount(values) {
        const account = Object.assign({ isRegistered: false, name: "", hasName: false, hasSubscription: false,
            subscriptionName: "", hasExpirationDate: false, expirationDate: "", hasAccountURL: false }, values);
        for (const key in account) {
            ModuleAccount[key] = account[key];
        }
        ModuleVPNStatistics.isTimeLimitEnabled = !!values.timeLimit;
        ModuleVPNStatistics.timeLimit = values.timeLimit || "";
        ModuleVPNStatistics.isDataLimitEnabled = !!values.dataLimit;
        ModuleVPNStatistics.dataLimit = values.dataLimit || "";
        ModuleFeatures.isFreeAccount = !!values.free;
        ModuleFeatures.isOnlineAccount = !values.free;
        ModuleSettings.isVPNKillSwitchAvailable = !!values.killSwitch;
    }

    function visibleRows(state) {
        const rows = [];
        for (const key of ["showName", "showSubscriptionInfo", "showExpirationDate", "showTimeLimit", "showDataLimit",
                           "showManageAccountButton", "showSubscribeButton", "showRenewSubscriptionButton",
                           "showVPNKillSwitch", "showLocalNetworkAccess", "showExclusions", "showLogoutButton", "showConnectionLog"]) {
            if (state[key]) {
                rows.push(key.replace(/^show/, ""));
            }
        }
        return rows;
    }

    function test_rows_data() {
        return [
            { tag: "logged out", account: {}, rows: [] },
            { tag: "logged out with an account URL left", account: { hasAccountURL: true },
              rows: ["ManageAccountButton"] },
            { tag: "online without subscription",
              account: { isRegistered: true, name: "a@b.c", hasName: true },
              rows: ["Name", "SubscribeButton", "LocalNetworkAccess", "Exclusions", "LogoutButton", "ConnectionLog"] },
            { tag: "online with subscription, expiry, limits, URL and kill switch",
              account: { isRegistered: true, name: "a@b.c", hasName: true, hasSubscription: true,
                         subscriptionName: "Premium", hasExpirationDate: true, expirationDate: "2027-01-01 00:00:00",
                         hasAccountURL: true, timeLimit: "1 hours / 10 hours", dataLimit: "1.00 MB / 1.00 GB",
                         killSwitch: true },
              rows: ["Name", "SubscriptionInfo", "ExpirationDate", "TimeLimit", "DataLimit", "ManageAccountButton",
                     "RenewSubscriptionButton", "VPNKillSwitch", "LocalNetworkAccess", "Exclusions", "LogoutButton",
                     "ConnectionLog"] },
            { tag: "subscription without a name", account: { isRegistered: true, hasSubscription: true },
              rows: ["RenewSubscriptionButton", "LocalNetworkAccess", "Exclusions", "LogoutButton", "ConnectionLog"] },
            { tag: "free account", account: { isRegistered: true, free: true },
              rows: ["LocalNetworkAccess", "Exclusions", "ConnectionLog"] },
        ];
    }

    function test_rows(data) {
        setAccount(data.account);
        const presenter = new Account.AccountPresenter();
        presenter.activate(harness.view(), harness.root());
        compare(visibleRows(presenter.state), data.rows);
        presenter.deactivate();
    }

    function test_rowsFollowAccountAndStatistics() {
        setAccount({});
        const presenter = new Account.AccountPresenter();
        presenter.activate(harness.view(), harness.root());
        setAccount({ isRegistered: true, name: "a@b.c", hasName: true });
        ModuleAccount.accountChanged();
        compare(presenter.state.name, "a@b.c");
        compare(presenter.state.showName, true);
        ModuleVPNStatistics.isTimeLimitEnabled = true;
        ModuleVPNStatistics.timeLimit = "5 minutes / 1 hours";
        compare(presenter.state.showTimeLimit, true);
        compare(presenter.state.timeLimit, "5 minutes / 1 hours");
        presenter.deactivate();
    }

    function test_killSwitchAlertOnlyWhenItTurnsOn() {
        setAccount({ isRegistered: true, killSwitch: true });
        ModuleSettings.isVPNKillSwitchEnabled = true;
        const presenter = new Account.AccountPresenter();
        presenter.activate(harness.view(), harness.root());
        compare(presenter.state.vpnKillSwitchInitialized, true);
        compare(harness.alerts.length, 0, "already on when the screen opened: no alert");

        presenter.toggleVPNKillSwitch();
        compare(ModuleSettings.calls, ["doDisableVPNKillSwitch"]);
        ModuleSettings.isVPNKillSwitchEnabled = false;
        ModuleSettings.vpnKillSwitchChanged();
        compare(harness.alerts.length, 0);

        presenter.toggleVPNKillSwitch();
        compare(ModuleSettings.calls, ["doDisableVPNKillSwitch", "doEnableVPNKillSwitch"]);
        ModuleSettings.isVPNKillSwitchEnabled = true;
        ModuleSettings.vpnKillSwitchChanged();
        compare(harness.alerts.length, 1);
        compare(harness.alerts[0].title, "VPN Kill Switch");
        compare(harness.alerts[0].buttons, ["OK"]);
        compare(harness.alerts[0].actions, ["close"]);
        compare(harness.alerts[0].modal, false);

        ModuleSettings.vpnKillSwitchChanged();
        compare(harness.alerts.length, 1, "another settings change while on: no second alert");
        presenter.deactivate();
    }

    function test_localNetworkAccessFollowsTheModule() {
        setAccount({ isRegistered: true });
        ModuleSettings.isLocalNetworkAccessEnabled = true;
        const presenter = new Account.AccountPresenter();
        presenter.activate(harness.view(), harness.root());
        compare(presenter.state.showLocalNetworkAccess, true);
        compare(presenter.state.localNetworkAccessEnabled, true);

        presenter.toggleLocalNetworkAccess();
        compare(ModuleSettings.calls, ["doDisableLocalNetworkAccess"]);
        ModuleSettings.isLocalNetworkAccessEnabled = false;
        ModuleSettings.localNetworkAccessChanged();
        compare(presenter.state.localNetworkAccessEnabled, false);
        presenter.toggleLocalNetworkAccess();
        compare(ModuleSettings.calls, ["doDisableLocalNetworkAccess", "doEnableLocalNetworkAccess"]);
        compare(harness.alerts.length, 0, "no alert for this switch");

        presenter.deactivate();
        ModuleSettings.isLocalNetworkAccessEnabled = true;
        ModuleSettings.localNetworkAccessChanged();
        compare(presenter.state.localNetworkAccessEnabled, false, "no longer watched once left");
    }

    function test_actionsAndNavigation() {
        setAccount({ isRegistered: true });
        const presenter = new Account.AccountPresenter();
        presenter.activate(harness.view(), harness.root());
        presenter.manageAccount();
        presenter.subscribe();
        presenter.logout();
        ModuleAccount.logoutSucceed();
        presenter.showLogs();
        presenter.showExclusions();
        presenter.showAbout();
        presenter.accountClicked();
        compare(ModuleAccount.calls, ["doManageAccount", "doSubscribe", "doLogout"]);
        compare(harness.log, ["showStartupScreen()", "showLogsScreen()", "showExclusionsScreen()", "showAboutScreen()", "hideAccountScreen()"]);
        presenter.deactivate();
    }
}
