import QtQuick 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme
import "../Base/Configuration.mjs" as Configuration
import "Presenter.mjs" as P

FocusScope {
    id: view

    readonly property var presenter: new P.HomePresenter()
    readonly property bool logoVisible: true
    readonly property color backgroundColor: Theme.lightBlue
    property var viewState: presenter.state
    readonly property bool connected: viewState.status === P.Connected

    function updateState(oldState, newState) {
        viewState = newState;
    }

    // The selected configuration; opens the list.
    Rectangle {
        id: configurationButton
        anchors.top: parent.top
        anchors.topMargin: 108
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.spacingM
        height: content.implicitHeight + 2 * Theme.spacingM
        radius: Theme.cardRadius
        color: configurationArea.pressed ? Theme.darkBlue : Theme.panelBlue
        border.width: activeFocus ? 2 : 0
        border.color: Theme.mint
        activeFocusOnTab: true

        Column {
            id: content
            anchors.left: parent.left
            anchors.right: chevron.left
            anchors.margins: Theme.spacingM
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingXS
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: qsTr("Connect to…")
                color: Theme.white
                font.family: Theme.family
                font.pixelSize: Theme.captionSize
            }
            ConfigurationInfo {
                width: parent.width
                configuration: view.viewState.configuration
                fallbackName: qsTr("Undefined")
            }
        }
        Image {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingS
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            source: "qrc:/common/back.png"
            rotation: 180
            mirror: view.LayoutMirroring.enabled
        }
        MouseArea {
            id: configurationArea
            anchors.fill: parent
            onClicked: view.presenter.configurationClicked()
        }
        Keys.onReturnPressed: view.presenter.configurationClicked()
        Keys.onSpacePressed: view.presenter.configurationClicked()
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Connect to…") + " " + Configuration.configurationName(view.viewState.configuration, qsTr("Undefined"))
        Accessible.onPressAction: view.presenter.configurationClicked()
    }

    // The round action button: connect, or disconnect while anything is going on.
    Item {
        id: actionButton
        objectName: "actionButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: configurationButton.bottom
        anchors.topMargin: 72
        width: 110
        height: 110
        visible: view.viewState.configuration !== null
        activeFocusOnTab: visible
        focus: visible

        Image {
            anchors.fill: parent
            source: view.viewState.status === P.Idle ? "qrc:/home/button-idle.png" : "qrc:/home/button-active.png"
            scale: actionArea.pressed ? 0.95 : 1
            Behavior on scale { NumberAnimation { duration: 100 } }
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            radius: width / 2
            color: "transparent"
            border.width: actionButton.activeFocus ? 2 : 0
            border.color: Theme.mint
        }
        MouseArea {
            id: actionArea
            anchors.fill: parent
            onClicked: view.presenter.actionClicked()
        }
        Keys.onReturnPressed: view.presenter.actionClicked()
        Keys.onSpacePressed: view.presenter.actionClicked()
        Accessible.role: Accessible.Button
        Accessible.name: view.viewState.status === P.Idle ? qsTr("Connect") : qsTr("Disconnect")
        Accessible.onPressAction: view.presenter.actionClicked()
    }

    // The status line on a darker panel, so that its light text stays readable.
    Rectangle {
        id: statusPanel
        anchors.top: actionButton.bottom
        anchors.topMargin: Theme.spacingL
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 2 * Theme.spacingM, statusRow.implicitWidth + 2 * Theme.spacingM)
        height: statusRow.implicitHeight + 2 * Theme.spacingS
        radius: height / 2
        color: Theme.panelBlue

        Row {
            id: statusRow
            anchors.centerIn: parent
            spacing: Theme.spacingS
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                source: view.viewState.status === P.Idle ? "qrc:/home/status-idle.png"
                        : view.connected ? "qrc:/home/status-connected.png" : "qrc:/home/status-connecting.png"
                opacity: view.connected ? 1 : 0.6
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, statusPanel.parent.width - 2 * Theme.spacingM - 56)
                text: view.viewState.statusMessage
                color: view.connected ? "#8BFFE5" : "#99FFFFFF"
                font.family: Theme.family
                font.pixelSize: Theme.statusSize
                font.bold: true
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Column {
        anchors.top: statusPanel.bottom
        anchors.topMargin: Theme.spacingS
        anchors.horizontalCenter: parent.horizontalCenter
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: view.viewState.showConnectedTime
            text: view.viewState.connectedTime
            color: Theme.ink
            font.family: Theme.family
            font.pixelSize: Theme.labelSize
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: view.viewState.showConnectedAddress
            text: view.viewState.connectedAddress
            color: Theme.ink
            font.family: Theme.family
            font.pixelSize: Theme.labelSize
        }
    }

    // Links to the service's other platforms.
    Row {
        anchors.bottom: banner.top
        anchors.bottomMargin: Theme.spacingM
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Theme.spacingS
        visible: view.viewState.showPlatformLinks
        Repeater {
            model: view.viewState.platformLinks
            ImageButton {
                source: modelData.icon_file ? modelData.icon_file : ""
                name: modelData.name
                iconSize: 28
                onActivated: view.presenter.platformLinkClicked(modelData.click_url)
            }
        }
    }

    // The banner, full width at the bottom.
    Image {
        id: banner
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: view.viewState.showBanner
        height: visible ? (implicitWidth > 0 ? width * implicitHeight / implicitWidth : 40) : 0
        source: view.viewState.bannerImage
        fillMode: Image.PreserveAspectFit
        MouseArea {
            anchors.fill: parent
            onClicked: view.presenter.bannerClicked()
        }
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Offer")
        Accessible.onPressAction: view.presenter.bannerClicked()
    }
}
