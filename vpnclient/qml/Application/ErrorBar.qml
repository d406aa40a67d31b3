import QtQuick 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme

// A bar that slides up from the bottom with an error and hides itself after 3000 ms; a new text
// starts the time again.
Rectangle {
    id: bar

    property string text: ""
    property bool shown: false
    // Only the part that shows is animated, so that the window taking its size at start does not
    // sweep the bar across it.
    property real revealed: shown ? height : 0

    function show(message) {
        text = message;
        shown = true;
        hideTimer.restart();
    }

    function hide() {
        shown = false;
        hideTimer.stop();
    }

    width: parent.width
    height: Math.max(56, label.implicitHeight + 2 * Theme.spacingM)
    y: parent.height - revealed
    visible: revealed > 0
    color: Theme.errorBackground
    Behavior on revealed { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

    Timer {
        id: hideTimer
        objectName: "hideTimer"
        interval: 3000
        onTriggered: bar.hide()
    }
    MouseArea {
        anchors.fill: parent
        onClicked: bar.hide()
    }
    Text {
        horizontalAlignment: Text.AlignLeft
        id: label
        anchors.left: parent.left
        anchors.right: close.left
        anchors.leftMargin: Theme.spacingM
        anchors.verticalCenter: parent.verticalCenter
        text: bar.text
        color: Theme.errorText
        font.family: Theme.family
        font.pixelSize: 16
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
    ImageButton {
        id: close
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingXS
        anchors.verticalCenter: parent.verticalCenter
        source: "qrc:/common/close-dark.png"
        name: qsTr("Close")
        onActivated: bar.hide()
    }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
}
