import QtQuick
import Zorvelmoor.Ui

// One horizontal slice of a day's card, for lists that make a delegate per
// entry (a day's header, each of its records): the card's colour over the
// slice's whole width, its corners rounded at the top for the first slice
// and at the bottom for the last, so that the slices of a day draw one card.
// Opaque, so that a scrolled list of them is not blended in strips.
Item {
    id: slice
    property bool roundTop: false
    property bool roundBottom: false
    default property alias content: holder.data

    Rectangle {
        anchors.fill: parent
        radius: slice.roundTop || slice.roundBottom ? 16 : 0
        color: Theme.cardColor
    }
    // The straight half of a slice rounded at one end only.
    Rectangle {
        visible: slice.roundTop !== slice.roundBottom
        width: parent.width
        height: Math.ceil(parent.height / 2)
        y: slice.roundTop ? parent.height - height : 0
        color: Theme.cardColor
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
