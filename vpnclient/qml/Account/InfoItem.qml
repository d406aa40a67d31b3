import QtQuick 2.15
import "../Widgets/Theme.js" as Theme

// A titled value of the account page, such as the subscription or a limit.
Item {
    id: item

    property string title: ""
    property string value: ""

    implicitHeight: column.implicitHeight + 2 * Theme.spacingS

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacingL
        anchors.rightMargin: Theme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            text: item.title
            color: Theme.secondaryInk
            font.family: Theme.family
            font.pixelSize: Theme.captionSize
            elide: Text.ElideRight
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            text: item.value
            color: Theme.ink
            font.family: Theme.family
            font.pixelSize: Theme.labelSize
            wrapMode: Text.Wrap
        }
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: title + ": " + value
}
