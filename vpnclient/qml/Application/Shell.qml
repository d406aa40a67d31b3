import QtQuick 2.15
import "../Widgets/Theme.js" as Theme
import "../Titlebar" as Titlebar
import "../API/Modules.mjs" as API
import "../Localization.js" as Localization
import "Presenter.mjs" as P

// Everything inside the root window: the screens with their navigation, the logo, the title bar,
// the error bar, the alert queue's dialog and the rating overlay. The window supplies the
// application modules (`natives`, by their context names) and takes its colour from
// `backgroundColor`.
Item {
    id: shell

    property var window: null
    property var natives: ({})
    property color backgroundColor: Theme.lightBlue
    property var modules: null
    property var presenter: null
    property var viewState: ({ alert: null, showVPNRating: false })
    property var current: null
    property string currentName: ""
    property var tray: null
    readonly property var accountFamily: ["Account", "Logs", "About", "Exclusions"]
    readonly property int duration: 300

    // Builds the bridges over the window's modules and shows the first screen.
    function activate() {
        modules = API.createModules(natives, Localization.table());
        presenter = new P.ApplicationPresenter(modules);
        titlebar.presenter.activate(titlebar, presenter);
        presenter.activate(shell);
    }

    function deactivate() {
        destroyTray();
        if (current) {
            current.presenter.deactivate();
        }
        titlebar.presenter.deactivate();
        if (rating.item) {
            rating.item.presenter.deactivate();
        }
        presenter.deactivate();
        API.releaseModules(modules);
    }

    function updateState(oldState, newState) {
        viewState = newState;
        if (newState.showVPNRating && !(oldState && oldState.showVPNRating)) {
            rating.active = true;
            rating.item.open();
        }
    }

    function currentPresenter() {
        return current ? current.presenter : null;
    }

    function showError(text) {
        errorBar.show(text);
    }

    function slide(screen, from, to, leaving) {
        const animation = slideAnimation.createObject(shell, { target: screen, from: from, to: to });
        animation.finished.connect(() => {
            if (leaving) {
                screen.presenter.deactivate();
                screen.destroy();
            }
            animation.destroy();
        });
        animation.start();
    }

    // Shows a screen and returns the name of the one before it.
    function showScreen(name, from) {
        const previous = current;
        const previousName = currentName;
        const rightToLeft = Qt.application.layoutDirection === Qt.RightToLeft;
        const fromRight = (from === "right") !== rightToLeft;
        const entersFamily = accountFamily.indexOf(name) >= 0;
        const leftFamily = accountFamily.indexOf(previousName) >= 0;
        const width = shell.width;

        const component = Qt.createComponent("qrc:/qml/" + name + "/View.qml");
        if (component.status !== Component.Ready) {
            console.warn(component.errorString());
            return previousName;
        }
        const screen = component.createObject(screens, {
            x: previous ? (fromRight ? width : -width) : 0, y: 0, z: entersFamily ? 1 : 0,
        });
        // Bound, not copied: the first screen is made before the window has given the shell its size.
        screen.width = Qt.binding(() => screens.width);
        screen.height = Qt.binding(() => screens.height);
        current = screen;
        currentName = name;
        screen.presenter.activate(screen, presenter);
        logo.opacity = screen.logoVisible ? 0.9 : 0;
        if (!entersFamily) {
            backgroundColor = screen.backgroundColor;
        }
        titlebar.dark = entersFamily;
        screen.forceActiveFocus();

        if (previous) {
            const out = fromRight ? -width : width;
            if (entersFamily && !leftFamily) {
                slide(screen, screen.x, 0, false);
                slide(previous, previous.x, previous.x, true);
            } else if (!entersFamily && leftFamily) {
                screen.x = 0;
                previous.z = 2;
                slide(previous, previous.x, out, true);
            } else {
                slide(screen, screen.x, 0, false);
                slide(previous, previous.x, out, true);
            }
        }
        return previousName;
    }

    function recreateTray() {
        destroyTray();
        const component = Qt.createComponent("qrc:/qml/Tray/View.qml");
        if (component.status !== Component.Ready) {
            console.warn(component.errorString());
            return;
        }
        tray = component.createObject(shell, { window: shell.window, localization: modules.localization });
        tray.presenter.activate(tray, presenter);
    }

    function destroyTray() {
        if (tray) {
            tray.presenter.deactivate();
            tray.destroy();
            tray = null;
        }
    }

    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    Component {
        id: slideAnimation
        NumberAnimation {
            property: "x"
            duration: shell.duration
            easing.type: Easing.OutCubic
        }
    }

    Image {
        id: logo
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingM
        anchors.top: parent.top
        anchors.topMargin: 56
        width: 34
        height: 40
        source: "qrc:/common/logo.png"
        opacity: 0
        z: 1
        Behavior on opacity { NumberAnimation { duration: shell.duration } }
        Accessible.ignored: true
    }
    Item {
        id: screens
        anchors.fill: parent
        clip: true
    }
    Titlebar.View {
        id: titlebar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        window: shell.window
        z: 3
    }
    ErrorBar {
        id: errorBar
        objectName: "errorBar"
        z: 4
    }
    AlertDialog {
        objectName: "alertDialog"
        anchors.fill: parent
        alert: shell.viewState.alert
        z: 5
        onAnswered: shell.presenter.hideAlert(index)
    }
    // The rating overlay is made the first time it is asked for; most runs never show it.
    Loader {
        id: rating
        anchors.fill: parent
        visible: shell.viewState.showVPNRating
        z: 6
        active: false
        source: "qrc:/qml/VPNRating/View.qml"
        onLoaded: {
            item.objectName = "rating";
            item.visible = Qt.binding(() => shell.viewState.showVPNRating);
            item.presenter.activate(item, shell.presenter);
        }
    }
}
