import QtQuick
import QtQuick.Layouts
import Zorvelmoor.Ui

// A savings progress bar from a per mille value (clamped to 0..1000): the
// filled part and the track are two weighted parts of the width, so 0 shows
// the track alone and 1000 the fill alone.
Item {
    id: bar
    property int permille: 0
    readonly property int clamped: Math.max(0, Math.min(1000, permille))
    implicitHeight: 8

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            objectName: bar.objectName !== "" ? bar.objectName + "-fill" : ""
            visible: bar.clamped > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: bar.clamped
            radius: height / 2
            color: Theme.primary
        }
        Rectangle {
            visible: bar.clamped < 1000
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1000 - bar.clamped
            radius: height / 2
            color: Theme.alpha(Theme.primary, 0.14)
        }
    }
}
