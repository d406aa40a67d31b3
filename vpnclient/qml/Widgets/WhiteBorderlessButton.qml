import QtQuick 2.15
import QtQuick.Controls 2.15
import "Theme.js" as Theme

// A white text button without a frame, for secondary actions on the blue screens.
Button {
    id: button

    property color textColor: Theme.white

    signal activated()

    implicitHeight: Theme.buttonHeight
    flat: true
    font.family: Theme.family
    font.pixelSize: Theme.bodySize
    font.bold: true
    focusPolicy: Qt.StrongFocus
    contentItem: Text {
        text: button.text
        font: button.font
        color: button.textColor
        opacity: button.down ? 0.7 : 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.mint
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    onClicked: activated()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
