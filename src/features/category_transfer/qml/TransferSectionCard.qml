import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// A flat section card of the transfer page (radius 16, no elevation): in a
// dark theme the low container surface, in a light one a tone 55 % of the
// way from it to the container surface.
Rectangle {
    id: card
    default property alias contents: column.data
    property string title: ""

    radius: 16
    clip: true
    color: Theme.cardColor
    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 10
        Label {
            visible: card.title !== ""
            textFormat: Text.PlainText
            text: card.title
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
    }
}
