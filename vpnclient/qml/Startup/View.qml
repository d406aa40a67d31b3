import QtQuick 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme
import "Presenter.mjs" as P

Item {
    id: view

    readonly property var presenter: new P.StartupPresenter()
    readonly property bool logoVisible: false
    readonly property color backgroundColor: Theme.lightBlue
    property var viewState: presenter.state

    function updateState(oldState, newState) {
        viewState = newState;
    }

    Image {
        id: mark
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 96
        width: 120
        height: 120
        source: "qrc:/splash/logo.png"
        Accessible.ignored: true
    }
    Column {
        anchors.top: mark.bottom
        anchors.topMargin: Theme.spacingL
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.spacingL
        spacing: Theme.spacingS
        Text {
            width: parent.width
            visible: view.viewState.showTitle
            text: qsTr("Protect your privacy with a VPN tunnel")
            color: Theme.ink
            font.family: Theme.family
            font.pixelSize: Theme.titleSize
            font.bold: true
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: parent.width
            visible: view.viewState.showSubtitle
            text: qsTr("VPN Service encrypts your connection and provides you with an anonymous IP to protect your privacy.")
            color: Theme.ink
            font.family: Theme.family
            font.pixelSize: Theme.labelSize
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Column {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 72
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Theme.spacingM
        WhiteFrameButton {
            id: loginButton
            width: 240
            filled: true
            visible: view.viewState.showLoginButton
            text: qsTr("LOGIN")
            focus: true
            onActivated: view.presenter.login()
        }
        WhiteFrameButton {
            width: 240
            filled: true
            visible: view.viewState.showRegisterButton
            text: qsTr("REGISTER")
            onActivated: view.presenter.register()
        }
    }
}
