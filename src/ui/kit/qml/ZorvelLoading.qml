import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The shared loading placeholder: a centred progress indicator.
Item {
    implicitWidth: 64
    implicitHeight: 64
    BusyIndicator {
        objectName: "zorvel-loading"
        anchors.centerIn: parent
        running: parent.visible
    }
}
