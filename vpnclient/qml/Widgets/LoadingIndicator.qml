import QtQuick 2.15
import QtQuick.Controls 2.15

// Shown while a request runs.
BusyIndicator {
    visible: running
    Accessible.role: Accessible.Animation
    Accessible.name: qsTr("Loading")
}
