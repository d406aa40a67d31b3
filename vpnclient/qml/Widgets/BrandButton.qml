import QtQuick 2.15
import QtQuick.Controls 2.15
import "Theme.js" as Theme

// A sign-in button with a brand mark on its leading side.
Button {
    id: button

    property url mark: ""

    signal activated()

    implicitHeight: Theme.buttonHeight
    implicitWidth: 240
    font.family: Theme.family
    font.pixelSize: Theme.labelSize
    focusPolicy: Qt.StrongFocus
    contentItem: Row {
        spacing: Theme.spacingS
        layoutDirection: button.mirrored ? Qt.RightToLeft : Qt.LeftToRight
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            source: button.mark
            sourceSize: Qt.size(40, 40)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font: button.font
            color: Theme.ink
        }
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: button.down ? Theme.divider : Theme.white
        border.width: button.visualFocus ? 3 : 0
        border.color: Theme.mint
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    onClicked: activated()
    Keys.onReturnPressed: clicked()
}
