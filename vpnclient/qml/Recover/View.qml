import QtQuick 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme
import "Presenter.mjs" as P

FocusScope {
    id: view

    readonly property var presenter: new P.RecoverPresenter()
    readonly property bool logoVisible: true
    readonly property color backgroundColor: Theme.darkBlue
    property var viewState: presenter.state

    function updateState(oldState, newState) {
        viewState = newState;
    }

    ScreenHeader {
        id: header
        anchors.top: parent.top
        anchors.topMargin: 48
        anchors.left: parent.left
        anchors.right: parent.right
        title: qsTr("Recover")
        onBack: view.presenter.back()
    }
    Column {
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingL
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacingL
        anchors.rightMargin: Theme.spacingL
        spacing: Theme.spacingM
        enabled: !view.viewState.loading

        LineEditor {
            id: email
            width: parent.width
            focus: true
            placeholderText: qsTr("Email")
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onSubmitted: view.presenter.recover(email.text)
        }
        WhiteFrameButton {
            width: parent.width
            text: qsTr("RECOVER")
            opacity: view.viewState.loading ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 300 } }
            onActivated: view.presenter.recover(email.text)
        }
        LoadingIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: view.viewState.loading
        }
    }
}
