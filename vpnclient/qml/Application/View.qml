import QtQuick 2.15
import com.torvanesolutions.vpnclient 1.0

// The client's top-level window: a fixed 360×640 frame around the shell, which draws the screens.
// The window stays hidden until it has been built, so that a start in the tray shows nothing.
RootWindow {
    id: root

    fixedWidth: 360
    fixedHeight: 640
    visible: false
    title: qsTr("Lumenharbor")
    color: shell.backgroundColor

    Behavior on color {
        ColorAnimation {
            duration: 300
        }
    }

    // Cairo carries the Arabic-script glyphs that Roboto Condensed lacks; both are registered so that
    // texts of either script find a face whatever the layout direction.
    FontLoader {
        source: "qrc:/fonts/RobotoCondensed-Regular.ttf"
    }
    FontLoader {
        source: "qrc:/fonts/RobotoCondensed-Bold.ttf"
    }
    FontLoader {
        source: "qrc:/fonts/Cairo-Regular.ttf"
    }
    FontLoader {
        source: "qrc:/fonts/Cairo-Bold.ttf"
    }

    Shell {
        id: shell

        anchors.fill: parent
        window: root
        natives: ({
                ModuleFeatures: ModuleFeatures,
                ModuleProvider: ModuleProvider,
                ModuleAccount: ModuleAccount,
                ModuleVPN: ModuleVPN,
                ModuleConfigurations: ModuleConfigurations,
                ModuleVPNStatistics: ModuleVPNStatistics,
                ModuleSettings: ModuleSettings,
                ModuleVPNEvents: ModuleVPNEvents,
                ModuleBanner: ModuleBanner,
                ModuleNotifications: ModuleNotifications,
                ModuleAlerts: ModuleAlerts,
                ModulePlatformLinks: ModulePlatformLinks,
                ModuleExclusions: ModuleExclusions
            })
    }

    Component.onCompleted: {
        shell.activate();
        if (!startMinimized) {
            forceActivateWindow();
        }
        showTrayIcon.connect(shell.recreateTray);
    }
    Component.onDestruction: shell.deactivate()
}
