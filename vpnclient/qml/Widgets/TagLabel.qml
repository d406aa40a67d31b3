import QtQuick 2.15
import "Theme.js" as Theme

// A small rounded label with a text on a colour of its own.
Rectangle {
    id: tag

    property string text: ""

    implicitWidth: label.implicitWidth + 2 * Theme.spacingS
    implicitHeight: label.implicitHeight + Theme.spacingXS
    radius: Theme.tagRadius
    color: Theme.darkBlue

    Text {
        id: label
        anchors.centerIn: parent
        text: tag.text
        color: Theme.white
        font.family: Theme.family
        font.pixelSize: Theme.captionSize
        font.bold: true
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
