import QtQuick 2.15
import Qt.labs.platform 1.1 as Platform
import com.torvanesolutions.vpnclient 1.0

RootWindow {
    id: root

    fixedWidth: 360
    fixedHeight: 640
    visible: false
    title: qsTr("Lumenharbor")
    color: "#0f1b2d"

    property var trayIcon: null

    Component.onCompleted: {
        if (!startMinimized) {
            forceActivateWindow()
        }
    }

    onShowTrayIcon: {
        if (trayIcon) {
            trayIcon.destroy()
        }
        trayIcon = trayIconComponent.createObject(root)
    }

    Component {
        id: trayIconComponent

        Platform.SystemTrayIcon {
            visible: true
            icon.source: "qrc:/common-icon.png"
            tooltip: qsTr("Lumenharbor")
            onActivated: root.forceActivateWindow()
        }
    }

    Image {
        id: logo
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -40
        source: "qrc:/common-icon.png"
        width: 96
        height: 96
    }

    Text {
        id: brand
        anchors.top: logo.bottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Lumenharbor")
        color: "#ffffff"
        font.pixelSize: 24
    }

    Text {
        anchors.top: brand.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Starting…")
        color: "#9fb3c8"
        font.pixelSize: 14
    }
}
