import QtQuick 2.15
import Qt.labs.platform 1.1
import "Presenter.mjs" as P

// The tray icon: red while idle, green while a connection starts, runs or ends, and its menu.
SystemTrayIcon {
    id: view

    property var window: null
    property var localization: ({})
    readonly property var presenter: new P.TrayPresenter(localization)
    property var viewState: presenter.state

    function updateState(oldState, newState) {
        viewState = newState;
    }

    function showTrayMessage(title, text, critical) {
        showMessage(title, text, critical ? SystemTrayIcon.Critical : SystemTrayIcon.Information);
    }

    function showWindow() {
        if (!window) {
            return;
        }
        if (typeof window.forceActivateWindow === "function") {
            window.forceActivateWindow();
        } else {
            window.show();
            window.raise();
            window.requestActivate();
        }
    }

    // Shown once the icon is set, so the tray never gets an empty icon.
    Component.onCompleted: visible = true
    tooltip: viewState.statusMessage
    icon.source: "qrc:/icons/ico-status-" + Qt.platform.os + (viewState.showDisconnectAction ? "-green" : "-red") + ".png"
    onActivated: if (reason === SystemTrayIcon.Trigger) showWindow()

    menu: Menu {
        onAboutToShow: {
            showItem.visible = view.window !== null && !view.window.visible;
            hideItem.visible = view.window !== null && view.window.visible;
        }
        MenuItem {
            visible: false
            enabled: false
            text: view.viewState.statusMessage
        }
        MenuItem {
            visible: view.viewState.vpnAvailable && view.viewState.showConnectAction
            text: view.viewState.configuration ? qsTr("Connect to %1").arg(view.viewState.configuration.name) : qsTr("Connect")
            onTriggered: view.presenter.connect()
        }
        MenuItem {
            visible: view.viewState.vpnAvailable && view.viewState.showDisconnectAction
            text: view.viewState.configuration ? qsTr("Disconnect from %1").arg(view.viewState.configuration.name)
                                           : qsTr("Disconnect")
            onTriggered: view.presenter.disconnect()
        }
        MenuSeparator {}
        MenuItem {
            id: showItem
            text: qsTr("Show")
            onTriggered: view.showWindow()
        }
        MenuItem {
            id: hideItem
            text: qsTr("Hide")
            onTriggered: if (view.window) view.window.hide()
        }
        MenuItem {
            text: qsTr("Quit")
            onTriggered: view.presenter.quit()
        }
    }
}
