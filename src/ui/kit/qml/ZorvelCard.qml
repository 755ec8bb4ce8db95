import QtQuick
import Zorvelmoor.Ui

// A card of the application's card colour, radius 16, no elevation; the
// children are laid out in a column inside `padding`.
Rectangle {
    id: card
    property real padding: 16
    property real spacing: 0
    default property alias contents: column.data

    color: Theme.cardColor
    radius: 16
    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding

    Column {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: card.spacing
    }
}
