import QtQuick 2.15
import com.torvanesolutions.vpnclient 1.0

// Reports which modules the root view sees while it is being created and whether the alerts
// module follows the registered configurations module, then quits.
RootWindow {
    readonly property var seen: [
        typeof ModuleFeatures, typeof ModuleProvider, typeof ModuleAccount, typeof ModuleVPN,
        typeof ModuleConfigurations, typeof ModuleVPNStatistics, typeof ModuleSettings,
        typeof ModuleVPNEvents, typeof ModuleBanner, typeof ModuleNotifications, typeof ModuleAlerts,
        typeof ModulePlatformLinks, typeof ModuleExclusions
    ]

    // What the configurations module reports about updates reaches the alerts module.
    property string relayed: "nothing"

    Connections {
        target: ModuleAlerts
        function onManualUpdateAvailable(url) { relayed = url }
    }

    Component.onCompleted: {
        ModuleConfigurations.manualUpdateAvailable("https://update.example.test/")
        console.log("alerts relayed: " + relayed)
        console.log("modules seen: " + seen.join(","))
        console.log("window fixed size: " + fixedWidth + "x" + fixedHeight + " minimized " + startMinimized)
        Qt.exit(7)
    }
}
