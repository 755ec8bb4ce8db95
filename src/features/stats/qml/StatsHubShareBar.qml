import QtQuick
import Zorvelmoor.Ui

// A share bar of the hub cards: 4 high, filled to `ratio` basis points
// (at least 1 %, at most the whole bar).
Rectangle {
    property int ratio: 0
    property color fill: Theme.primary
    implicitHeight: 4
    radius: 2
    color: Theme.surfaceContainerHighest
    Rectangle {
        width: parent.width * Math.min(1, Math.max(0.01, parent.ratio / 10000))
        height: parent.height
        radius: 2
        color: parent.fill
    }
}
