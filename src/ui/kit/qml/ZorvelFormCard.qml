import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The card of one form section: optional title and subtitle, then the
// fields stretched to the card's width with `spacing` between them.
Rectangle {
    id: card
    property string title
    property string subtitle
    property real padding: 16
    property real spacing: 12
    default property alias fields: fieldColumn.data

    readonly property bool headerShown: title.trim() !== "" || subtitle.trim() !== ""
    color: Theme.cardColor
    radius: 16
    implicitHeight: col.implicitHeight + 2 * padding

    Column {
        id: col
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: 0
        Label {
            visible: card.title.trim() !== ""
            width: parent.width
            textFormat: Text.PlainText
            text: card.title
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        Item { width: 1; height: 2; visible: card.title.trim() !== "" && card.subtitle.trim() !== "" }
        Label {
            visible: card.subtitle.trim() !== ""
            width: parent.width
            textFormat: Text.PlainText
            text: card.subtitle
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 12; visible: card.headerShown && fieldColumn.children.length > 0 }
        Column {
            id: fieldColumn
            width: parent.width
            spacing: card.spacing
            // Every child takes the column's width, bound once when it arrives
            // (a new child always arrives at the end; a Repeater restacks its
            // items only after adding them), as in the daily record card.
            property int boundChildren: 0
            onChildrenChanged: {
                const n = fieldColumn.children.length
                for (let i = Math.min(fieldColumn.boundChildren, n); i < n; ++i)
                    fieldColumn.children[i].width = Qt.binding(() => fieldColumn.width)
                fieldColumn.boundChildren = n
            }
        }
    }
}
