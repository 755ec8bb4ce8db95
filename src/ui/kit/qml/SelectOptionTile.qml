import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// One option tile of the select lists: leading avatar, label, subtitle (two
// lines at most) and a check when selected; the soft fill marks selection.
// `reserveCheck` keeps the check's place for unselected tiles. A list that
// reuses its tiles sets `pooled` while one waits for its next row: it then
// has no name (a lookup by name finds only tiles on show), and it takes the
// next row's state without fading to it.
AbstractButton {
    id: tile
    property var option
    property bool selected: false
    property bool reserveCheck: false
    property bool pooled: false

    objectName: pooled ? ""
                       : option && option.tileKey ? option.tileKey
                                                  : (option && option.none ? "zorvel-select-none-option" : "")
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    leftPadding: 14
    rightPadding: 14
    topPadding: 11
    bottomPadding: 11
    implicitHeight: body.implicitHeight + topPadding + bottomPadding

    readonly property string sub: option && option.subtitle ? option.subtitle : ""
    readonly property color checkColor: Theme.dark ? Theme.onPrimaryContainer : Theme.primary

    background: Rectangle {
        radius: 12
        color: tile.selected ? Theme.softButtonFill
             : tile.hovered ? Theme.alpha(Theme.onSurface, 0.05) : "transparent"
        Behavior on color {
            enabled: !tile.pooled
            ColorAnimation { duration: 200 * Motion.factor }
        }
    }
    contentItem: Item { // qmllint disable deferred-property-id
        id: body
        implicitHeight: Math.max(texts.implicitHeight, lead.implicitHeight, 20)
        ZorvelOptionLeading {
            id: lead
            option: tile.option
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            id: texts
            anchors.left: lead.right
            anchors.leftMargin: lead.drawn ? 12 : 0
            anchors.right: check.left
            anchors.rightMargin: check.visible ? 8 : 0
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Label {
                width: parent.width
                textFormat: Text.PlainText
                text: tile.option ? tile.option.label : ""
                font.pixelSize: 15
                font.weight: tile.selected ? Font.DemiBold : Font.Normal
                color: tile.selected ? Theme.onPrimaryContainer : Theme.onSurface
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                visible: tile.sub !== ""
                width: parent.width
                textFormat: Text.PlainText
                text: tile.sub
                font.pixelSize: 12
                color: tile.selected ? Theme.alpha(Theme.onPrimaryContainer, 0.78) : Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        ZorvelIcon {
            id: check
            visible: tile.selected || tile.reserveCheck
            opacity: tile.selected ? 1 : 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "check"
            implicitWidth: 20
            implicitHeight: 20
            color: tile.checkColor
        }
    }
}
