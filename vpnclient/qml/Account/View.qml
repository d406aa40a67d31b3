import QtQuick 2.15
import QtQuick.Controls 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme
import "Presenter.mjs" as P

FocusScope {
    id: view

    readonly property var presenter: new P.AccountPresenter()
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
        title: qsTr("Account")
        onBack: view.presenter.close()
    }
    Flickable {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.height
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: parent.width
            spacing: 0

            ValueItem {
                width: parent.width
                visible: view.viewState.showName
                title: qsTr("Account")
                value: view.viewState.name
            }
            InfoItem {
                width: parent.width
                visible: view.viewState.showSubscriptionInfo
                title: qsTr("Subscription")
                value: view.viewState.subscriptionName
            }
            InfoItem {
                width: parent.width
                visible: view.viewState.showExpirationDate
                title: qsTr("Subscription expiration")
                value: view.viewState.expirationDate
            }
            InfoItem {
                width: parent.width
                visible: view.viewState.showTimeLimit
                title: qsTr("Connection time limit")
                value: view.viewState.timeLimit
            }
            InfoItem {
                width: parent.width
                visible: view.viewState.showDataLimit
                title: qsTr("Data transfer limit")
                value: view.viewState.dataLimit
            }
            Rectangle {
                width: parent.width - 2 * Theme.spacingL
                x: Theme.spacingL
                height: 1
                color: Theme.divider
            }
            ButtonItem {
                width: parent.width
                visible: view.viewState.showManageAccountButton
                text: qsTr("MANAGE ACCOUNT")
                onActivated: view.presenter.manageAccount()
            }
            ButtonItem {
                width: parent.width
                visible: view.viewState.showSubscribeButton
                text: qsTr("SUBSCRIBE")
                onActivated: view.presenter.subscribe()
            }
            ButtonItem {
                width: parent.width
                visible: view.viewState.showRenewSubscriptionButton
                text: qsTr("RENEW SUBSCRIPTION")
                onActivated: view.presenter.subscribe()
            }
            SwitchItem {
                width: parent.width
                visible: view.viewState.showVPNKillSwitch
                text: qsTr("VPN KILLSWITCH")
                checked: view.viewState.vpnKillSwitchEnabled
                onToggled: view.presenter.toggleVPNKillSwitch()
            }
            SwitchItem {
                objectName: "localNetworkAccessSwitch"
                width: parent.width
                visible: view.viewState.showLocalNetworkAccess
                text: qsTr("Allow local network access")
                checked: view.viewState.localNetworkAccessEnabled
                onToggled: view.presenter.toggleLocalNetworkAccess()
            }
            ButtonItem {
                objectName: "exclusionsButton"
                width: parent.width
                visible: view.viewState.showExclusions
                text: qsTr("Applications outside the tunnel")
                onActivated: view.presenter.showExclusions()
            }
            ButtonItem {
                width: parent.width
                visible: view.viewState.showConnectionLog
                text: qsTr("CONNECTION LOG")
                onActivated: view.presenter.showLogs()
            }
            ButtonItem {
                width: parent.width
                text: qsTr("ABOUT")
                onActivated: view.presenter.showAbout()
            }
            ButtonItem {
                width: parent.width
                visible: view.viewState.showLogoutButton
                text: qsTr("LOGOUT")
                onActivated: view.presenter.logout()
            }
        }
    }
}
