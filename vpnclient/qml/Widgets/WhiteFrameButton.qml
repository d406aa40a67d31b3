import QtQuick 2.15
import QtQuick.Controls 2.15
import "Theme.js" as Theme

// The white outlined text button of the blue screens. `filled` makes it white with blue text, for
// the light blue background where white text would be too faint.
Button {
    id: button

    property bool filled: false

    signal activated()

    implicitHeight: Theme.buttonHeight
    implicitWidth: Math.max(160, contentItem.implicitWidth + 2 * Theme.spacingL)
    font.family: Theme.family
    font.pixelSize: Theme.labelSize
    font.bold: true
    focusPolicy: Qt.StrongFocus
    contentItem: Text {
        text: button.text
        font: button.font
        color: button.filled ? Theme.darkBlue : Theme.white
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: button.filled ? (button.down ? Theme.divider : Theme.white) : (button.down ? "#33FFFFFF" : "transparent")
        border.width: button.visualFocus ? 3 : 2
        border.color: button.visualFocus ? Theme.mint : Theme.white
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    onClicked: activated()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
