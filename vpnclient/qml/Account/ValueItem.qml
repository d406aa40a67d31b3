import QtQuick 2.15
import "../Widgets/Theme.js" as Theme

// The account's name, as the heading of the page.
Item {
    id: item

    property string title: ""
    property string value: ""

    implicitHeight: column.implicitHeight + 2 * Theme.spacingM

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacingL
        anchors.rightMargin: Theme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        Text {
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            text: item.title
            color: Theme.secondaryInk
            font.family: Theme.family
            font.pixelSize: Theme.captionSize
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            text: item.value
            color: Theme.ink
            font.family: Theme.family
            font.pixelSize: Theme.titleSize
            font.bold: true
            elide: Text.ElideMiddle
        }
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: title + ": " + value
}
