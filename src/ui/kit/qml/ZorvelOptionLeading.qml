import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The leading avatar of a select option: the neutral minus badge of the
// no-category option, or a round monogram in the option's colour for options
// that name an icon or colour (categories, accounts).
Item {
    id: lead
    property var option
    property real size: 28
    readonly property bool isNone: !!option && option.none === true
    readonly property bool hasAvatar: !!option && (option.iconKey !== undefined || option.color !== undefined
                                                   || option.avatarText !== undefined)
    // What the option draws decides the size, not the item's visibility:
    // that follows the parents too, and a tile's height read through it
    // while the list places a new tile is a binding loop.
    readonly property bool drawn: isNone || hasAvatar
    visible: drawn
    implicitWidth: drawn ? size : 0
    implicitHeight: drawn ? size : 0

    // Made only for the no-category option: a list of options creates one
    // of these per tile.
    Loader {
        active: lead.isNone
        anchors.fill: parent
        sourceComponent: Rectangle {
            radius: width / 2
            color: Theme.surfaceContainerHighest
            ZorvelIcon {
                anchors.centerIn: parent
                name: "remove_circle_outline"
                implicitWidth: 16
                implicitHeight: 16
                color: Theme.onSurfaceVariant
            }
        }
    }
    ZorvelMonogramAvatar {
        visible: lead.hasAvatar && !lead.isNone
        anchors.fill: parent
        size: lead.size
        text: lead.option ? (lead.option.avatarText || lead.option.name || lead.option.label || "") : ""
        colorText: lead.option ? (lead.option.color || "") : ""
    }
}
