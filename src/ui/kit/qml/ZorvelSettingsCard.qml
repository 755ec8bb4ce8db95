import QtQuick
import Zorvelmoor.Ui

// A rounded card (radius 16, card colour) of settings rows in a full-width
// column; rows sit 4 px from the top and bottom edges by default.
Rectangle {
    id: card
    property real topPadding: 4
    property real bottomPadding: 4
    property real sidePadding: 0
    default property alias rows: column.data

    color: Theme.cardColor
    radius: 16
    implicitHeight: column.implicitHeight + topPadding + bottomPadding
    implicitWidth: column.implicitWidth + 2 * sidePadding

    Column {
        id: column
        x: card.sidePadding
        y: card.topPadding
        width: card.width - 2 * card.sidePadding
    }
}
