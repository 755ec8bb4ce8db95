import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A day cell of the day pickers: radius 10, soft fill when selected, nested
// surface otherwise, the label scaled down to fit.
AbstractButton {
    id: cell
    property string label
    property bool selected: false
    property color selectedFill: Theme.softButtonFill
    property color selectedText: Theme.onPrimaryContainer
    hoverEnabled: enabled
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        radius: 10
        color: !cell.enabled ? (cell.selected ? Theme.alpha(cell.selectedFill, 0.45) : Theme.alpha(Theme.onSurface, 0.05))
             : cell.selected ? cell.selectedFill
             : cell.hovered ? Theme.mix(Theme.nestedSurfaceColor, cell.selectedFill, 0.35)
             : Theme.nestedSurfaceColor
        Behavior on color { ColorAnimation { duration: 200 * Motion.factor } }
    }
    contentItem: Item {
        Label {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 4)
            textFormat: Text.PlainText
            text: cell.label
            font.pixelSize: 14
            font.weight: cell.selected ? Font.DemiBold : Font.Medium
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            horizontalAlignment: Text.AlignHCenter
            color: !cell.enabled ? (cell.selected ? Theme.alpha(cell.selectedText, 0.45) : Theme.alpha(Theme.onSurface, 0.38))
                 : cell.selected ? cell.selectedText : Theme.onSurface
        }
    }
}
