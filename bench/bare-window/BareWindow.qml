import QtQuick 2.15
import QtQuick.Window 2.15

// The floor of any Qt Quick client: one window of the client's size, a coloured background and one text.
Window {
    width: 360
    height: 640
    visible: true
    color: "#2f6fd6"
    title: "Bare window"

    Text {
        anchors.centerIn: parent
        text: "Bare window"
        color: "white"
        font.pixelSize: 18
    }
}
