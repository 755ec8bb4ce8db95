import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A pop-up menu with the kit's own background: a rounded surface with a thin
// outline instead of the style's shadowed panel.
Menu {
    id: menu
    padding: 6

    background: Rectangle {
        implicitWidth: 200
        radius: 10
        color: Theme.surfaceContainerLow
        border.width: 1
        border.color: Theme.outlineVariant
    }
}
