import QtQuick
import Zorvelmoor
import Zorvelmoor.Features

// A Material icon by name, tinted. Draws nothing until the icon set is in
// the application; keeps its size so that layouts do not shift.
Item {
    id: icon
    property string name
    property color color: ShellColors.surfaceVariantText
    property real size: 20
    implicitWidth: size
    implicitHeight: size
}
