import QtQuick 2.15
import "../Widgets/Theme.js" as Theme

// A full-width action row of the account page.
Rectangle {
    id: item

    property string text: ""

    signal activated()

    implicitHeight: 48
    color: area.pressed ? Theme.divider : "transparent"
    activeFocusOnTab: true

    Text {
        horizontalAlignment: Text.AlignLeft
        anchors.left: parent.left
        anchors.right: chevron.left
        anchors.leftMargin: Theme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        text: item.text
        color: Theme.darkBlue
        font.family: Theme.family
        font.pixelSize: Theme.labelSize
        font.bold: true
        elide: Text.ElideRight
    }
    Image {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingM
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        source: "qrc:/common/chevron-dark.png"
        mirror: item.LayoutMirroring.enabled
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: item.activeFocus ? 2 : 0
        border.color: Theme.darkBlue
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: item.activated()
    }

    Keys.onReturnPressed: activated()
    Keys.onSpacePressed: activated()
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: activated()
}
