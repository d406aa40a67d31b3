import QtQuick 2.15
import QtQuick.Controls 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme
import "Presenter.mjs" as P

FocusScope {
    id: view

    readonly property var presenter: new P.LogsPresenter()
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
        title: qsTr("Connection log")
        onBack: view.presenter.back()
    }
    ListView {
        objectName: "eventsList"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        focus: true
        model: view.viewState.events
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Connection log")

        // Roles of the events list model: uid, time, title, is_error, is_important.
        delegate: Item {
            readonly property bool isError: !!model.is_error
            readonly property bool isImportant: !!model.is_important
            width: ListView.view.width
            height: Math.max(48, texts.implicitHeight + 2 * Theme.spacingS)

            Rectangle {
                id: marker
                objectName: "marker"
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingM
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                visible: isError || isImportant
                color: isError ? Theme.logErrorMarker : Theme.logImportantMarker
            }
            Column {
                id: texts
                anchors.left: marker.right
                anchors.right: parent.right
                anchors.leftMargin: Theme.spacingS
                anchors.rightMargin: Theme.spacingM
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "timeText"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: model.time !== undefined ? model.time : ""
                    color: isError ? Theme.logErrorText : isImportant ? Theme.logImportantText : Theme.logTimeText
                    font.family: Theme.family
                    font.pixelSize: Theme.captionSize
                }
                Text {
                    objectName: "titleText"
                    horizontalAlignment: Text.AlignLeft
                    width: parent.width
                    text: model.title !== undefined ? model.title : ""
                    color: isError ? Theme.logErrorText : isImportant ? Theme.logImportantText : Theme.logTitleText
                    font.family: Theme.family
                    font.pixelSize: Theme.bodySize
                    wrapMode: Text.Wrap
                }
            }
            Accessible.role: Accessible.ListItem
            Accessible.name: (model.time !== undefined ? model.time + " " : "") + (model.title !== undefined ? model.title : "")
        }
    }
}
