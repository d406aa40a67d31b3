import QtQuick 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme

// The alert dialog's buttons, up to three, laid out from the trailing side: `answered(index)` gives
// the one pressed.
Flow {
    id: row

    objectName: "alertButtons"
    property var buttons: []

    signal answered(int index)

    // Mirrored with the layout, so the first button stays on the trailing side.
    layoutDirection: Qt.RightToLeft
    spacing: Theme.spacingS

    Repeater {
        model: 3
        WhiteBorderlessButton {
            visible: index < row.buttons.length
            text: visible ? row.buttons[index] : ""
            textColor: Theme.darkBlue
            focus: index === 0
            onActivated: row.answered(index)
        }
    }
}
