import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A tappable row inside a form card: leading item, title, subtitle (up to
// `subtitleMaxLines`), and a trailing item or, when tappable, a chevron.
AbstractButton {
    id: tile
    property Item leadingItem: null
    property string title
    property string subtitle
    property int subtitleMaxLines: 1
    property Item trailingItem: null
    property bool tappable: false

    hoverEnabled: enabled && tappable
    focusPolicy: Qt.NoFocus
    leftPadding: 14
    rightPadding: 14
    topPadding: 11
    bottomPadding: 11
    implicitHeight: Math.max(48, body.implicitHeight + topPadding + bottomPadding)
    onClicked: if (tappable) tile.tapped()
    signal tapped()

    background: Rectangle {
        radius: 12
        color: !tile.enabled ? Theme.alpha(Theme.onSurface, 0.05)
             : tile.hovered ? Theme.mix(Theme.nestedSurfaceColor, Theme.alpha(Theme.onSurface, 0.5), 0.06)
             : Theme.nestedSurfaceColor
        Behavior on color { ColorAnimation { duration: 200 * Motion.factor } }
    }
    contentItem: Item { // qmllint disable deferred-property-id
        id: body
        implicitHeight: Math.max(texts.implicitHeight, leadSlot.height, trailSlot.height)
        Item {
            id: leadSlot
            width: tile.leadingItem ? tile.leadingItem.implicitWidth : 0
            height: tile.leadingItem ? tile.leadingItem.implicitHeight : 0
            anchors.verticalCenter: parent.verticalCenter
            opacity: tile.enabled ? 1 : 0.45
        }
        Column {
            id: texts
            anchors.left: leadSlot.right
            anchors.leftMargin: tile.leadingItem ? 12 : 0
            anchors.right: trailSlot.left
            anchors.rightMargin: trailSlot.width > 0 ? 8 : 0
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Label {
                width: parent.width
                textFormat: Text.PlainText
                text: tile.title
                font.pixelSize: 14
                font.weight: Font.Medium
                color: tile.enabled ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.38)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                visible: tile.subtitle !== ""
                width: parent.width
                textFormat: Text.PlainText
                text: tile.subtitle
                font.pixelSize: 12
                color: tile.enabled ? Theme.onSurfaceVariant : Theme.alpha(Theme.onSurface, 0.3)
                wrapMode: tile.subtitleMaxLines > 1 ? Text.Wrap : Text.NoWrap
                maximumLineCount: tile.subtitleMaxLines
                elide: Text.ElideRight
            }
        }
        Item {
            id: trailSlot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: tile.trailingItem ? tile.trailingItem.implicitWidth : (tile.tappable ? 20 : 0)
            height: tile.trailingItem ? tile.trailingItem.implicitHeight : 20
            ZorvelIcon {
                visible: !tile.trailingItem && tile.tappable
                name: "chevron_right"
                implicitWidth: 20
                implicitHeight: 20
                color: tile.enabled ? Theme.onSurfaceVariant : Theme.alpha(Theme.onSurface, 0.3)
            }
        }
    }
    function place() {
        if (leadingItem) leadingItem.parent = leadSlot
        if (trailingItem) trailingItem.parent = trailSlot
    }
    onLeadingItemChanged: place()
    onTrailingItemChanged: place()
    Component.onCompleted: place()
}
