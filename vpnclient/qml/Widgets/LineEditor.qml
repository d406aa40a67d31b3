import QtQuick 2.15
import QtQuick.Controls 2.15
import "Theme.js" as Theme

// A single-line text field with a placeholder, on the dark blue forms.
TextField {
    id: field

    signal submitted()

    implicitHeight: Theme.buttonHeight
    leftPadding: Theme.spacingM
    rightPadding: Theme.spacingM
    color: Theme.ink
    placeholderTextColor: Theme.secondaryInk
    selectByMouse: true
    font.family: Theme.family
    font.pixelSize: Theme.labelSize
    opacity: enabled ? 1 : 0.6
    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.white
        border.width: field.activeFocus ? 2 : 0
        border.color: Theme.mint
    }

    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText
    Accessible.passwordEdit: echoMode === TextInput.Password
    onAccepted: submitted()
}
