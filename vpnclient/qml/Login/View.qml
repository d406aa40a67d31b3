import QtQuick 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme
import "Presenter.mjs" as P

FocusScope {
    id: view

    readonly property var presenter: new P.LoginPresenter()
    readonly property bool logoVisible: true
    readonly property color backgroundColor: Theme.darkBlue
    property var viewState: presenter.state

    function updateState(oldState, newState) {
        viewState = newState;
    }

    function submit() {
        view.presenter.login(username.text, email.text, login.text, password.text);
    }

    ScreenHeader {
        id: header
        anchors.top: parent.top
        anchors.topMargin: 48
        anchors.left: parent.left
        anchors.right: parent.right
        title: qsTr("Login")
        onBack: view.presenter.back()
    }
    Column {
        id: form
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingL
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacingL
        anchors.rightMargin: Theme.spacingL
        spacing: Theme.spacingM
        enabled: !view.viewState.loading

        LineEditor {
            id: username
            width: parent.width
            visible: view.viewState.showUsernameField
            placeholderText: qsTr("Username")
            onSubmitted: view.submit()
        }
        LineEditor {
            id: email
            width: parent.width
            visible: view.viewState.showEmailField
            focus: visible
            placeholderText: qsTr("Email")
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onSubmitted: view.submit()
        }
        LineEditor {
            id: login
            width: parent.width
            visible: view.viewState.showLoginField
            placeholderText: qsTr("Username or Email")
            onSubmitted: view.submit()
        }
        LineEditor {
            id: password
            width: parent.width
            visible: view.viewState.showPasswordField
            placeholderText: qsTr("Password")
            echoMode: TextInput.Password
            onSubmitted: view.submit()
        }
        WhiteFrameButton {
            width: parent.width
            text: qsTr("LOGIN")
            opacity: view.viewState.loading ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 300 } }
            onActivated: view.submit()
        }
        Column {
            width: parent.width
            spacing: Theme.spacingS
            opacity: view.viewState.loading ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 300 } }
            WhiteBorderlessButton {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.viewState.showRestorePasswordButton
                text: qsTr("FORGOT PASSWORD")
                onActivated: view.presenter.forgotPassword()
            }
            AppleButton {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.viewState.showAppleSignInButton
                text: qsTr("Sign in with Apple")
                onActivated: view.presenter.appleSignIn()
            }
            GoogleButton {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.viewState.showGoogleSignInButton
                text: qsTr("Sign in with Google")
                onActivated: view.presenter.googleSignIn()
            }
        }
    }
    LoadingIndicator {
        anchors.top: form.bottom
        anchors.topMargin: -96
        anchors.horizontalCenter: parent.horizontalCenter
        running: view.viewState.loading
    }
}
