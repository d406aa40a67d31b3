import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    id: root

    width: 380
    height: 640
    visible: true
    title: qsTr("Lumenharbor")
    color: "#0f1b2d"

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
