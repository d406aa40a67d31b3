import QtQuick 2.15
import QtQuick.Controls 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme
import "Presenter.mjs" as P

FocusScope {
    id: view

    readonly property var presenter: new P.ConfigurationsPresenter()
    readonly property bool logoVisible: true
    readonly property color backgroundColor: Theme.darkBlue
    property var viewState: presenter.state
    property bool centred: false

    function updateState(oldState, newState) {
        viewState = newState;
        if (!centred && newState.selected !== "" && newState.configurations.length > 0) {
            centred = true;
            Qt.callLater(centreSelected);
        }
    }

    function centreSelected() {
        for (let index = 0; index < view.viewState.configurations.length; ++index) {
            if (view.viewState.configurations[index].uid === view.viewState.selected) {
                list.currentIndex = index;
                list.positionViewAtIndex(index, ListView.Center);
                return;
            }
        }
    }

    ScreenHeader {
        id: header
        anchors.top: parent.top
        anchors.topMargin: 48
        anchors.left: parent.left
        anchors.right: parent.right
        title: qsTr("Connect to…")
        onBack: view.presenter.close()
    }
    ListView {
        id: list
        objectName: "configurationsList"
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingS
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        focus: true
        keyNavigationEnabled: true
        model: view.viewState.configurations
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Connect to…")

        delegate: Rectangle {
            id: row
            readonly property bool selected: modelData.uid === view.viewState.selected
            width: ListView.view.width
            height: Math.max(56, info.implicitHeight + 2 * Theme.spacingS)
            color: area.pressed ? "#991D56A0" : selected ? "#3DA1F9" : area.containsMouse ? "#993DA1F9" : "transparent"
            border.width: row.ListView.isCurrentItem && list.activeFocus ? 2 : 0
            border.color: Theme.mint

            ConfigurationInfo {
                id: info
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: Theme.spacingM
                anchors.verticalCenter: parent.verticalCenter
                configuration: modelData
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                onClicked: view.presenter.select(modelData.uid)
            }
            Keys.onReturnPressed: view.presenter.select(modelData.uid)
            Accessible.role: Accessible.ListItem
            Accessible.name: modelData.name
            Accessible.selected: selected
            Accessible.onPressAction: view.presenter.select(modelData.uid)
        }
        Keys.onReturnPressed: if (currentItem) view.presenter.select(view.viewState.configurations[currentIndex].uid)
    }
}
