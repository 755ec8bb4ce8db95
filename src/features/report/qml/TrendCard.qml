import QtQuick
import QtQuick.Layouts
import Zorvelmoor.Ui

// The card of the asset trend and annual report screens: the tonal card
// colour, no elevation, radius 16; children stack in a column inside 16.
Rectangle {
    id: card
    default property alias content: column.data
    property real padding: 16
    property real spacing: 12
    radius: 16
    color: Theme.tonalCardColor
    implicitHeight: column.implicitHeight + 2 * padding
    implicitWidth: column.implicitWidth + 2 * padding

    ColumnLayout {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: card.spacing
    }
}
