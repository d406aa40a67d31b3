import QtQuick 2.15
import "../Widgets/Theme.js" as Theme
import "Presenter.mjs" as P

Item {
    id: view

    readonly property var presenter: new P.SplashPresenter()
    readonly property bool logoVisible: true
    readonly property color backgroundColor: Theme.lightBlue
    property var viewState: presenter.state

    function updateState(oldState, newState) {
        viewState = newState;
        if (newState.startSplashTimer && !(oldState && oldState.startSplashTimer)) {
            splashTimer.restart();
        }
        if (newState.startRepeatTimer && !(oldState && oldState.startRepeatTimer)) {
            repeatTimer.restart();
        }
        if (!newState.startRepeatTimer) {
            repeatTimer.stop();
        }
    }

    Timer {
        id: splashTimer
        interval: 1000
        onTriggered: view.presenter.splashTimerFired()
    }
    Timer {
        id: repeatTimer
        interval: 15000
        onTriggered: view.presenter.repeatTimerFired()
    }

    Image {
        id: logo
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -Theme.spacingXL
        width: 160
        height: 160
        source: "qrc:/splash/logo.png"
        Accessible.role: Accessible.Graphic
        Accessible.name: qsTr("Lumenharbor")
    }
    // Made when the first request starts (a second into the splash), so that the first frame needs
    // none of Qt Quick Controls.
    Loader {
        anchors.top: logo.bottom
        anchors.topMargin: Theme.spacingXL
        anchors.horizontalCenter: parent.horizontalCenter
        active: view.viewState.loading
        source: "qrc:/qml/Widgets/LoadingIndicator.qml"
    }
}
