import QtQuick 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme
import "Presenter.mjs" as P

// The window's title bar: drag to move, minimise, close to the tray, and the account menu.
Item {
    id: view

    property var window: null
    // Dark icons over the white account screens.
    property bool dark: false
    readonly property var presenter: new P.TitlebarPresenter(Qt.platform.os)
    property var viewState: presenter.state

    function updateState(oldState, newState) {
        viewState = newState;
    }

    height: 48

    MouseArea {
        anchors.fill: parent
        enabled: view.viewState.draggingEnabled && view.window !== null
        // The window follows the pointer until release (the desktop's own move where it has one).
        onPressed: view.window.startMove()
    }
    ImageButton {
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingXS
        anchors.verticalCenter: parent.verticalCenter
        visible: view.viewState.showMenuButton
        source: view.dark ? "qrc:/titlebar/account-dark.png" : "qrc:/titlebar/account.png"
        name: qsTr("Account")
        onActivated: view.presenter.menuClicked()
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingXS
        anchors.verticalCenter: parent.verticalCenter
        ImageButton {
            visible: view.viewState.showMinimizeButton
            source: view.dark ? "qrc:/titlebar/minimize-dark.png" : "qrc:/titlebar/minimize.png"
            name: qsTr("Minimize")
            onActivated: if (view.window) view.window.showMinimized()
        }
        ImageButton {
            visible: view.viewState.showCloseButton
            source: view.dark ? "qrc:/titlebar/close-dark.png" : "qrc:/titlebar/close.png"
            name: qsTr("Close")
            // The application keeps running in the tray.
            onActivated: if (view.window) view.window.hide()
        }
    }
}
