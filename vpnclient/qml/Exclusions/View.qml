import QtQuick 2.15
import QtQuick.Controls 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme
import "Presenter.mjs" as P

FocusScope {
    id: view

    readonly property var presenter: new P.ExclusionsPresenter()
    readonly property bool logoVisible: false
    readonly property color backgroundColor: Theme.white
    property var viewState: presenter.state

    function updateState(oldState, newState) {
        viewState = newState;
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.white
    }
    ScreenHeader {
        id: header
        anchors.top: parent.top
        anchors.topMargin: 48
        anchors.left: parent.left
        anchors.right: parent.right
        dark: true
        title: qsTr("Applications outside the tunnel")
        onBack: view.presenter.back()
    }
    // The list changes beside the window (programs start, end, are ended on the command line).
    Timer {
        objectName: "refreshTimer"
        interval: 3000
        repeat: true
        running: true
        onTriggered: view.presenter.refresh()
    }
    ListView {
        objectName: "processesList"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        focus: true
        model: view.viewState.processes
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Applications outside the tunnel")

        delegate: Item {
            objectName: "processRow"
            readonly property var process: modelData
            width: ListView.view.width
            height: Math.max(64, texts.implicitHeight + 2 * Theme.spacingS)

            Column {
                id: texts
                anchors.left: parent.left
                anchors.right: endButton.left
                anchors.leftMargin: Theme.spacingL
                anchors.rightMargin: Theme.spacingS
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "nameText"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: process.name
                    color: Theme.ink
                    font.family: Theme.family
                    font.pixelSize: Theme.labelSize
                    font.bold: true
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "pidText"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: qsTr("Process %1").arg(process.pid)
                    color: Theme.secondaryInk
                    font.family: Theme.family
                    font.pixelSize: Theme.captionSize
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "commandText"
                    width: parent.width
                    visible: process.command !== ""
                    horizontalAlignment: Text.AlignLeft
                    text: process.command
                    color: Theme.logTimeText
                    font.family: Theme.family
                    font.pixelSize: Theme.captionSize
                    elide: Text.ElideRight
                }
            }
            WhiteBorderlessButton {
                id: endButton
                objectName: "endButton"
                anchors.right: parent.right
                // Its text ends where the divider does.
                anchors.rightMargin: Theme.spacingM
                anchors.verticalCenter: parent.verticalCenter
                textColor: Theme.darkBlue
                text: qsTr("End exclusion")
                Accessible.description: process.name
                onActivated: view.presenter.endExclusion(process.pid)
            }
            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: Theme.spacingL
                anchors.rightMargin: Theme.spacingL
                height: 1
                color: Theme.divider
            }
            Accessible.role: Accessible.ListItem
            Accessible.name: process.name + " " + process.pid
        }
    }
    Column {
        objectName: "emptyState"
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingXL
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacingL
        anchors.rightMargin: Theme.spacingL
        spacing: Theme.spacingS
        visible: view.viewState.showEmpty
        Text {
            objectName: "emptyText"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: qsTr("No applications run outside the tunnel")
            color: Theme.ink
            font.family: Theme.family
            font.pixelSize: Theme.labelSize
            font.bold: true
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The command moves to a line of its own rather than breaking at its hyphens. Mirrored with
        // the layout.
        Flow {
            objectName: "hint"
            width: parent.width
            spacing: Theme.spacingXS
            Text {
                objectName: "hintText"
                width: Math.min(implicitWidth, parent.width)
                text: qsTr("Start one with:")
                color: Theme.secondaryInk
                font.family: Theme.family
                font.pixelSize: Theme.bodySize
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "hintCommand"
                width: Math.min(implicitWidth, parent.width)
                text: "lumenharbor --exclude COMMAND"
                color: Theme.ink
                font.family: Theme.family
                font.pixelSize: Theme.bodySize
                font.bold: true
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
