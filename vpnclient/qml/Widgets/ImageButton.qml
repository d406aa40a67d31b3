import QtQuick 2.15
import "Theme.js" as Theme

// An icon that acts as a button; `name` is what a screen reader says for it.
Item {
    id: button

    property url source: ""
    property string name: ""
    property int iconSize: 24
    property bool mirror: false

    signal activated()

    implicitWidth: 40
    implicitHeight: 40
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: area.pressed ? "#33FFFFFF" : "transparent"
        border.width: button.activeFocus ? 2 : 0
        border.color: Theme.mint
    }
    Image {
        anchors.centerIn: parent
        width: button.iconSize
        height: button.iconSize
        source: button.source
        mirror: button.mirror
        sourceSize: Qt.size(2 * button.iconSize, 2 * button.iconSize)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.activated()
    }

    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()
    Keys.onSpacePressed: activated()
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.focusable: true
    Accessible.onPressAction: activated()
}
