import QtQuick 2.15
import "Theme.js" as Theme

// The back button and the title of a screen.
Item {
    id: header

    property string title: ""
    property bool dark: false
    property bool showBack: true

    signal back()

    implicitHeight: 48

    ImageButton {
        id: backButton
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingS
        anchors.verticalCenter: parent.verticalCenter
        visible: header.showBack
        source: header.dark ? "qrc:/common/back-dark.png" : "qrc:/common/back.png"
        name: qsTr("Back")
        // Arrows point the other way in right-to-left layouts.
        mirror: header.LayoutMirroring.enabled
        onActivated: header.back()
    }
    Text {
        anchors.left: backButton.right
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacingS
        anchors.rightMargin: Theme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        color: header.dark ? Theme.ink : Theme.white
        font.family: Theme.family
        font.pixelSize: Theme.titleSize
        font.bold: true
        // A long title gets smaller before it loses its end.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Theme.statusSize
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
