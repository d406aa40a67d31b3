import QtQuick 2.15
import QtQuick.Controls 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme
import "Presenter.mjs" as P

// The rating overlay over the whole window; `open()` shows it with a clean form.
FocusScope {
    id: view

    readonly property var presenter: new P.VPNRatingPresenter()
    property var viewState: presenter.state

    function updateState(oldState, newState) {
        viewState = newState;
        if (message.text !== newState.message) {
            message.text = newState.message;
        }
    }

    function open() {
        presenter.reset();
        thumbsUp.forceActiveFocus();
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scrim
        MouseArea {
            anchors.fill: parent
        }
    }
    Rectangle {
        id: card
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.spacingL
        height: content.implicitHeight + 2 * Theme.spacingL
        radius: Theme.cardRadius
        color: Theme.white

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
                text: qsTr("Rate the connection")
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
                text: qsTr("How was the connection quality?")
                color: Theme.secondaryInk
                font.family: Theme.family
                font.pixelSize: Theme.labelSize
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Theme.spacingXL
                ImageButton {
                    id: thumbsUp
                    width: 56
                    height: 56
                    iconSize: 32
                    source: view.viewState.thumbsUpSelected ? "qrc:/rating/thumb-up-selected.png" : "qrc:/rating/thumb-up.png"
                    name: qsTr("Good")
                    Accessible.checkable: true
                    Accessible.checked: view.viewState.thumbsUpSelected
                    onActivated: view.presenter.thumbsUp()
                }
                ImageButton {
                    width: 56
                    height: 56
                    iconSize: 32
                    source: view.viewState.thumbsDownSelected ? "qrc:/rating/thumb-down-selected.png" : "qrc:/rating/thumb-down.png"
                    name: qsTr("Bad")
                    Accessible.checkable: true
                    Accessible.checked: view.viewState.thumbsDownSelected
                    onActivated: view.presenter.thumbsDown()
                }
            }
            TextField {
                id: message
                width: parent.width
                placeholderText: qsTr("Tell us more")
                font.family: Theme.family
                font.pixelSize: Theme.labelSize
                selectByMouse: true
                onTextEdited: view.presenter.messageChanged(text)
                onAccepted: view.presenter.submit()
                Accessible.role: Accessible.EditableText
                Accessible.name: placeholderText
            }
            Row {
                anchors.right: parent.right
                spacing: Theme.spacingS
                WhiteBorderlessButton {
                    text: qsTr("Close")
                    textColor: Theme.darkBlue
                    onActivated: view.presenter.close()
                }
                WhiteBorderlessButton {
                    visible: view.viewState.submitEnabled
                    text: qsTr("Submit")
                    textColor: Theme.darkBlue
                    onActivated: view.presenter.submit()
                }
            }
        }
    }
    Keys.onEscapePressed: view.presenter.close()
}
