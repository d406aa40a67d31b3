import QtQuick 2.15
import "Theme.js" as Theme
import "../Base/Configuration.mjs" as Configuration

// A configuration as a line: flag, name, paid mark and up to five tags.
Item {
    id: info

    property var configuration: null
    property string fallbackName: ""
    property color textColor: Theme.white

    implicitHeight: column.implicitHeight

    Image {
        id: flag
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 24
        source: Configuration.flagSource(info.configuration)
        sourceSize: Qt.size(48, 36)
        onStatusChanged: if (status === Image.Error) source = Configuration.flagSource(null)
    }
    Column {
        id: column
        anchors.left: flag.right
        anchors.leftMargin: Theme.spacingM
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingXS

        Row {
            width: parent.width
            spacing: Theme.spacingS
            Text {
                width: Math.min(implicitWidth, parent.width - paid.width - Theme.spacingS)
                text: Configuration.configurationName(info.configuration, info.fallbackName)
                color: info.textColor
                font.family: Theme.family
                font.pixelSize: Theme.labelSize
                font.bold: true
                elide: Text.ElideRight
            }
            Image {
                id: paid
                visible: !!(info.configuration && info.configuration.is_paid)
                width: visible ? 16 : 0
                height: 16
                source: "qrc:/configurations/paid.png"
            }
        }
        Flow {
            width: parent.width
            spacing: Theme.spacingXS
            visible: tags.count > 0
            Repeater {
                id: tags
                model: Configuration.tagsOf(info.configuration)
                TagLabel {
                    text: modelData.name
                    color: modelData.color ? modelData.color : Theme.darkBlue
                }
            }
        }
    }
}
