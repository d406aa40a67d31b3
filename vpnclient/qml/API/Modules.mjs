import { Account } from "Account.mjs";
import { Alerts } from "Alerts.mjs";
import { Banner } from "Banner.mjs";
import { Configurations } from "Configurations.mjs";
import { Exclusions } from "Exclusions.mjs";
import { Features } from "Features.mjs";
import { Notifications } from "Notifications.mjs";
import { PlatformLinks } from "PlatformLinks.mjs";
import { Provider } from "Provider.mjs";
import { Settings } from "Settings.mjs";
import { VPN } from "VPN.mjs";
import { VPNEvents } from "VPNEvents.mjs";
import { VPNStatistics } from "VPNStatistics.mjs";

// The map of bridges every presenter reaches the application through. `native` holds the
// application modules by their context names ("ModuleFeatures" ... "ModuleExclusions"), which
// scripts cannot see themselves; `localization` is the table of Localization.js.
export function createModules(native, localization) {
    return {
        localization: localization,
        features: new Features(native.ModuleFeatures),
        provider: new Provider(native.ModuleProvider),
        account: new Account(native.ModuleAccount),
        vpn: new VPN(native.ModuleVPN, localization),
        configurations: new Configurations(native.ModuleConfigurations),
        vpnStatistics: new VPNStatistics(native.ModuleVPNStatistics),
        settings: new Settings(native.ModuleSettings),
        vpnEvents: new VPNEvents(native.ModuleVPNEvents),
        banner: new Banner(native.ModuleBanner),
        notifications: new Notifications(native.ModuleNotifications),
        alerts: new Alerts(native.ModuleAlerts, localization),
        platformLinks: new PlatformLinks(native.ModulePlatformLinks),
        exclusions: new Exclusions(native.ModuleExclusions),
    };
}

// Disconnects every bridge from its module.
export function releaseModules(modules) {
    for (const key in modules) {
        const bridge = modules[key];
        if (bridge && typeof bridge.release === "function") {
            bridge.release();
        }
    }
}
