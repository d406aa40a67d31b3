import QtQuick 2.15
import QtQuick.Controls 2.15
import "../Widgets/Theme.js" as Theme

// A labelled switch row of the account page; the presenter decides the state.
Item {
    id: item

    property string text: ""
    property bool checked: false

    signal toggled()

    implicitHeight: 48

    Text {
        horizontalAlignment: Text.AlignLeft
        anchors.left: parent.left
        anchors.right: control.left
        anchors.leftMargin: Theme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        text: item.text
        color: Theme.darkBlue
        font.family: Theme.family
        font.pixelSize: Theme.labelSize
        font.bold: true
        elide: Text.ElideRight
    }
    Switch {
        id: control
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingM
        anchors.verticalCenter: parent.verticalCenter
        checked: item.checked
        // The stored setting answers; the switch follows it instead of its own click.
        onToggled: {
            checked = Qt.binding(() => item.checked);
            item.toggled();
        }
        Accessible.role: Accessible.CheckBox
        Accessible.name: item.text
        Accessible.checkable: true
        Accessible.checked: item.checked
    }
}
