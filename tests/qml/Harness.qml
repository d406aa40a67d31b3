import QtQuick 2.15
import "qrc:/qml/API/Modules.mjs" as API
import "qrc:/qml/Localization.js" as Localization

// Presenter tests: the real bridges over the stub modules, a root that records what a screen asks
// of it, and a view that records every state it is given.
QtObject {
    property var modules: null
    property var log: []

    readonly property var natives: [ModuleFeatures, ModuleProvider, ModuleAccount, ModuleVPN, ModuleConfigurations,
        ModuleVPNStatistics, ModuleSettings, ModuleVPNEvents, ModuleBanner, ModuleNotifications, ModuleAlerts,
        ModulePlatformLinks, ModuleExclusions]

    function create() {
        log = [];
        modules = API.createModules({
            ModuleFeatures: ModuleFeatures, ModuleProvider: ModuleProvider, ModuleAccount: ModuleAccount,
            ModuleVPN: ModuleVPN, ModuleConfigurations: ModuleConfigurations,
            ModuleVPNStatistics: ModuleVPNStatistics, ModuleSettings: ModuleSettings,
            ModuleVPNEvents: ModuleVPNEvents, ModuleBanner: ModuleBanner,
            ModuleNotifications: ModuleNotifications, ModuleAlerts: ModuleAlerts,
            ModulePlatformLinks: ModulePlatformLinks, ModuleExclusions: ModuleExclusions,
        }, Localization.table());
        return modules;
    }

    function release() {
        API.releaseModules(modules);
        for (const module of natives) {
            module.clearCalls();
        }
    }

    // Every call on the root is logged as "name(arguments)"; alerts keep their actions in `alerts`.
    property var alerts: []
    function root() {
        alerts = [];
        const target = { modules: modules };
        const entries = log;
        const shown = alerts;
        return new Proxy(target, {
            get(object, name) {
                if (name in object) {
                    return object[name];
                }
                return function() {
                    const args = Array.from(arguments);
                    if (name === "showAlert") {
                        shown.push({ title: args[0], message: args[1], buttons: args[2], actions: args[3],
                                     modal: args[4], close: args[5] });
                    }
                    entries.push(name + "(" + args.filter(a => typeof a !== "function").join(",") + ")");
                };
            },
        });
    }

    function view() {
        return {
            states: [],
            updateState(oldState, newState) { this.states.push(newState); },
        };
    }

    function calls() {
        const all = [];
        for (const module of natives) {
            for (const call of module.calls) {
                all.push(call);
            }
        }
        return all;
    }
}
