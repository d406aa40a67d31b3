import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/API/Modules.mjs" as API
import "qrc:/qml/Localization.js" as Localization

// The bridges other than VPN and Alerts against the stub modules.
TestCase {
    name: "Bridges"

    property var modules: null

    function init() {
        modules = API.createModules({
            ModuleFeatures: ModuleFeatures, ModuleProvider: ModuleProvider, ModuleAccount: ModuleAccount,
            ModuleVPN: ModuleVPN, ModuleConfigurations: ModuleConfigurations,
            ModuleVPNStatistics: ModuleVPNStatistics, ModuleSettings: ModuleSettings,
            ModuleVPNEvents: ModuleVPNEvents, ModuleBanner: ModuleBanner,
            ModuleNotifications: ModuleNotifications, ModuleAlerts: ModuleAlerts,
            ModulePlatformLinks: ModulePlatformLinks, ModuleExclusions: ModuleExclusions,
        }, Localization.table());
    }

    function cleanup() {
        API.releaseModules(modules);
        for (const module of [ModuleFeatures, ModuleAccount, ModuleConfigurations, ModuleSettings, ModuleBanner,
                              ModuleNotifications]) {
            module.clearCalls();
        }
    }

    function recorder(log) {
        return new Proxy({}, {
            get(target, name) {
                return function() { log.push(name + "(" + Array.from(arguments).join(",") + ")"); };
            },
        });
    }

    function test_modulesMapHasEveryBridge() {
        const keys = Object.keys(modules).sort();
        compare(keys, ["account", "alerts", "banner", "configurations", "exclusions", "features", "localization",
            "notifications", "platformLinks", "provider", "settings", "vpn", "vpnEvents", "vpnStatistics"]);
        compare(modules.localization["status.idle"], "Not running");
    }

    function test_localizationKeepsTheDoubleSpaces() {
        const L = modules.localization;
        compare(L["upgrade_alert.automatic_message"],
            "An upgrade is available and the VPN connection will be disconnected.  Do you want to upgrade now?");
        compare(L["upgrade_alert.force_message"], "Your application version is outdated.  Please upgrade the application");
        verify(L["vpnkillswitch_alert.message"].indexOf("connection.  If there") > 0);
        compare(L["status.connected"].arg("Zurich"), "Connected to Zurich");
        compare(L["status.reconnecting"].arg("Zurich"), "Reconnecting to Zurich");
        compare(Object.keys(L).length, 25);
        compare(L["daemon_refusal_alert.title"], "No access to the VPN service");
    }

    function test_featuresReadTheModuleAtEachCall() {
        const features = modules.features;
        compare(features.isEmailAccount(), true);
        ModuleFeatures.isEmailAccount = false;
        compare(features.isEmailAccount(), false);
        ModuleFeatures.isEmailAccount = true;
        compare(features.supportURL(), "https://127.0.0.1/support");
        features.doOpenBrowser("https://127.0.0.1/tos");
        features.doOpenPrivacyPolicyPage();
        compare(ModuleFeatures.calls, ["doOpenBrowser", "doOpenPrivacyPolicyPage"]);
        compare(ModuleFeatures.argumentsOf(0), ["https://127.0.0.1/tos"]);
    }

    function test_accountAnswersLoginAndRegistrationTogether() {
        const account = modules.account;
        const log = [];
        const delegate = recorder(log);
        account.doLogin(delegate, "user", "a@b.c", "login", "secret");
        account.doGoogleSignUp(delegate);
        compare(ModuleAccount.calls, ["doLogin", "doGoogleSignUp"]);
        compare(ModuleAccount.argumentsOf(0), ["user", "a@b.c", "login", "secret"]);

        ModuleAccount.loginOrRegistrationFailed("Cannot use Google Account");
        compare(log, ["onAccountLoginFailed(Cannot use Google Account)",
            "onAccountRegisterFailed(Cannot use Google Account)"]);
        ModuleAccount.loginOrRegistrationSucceed();
        compare(log.length, 2, "both queues were emptied by the first answer");
    }

    function test_accountRecoveryLogoutAndWatchers() {
        const account = modules.account;
        const log = [];
        const delegate = recorder(log);
        account.doRecoveryPassword(delegate, "a@b.c");
        account.doLogout(delegate);
        account.watchForChanges(delegate);
        ModuleAccount.passwordRecoverySucceed("Mail sent");
        ModuleAccount.logoutSucceed();
        ModuleAccount.accountCheckFailed("offline");
        ModuleAccount.forceLogout();
        account.unwatchForChanges(delegate);
        ModuleAccount.accountChanged();
        compare(log, ["onPasswordRecoverySucceed(Mail sent)", "onAccountLogoutSucceed()",
            "onAccountCheckFailed(offline)", "onForceLogout()"]);
        compare(ModuleAccount.calls, ["doRecoveryPassword", "doLogout"]);

        account.doRecoveryPassword(delegate, "a@b.c");
        account.cancelRecoveryPassword(delegate);
        ModuleAccount.passwordRecoveryFailed("late");
        compare(log.length, 4, "a cancelled recovery is not answered");
    }

    function test_configurationsReplayAndRefresh() {
        const first = { uid: "1", name: "Zurich", country: "CH" };
        ModuleConfigurations.configurations = [first];
        ModuleConfigurations.selected = first;
        const log = [];
        const delegate = {
            onConfigurationsListChanged(list) { log.push("list:" + list.length); },
            onSelectedConfigurationChanged(map) { log.push("selected:" + (map ? map.name : "none")); },
            onRefreshingConfigurationsSucceed() { log.push("refreshed"); },
            onRefreshingConfigurationsFailed(error) { log.push("failed:" + error); },
        };
        modules.configurations.watchForConfigurationsList(delegate);
        modules.configurations.watchForSelectedConfiguration(delegate);
        compare(log, ["list:1", "selected:Zurich"]);

        ModuleConfigurations.selected = undefined;
        compare(log[2], "selected:none", "an invalid selection arrives as null");

        modules.configurations.doRefreshConfigurations(delegate);
        ModuleConfigurations.onRefreshingConfigurationsFailed("offline");
        ModuleConfigurations.onRefreshingConfigurationsSucceed();
        compare(log.slice(3), ["failed:offline"]);

        modules.configurations.doSelect("1");
        compare(ModuleConfigurations.calls, ["doRefreshConfigurations", "doSelect"]);
        compare(ModuleConfigurations.argumentsOf(1), ["1"]);
    }

    function test_statisticsSettingsEventsAndLinks() {
        const log = [];
        const delegate = recorder(log);
        modules.vpnStatistics.watchForChanges(delegate);
        modules.settings.watchForVPNKillSwitch(delegate);
        modules.platformLinks.watchForPlatformLinks(delegate);
        ModuleVPNEvents.vpnEvents = "model";
        modules.vpnEvents.watchForVPNEvents(delegate);
        ModuleVPNStatistics.timeLimit = "1 hours";
        ModuleVPNStatistics.dataLimit = "1.00 MB";
        ModuleSettings.vpnKillSwitchChanged();
        ModulePlatformLinks.platformLinksChanged();
        compare(log, ["onVPNEventsChanged(model)", "onVPNStatisticsChanged()", "onVPNStatisticsChanged()",
            "onVPNKillSwitchChanged()", "onPlatformLinksChanged()"]);

        modules.settings.doEnableVPNKillSwitch();
        compare(ModuleSettings.calls, ["doEnableVPNKillSwitch"]);
        compare(modules.platformLinks.platformLinks(), []);
    }

    function test_bannerImageAndVisibility() {
        const log = [];
        modules.banner.watchForChanges(recorder(log));
        compare(log, ["onBannerChanged(false,)"]);
        ModuleBanner.isBannerAvailable = true;
        ModuleBanner.bannerImage = "/home/user/banner.png";
        ModuleBanner.isBannerVisible = true;
        compare(log[log.length - 1], "onBannerChanged(true,file:////home/user/banner.png)");
        modules.banner.doOpen();
        compare(ModuleBanner.calls, ["bannerClicked"]);
    }

    function test_notificationsCheckOnWatch() {
        const log = [];
        const delegate = recorder(log);
        modules.notifications.watchForNotifications(delegate);
        compare(ModuleNotifications.calls, ["doCheckForNotifications"]);
        ModuleNotifications.notificationAvailable("n1", "Title", "Message", ["Open"], ["https://127.0.0.1/"]);
        compare(log, ["onNotificationAvailable(n1,Title,Message,Open,https://127.0.0.1/)"]);
        modules.notifications.unwatchForNotifcations(delegate);
        ModuleNotifications.notificationAvailable("n2", "Title", "Message", [], []);
        compare(log.length, 1);
        modules.notifications.doHideNotification("n1");
        compare(ModuleNotifications.argumentsOf(1), ["n1"]);
    }
}
