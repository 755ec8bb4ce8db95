import QtQuick
import Zorvelmoor.Ui

// The two-colour bar of a plan's periods: `done` posted, `remaining` still to
// post, in proportion; an empty plan shows only the track.
Item {
    id: root
    property int done: 0
    property int remaining: 0
    implicitHeight: 6
    implicitWidth: 120

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.surfaceContainerHighest
    }
    Rectangle {
        objectName: "installment_progress_done"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        radius: height / 2
        width: root.done + root.remaining > 0 ? parent.width * root.done / (root.done + root.remaining) : 0
        color: Theme.primary
    }
}
