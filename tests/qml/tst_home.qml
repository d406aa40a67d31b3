import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/Home/Presenter.mjs" as Home
import "qrc:/qml/Base/Configuration.mjs" as Configuration

TestCase {
    name: "HomePresenter"

    Harness { id: harness }

    property var presenter: null
    property var view: null
    readonly property var zurich: ({ uid: "z1", name: "Zurich", country: "CH", is_paid: false, tags_count: 7,
        tag_0: { name: "fast", color: "#111111" }, tag_1: { name: "p2p", color: "#222222" },
        tag_2: { name: "a", color: "#333333" }, tag_3: { name: "b", color: "#444444" },
        tag_4: { name: "c", color: "#555555" } })

    function init() {
        ModuleVPN.isVPNConnected = false;
        ModuleVPN.isVPNAvailable = false;
        ModuleConfigurations.selected = undefined;
        harness.create();
        presenter = new Home.HomePresenter();
        view = harness.view();
        presenter.activate(view, harness.root());
    }

    function cleanup() {
        if (presenter.view) {
            presenter.deactivate();
        }
        harness.release();
    }

    function test_activationStartsValidationAndRendersIdle() {
        compare(ModuleAccount.calls, ["startAccountValidation"]);
        compare(view.states.length >= 1, true);
        compare(view.states[0].status, Home.Idle);
        compare(view.states[0].statusMessage, "Not running");
        compare(presenter.state.configuration, null, "no configuration: the action button stays hidden");
    }

    function test_statusTransitions_data() {
        return [
            { tag: "connecting", emit: () => ModuleVPN.vpnConnecting("Zurich"), status: Home.Connecting,
              message: "Connecting to Zurich" },
            { tag: "connected", emit: () => ModuleVPN.vpnConnected("Zurich"), status: Home.Connected,
              message: "Connected to Zurich" },
            // A tunnel being restored shows as under way, never as connected.
            { tag: "reconnecting", emit: () => ModuleVPN.vpnReconnecting("Zurich"), status: Home.Connecting,
              message: "Reconnecting to Zurich" },
            { tag: "reconnected", emit: () => { ModuleVPN.vpnReconnecting("Zurich"); ModuleVPN.vpnConnected("Zurich"); },
              status: Home.Connected, message: "Connected to Zurich" },
            { tag: "dropped while reconnecting",
              emit: () => { ModuleVPN.vpnReconnecting("Zurich"); ModuleVPN.vpnDisconnected(); },
              status: Home.Idle, message: "Not running" },
            { tag: "disconnecting", emit: () => ModuleVPN.vpnDisconnecting("Zurich"), status: Home.Disconnecting,
              message: "Disconnecting from Zurich" },
            { tag: "disconnected", emit: () => ModuleVPN.vpnDisconnected(), status: Home.Idle, message: "Not running" },
            { tag: "availability while idle", emit: () => { ModuleVPN.isVPNAvailable = true; }, status: Home.Idle,
              message: "Not running" },
            { tag: "availability while connected",
              emit: () => { ModuleVPN.isVPNConnected = true; ModuleVPN.isVPNAvailable = true; },
              status: Home.Connected, message: "Connected to Earlier" },
        ];
    }

    function test_statusTransitions(data) {
        ModuleVPN.vpnConnected("Earlier");
        data.emit();
        compare(presenter.state.status, data.status);
        compare(presenter.state.statusMessage, data.message);
    }

    function test_lateHomeSeesAConnectionAtOnce() {
        presenter.deactivate();
        ModuleVPN.vpnConnected("Zurich");
        const late = new Home.HomePresenter();
        const lateView = harness.view();
        late.activate(lateView, harness.root());
        compare(lateView.states[0].status, Home.Connected, "the first render already shows the connection");
        late.deactivate();
        presenter = late;
    }

    function test_actionButton_data() {
        return [
            { tag: "idle connects", connected: false, call: "connectToVPN" },
            { tag: "connected disconnects", connected: true, call: "disconnectFromVPN" },
        ];
    }

    // The button still disconnects while the tunnel is being restored (the module counts a restore
    // as connected).
    function test_actionButtonWhileReconnecting() {
        ModuleVPN.isVPNConnected = true;
        ModuleVPN.vpnReconnecting("Zurich");
        presenter.actionClicked();
        compare(ModuleVPN.calls, ["disconnectFromVPN"]);
    }

    function test_actionButton(data) {
        ModuleVPN.isVPNConnected = data.connected;
        presenter.actionClicked();
        compare(ModuleVPN.calls, [data.call]);
    }

    function test_selectedConfiguration() {
        ModuleConfigurations.selected = zurich;
        compare(presenter.state.configuration.uid, "z1");
        compare(Configuration.flagSource(presenter.state.configuration), "qrc:/flags/ch.png");
        const tags = Configuration.tagsOf(presenter.state.configuration);
        compare(tags.length, 5, "tags beyond the fifth are not shown");
        compare(tags[4].name, "c");
        compare(Configuration.flagSource(null), "qrc:/flags/undefined.png");
        compare(Configuration.tagsOf({ tags_count: 1, tag_0: { name: "x", color: "#000000" },
                                       tag_1: { name: "", color: "" } }).length, 1);
        presenter.configurationClicked();
        compare(harness.log, ["showConfigurationsScreen()"]);
    }

    function test_errorsAndCustomErrors() {
        ModuleVPN.vpnError("Daemon is not running");
        ModuleVPN.vpnCustomError("Refused", "Your plan ended", ["Renew", "Close"], ["https://127.0.0.1/renew", "close"]);
        ModuleAccount.accountCheckFailed("Network is unreachable");
        compare(harness.log, ["showError(Daemon is not running)",
            "showAlert(Refused,Your plan ended,Renew,Close,https://127.0.0.1/renew,close,false,close)",
            "showError(Network is unreachable)"]);
        compare(harness.alerts[0].modal, false);
    }

    // Connect while the local service refuses this user: the reason in full, not in the error bar.
    function test_refusedConnectShowsTheReason() {
        ModuleVPN.daemonRefusal = "The local service serves only members of the group \"staff\".";
        ModuleVPN.vpnError("The local service serves only members of the group \"staff\".");
        ModuleVPN.vpnError("Cannot connect to the local service");
        compare(harness.log, ["showDaemonRefusal(The local service serves only members of the group \"staff\".)",
                              "showError(Cannot connect to the local service)"]);
        ModuleVPN.daemonRefusal = "";
    }

    function test_forcedLogoutGoesToSplashOnce() {
        ModuleVPN.forceLogout();
        ModuleAccount.forceLogout();
        compare(ModuleAccount.count("doLogout"), 1, "one logout for the two demands");
        ModuleAccount.logoutSucceed();
        compare(harness.log, ["showSplashScreen()"]);
    }

    function test_bannerAndPlatformLinks() {
        compare(presenter.state.showBanner, false);
        ModuleBanner.isBannerAvailable = true;
        ModuleBanner.bannerImage = "/tmp/banner.png";
        ModuleBanner.isBannerVisible = true;
        compare(presenter.state.showBanner, true);
        compare(presenter.state.bannerImage, "file:////tmp/banner.png");

        compare(presenter.state.showPlatformLinks, false);
        ModulePlatformLinks.platformLinks = [{ name: "Android", click_url: "https://127.0.0.1/android",
                                               icon_file: "file:///tmp/a.png" }];
        ModulePlatformLinks.showPlatformLinks = true;
        compare(presenter.state.showPlatformLinks, true);
        compare(presenter.state.platformLinks.length, 1);
        presenter.platformLinkClicked("https://127.0.0.1/android");
        compare(ModuleFeatures.calls, ["doOpenBrowser"]);
        ModulePlatformLinks.showPlatformLinks = false;
        ModulePlatformLinks.platformLinks = [];
    }

    function test_deactivationUnwatchesEverything() {
        presenter.deactivate();
        const rendered = view.states.length;
        ModuleVPN.vpnConnected("Zurich");
        ModuleVPN.vpnError("late");
        ModuleConfigurations.selected = zurich;
        ModuleAccount.forceLogout();
        ModuleBanner.isBannerVisible = !ModuleBanner.isBannerVisible;
        compare(presenter.state.status, Home.Idle);
        compare(harness.log, []);
        compare(view.states.length, rendered);
    }
}
