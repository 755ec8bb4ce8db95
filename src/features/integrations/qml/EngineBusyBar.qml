import QtQuick
import Zorvelmoor.Ui

// The engine settings page's thin indeterminate progress bar: a primary
// segment sliding over a tinted track while shown.
Item {
    id: bar
    implicitHeight: 3
    clip: true

    Rectangle {
        anchors.fill: parent
        color: Theme.alpha(Theme.primary, 0.18)
    }
    Rectangle {
        id: segment
        width: bar.width * 0.35
        height: bar.height
        color: Theme.primary
        NumberAnimation on x {
            from: -segment.width
            to: bar.width
            duration: 1100
            loops: Animation.Infinite
            running: bar.visible
        }
    }
}
