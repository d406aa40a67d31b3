import QtQuick 2.15
import "../Widgets/Theme.js" as Theme

// The dialog of the alert queue: title, message and up to three buttons laid out from the right.
// `answered(index)` gives the button, or -1 for a click outside the dialog.
FocusScope {
    id: dialog

    property var alert: null
    // What was last shown stays while the dialog fades out.
    property var shown: ({ title: "", message: "", buttons: [] })

    signal answered(int index)

    onAlertChanged: {
        if (alert) {
            shown = alert;
            buttonRow.active = true;
            forceActiveFocus();
        }
    }

    visible: opacity > 0
    opacity: alert ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 300 } }

    Rectangle {
        anchors.fill: parent
        color: Theme.scrim
        MouseArea {
            anchors.fill: parent
            enabled: dialog.alert !== null
            onClicked: dialog.answered(-1)
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.spacingL
        height: content.implicitHeight + 2 * Theme.spacingL
        radius: Theme.cardRadius
        color: Theme.white
        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: Theme.spacingL
            spacing: Theme.spacingM

            Text {
                horizontalAlignment: Text.AlignLeft
                width: parent.width
                text: dialog.shown.title
                color: Theme.ink
                font.family: Theme.family
                font.pixelSize: Theme.titleSize
                font.bold: true
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                width: parent.width
                text: dialog.shown.message
                color: Theme.secondaryInk
                font.family: Theme.family
                font.pixelSize: Theme.labelSize
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // The buttons are made with the first alert, so that a start without one needs none of
            // Qt Quick Controls.
            Loader {
                id: buttonRow
                width: parent.width
                focus: true
                active: false
                source: "qrc:/qml/Application/AlertButtons.qml"
                onLoaded: {
                    item.buttons = Qt.binding(() => dialog.shown.buttons);
                    item.answered.connect(dialog.answered);
                }
            }
        }
    }
    Keys.onEscapePressed: answered(-1)
    Accessible.role: Accessible.Dialog
    Accessible.name: shown.title
}
