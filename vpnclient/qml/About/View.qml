import QtQuick 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme
import "../Account"
import "Presenter.mjs" as P

FocusScope {
    id: view

    readonly property var presenter: new P.AboutPresenter()
    readonly property bool logoVisible: false
    readonly property color backgroundColor: Theme.white
    property var viewState: presenter.state

    function updateState(oldState, newState) {
        viewState = newState;
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.white
    }
    ScreenHeader {
        id: header
        anchors.top: parent.top
        anchors.topMargin: 48
        anchors.left: parent.left
        anchors.right: parent.right
        dark: true
        title: qsTr("About")
        onBack: view.presenter.back()
    }
    Column {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        ButtonItem {
            width: parent.width
            visible: view.viewState.showTermsOfServiceButton
            text: qsTr("TERMS OF SERVICE")
            onActivated: view.presenter.termsOfService()
        }
        ButtonItem {
            width: parent.width
            visible: view.viewState.showPrivacyPolicyButton
            text: qsTr("PRIVACY POLICY")
            onActivated: view.presenter.privacyPolicy()
        }
        ButtonItem {
            width: parent.width
            visible: view.viewState.showSupportButton
            text: qsTr("SUPPORT")
            onActivated: view.presenter.support()
        }
    }
    Text {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingXL
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.spacingL
        visible: view.viewState.showInformation
        text: view.viewState.information
        color: view.viewState.infoClickable ? Theme.darkBlue : Theme.secondaryInk
        font.family: Theme.family
        font.pixelSize: Theme.bodySize
        font.underline: view.viewState.infoClickable && infoArea.containsMouse
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        MouseArea {
            id: infoArea
            anchors.fill: parent
            hoverEnabled: true
            enabled: view.viewState.infoClickable
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: view.presenter.informationClicked()
        }
        Accessible.role: view.viewState.infoClickable ? Accessible.Link : Accessible.StaticText
        Accessible.name: text
        Accessible.onPressAction: view.presenter.informationClicked()
    }
}
