import QtQuick 2.15
import "../Widgets"
import "../Widgets/Theme.js" as Theme
import "Presenter.mjs" as P

FocusScope {
    id: view

    readonly property var presenter: new P.RegisterPresenter()
    readonly property bool logoVisible: true
    readonly property color backgroundColor: Theme.darkBlue
    property var viewState: presenter.state

    function updateState(oldState, newState) {
        viewState = newState;
    }

    function submit() {
        view.presenter.register(username.text, email.text, password.text, referral.text);
    }

    ScreenHeader {
        id: header
        anchors.top: parent.top
        anchors.topMargin: 48
        anchors.left: parent.left
        anchors.right: parent.right
        title: qsTr("Registration")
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
            id: password
            width: parent.width
            visible: view.viewState.showPasswordField
            placeholderText: qsTr("Password")
            echoMode: TextInput.Password
            onSubmitted: view.submit()
        }
        LineEditor {
            id: referral
            width: parent.width
            visible: view.viewState.showReferralCodeField
            placeholderText: qsTr("Referral (optional)")
            onSubmitted: view.submit()
        }
        WhiteFrameButton {
            width: parent.width
            text: qsTr("REGISTER")
            opacity: view.viewState.loading ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 300 } }
            onActivated: view.submit()
        }
        Text {
            width: parent.width
            visible: view.viewState.showLinks
            text: view.viewState.linksHtml
            textFormat: Text.StyledText
            linkColor: Theme.mint
            color: Theme.white
            font.family: Theme.family
            font.pixelSize: Theme.bodySize
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            onLinkActivated: view.presenter.linkActivated(link)
            Accessible.role: Accessible.StaticText
            Accessible.name: text.replace(/<[^>]*>/g, "")
        }
        Column {
            width: parent.width
            spacing: Theme.spacingS
            opacity: view.viewState.loading ? 0 : 1
            AppleButton {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.viewState.showAppleSignUpButton
                text: qsTr("Sign up with Apple")
                onActivated: view.presenter.appleSignUp()
            }
            GoogleButton {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.viewState.showGoogleSignUpButton
                text: qsTr("Sign up with Google")
                onActivated: view.presenter.googleSignUp()
            }
        }
    }
    LoadingIndicator {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 96
        anchors.horizontalCenter: parent.horizontalCenter
        running: view.viewState.loading
    }
}
