import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One row of the currency card: the symbol's avatar, "名称（代码）", the
// price line and, for a foreign currency, a delete button. A tap on a
// foreign row asks to edit it; CNY reacts to nothing.
ItemDelegate {
    id: tile
    required property string code
    required property string title
    required property string subtitle
    required property string avatarText
    required property bool anchor
    required property var entry
    signal editRequested(var entry)
    signal deleteRequested(var entry)

    objectName: "currency-" + code
    leftPadding: 16
    rightPadding: 8
    topPadding: 10
    bottomPadding: 10
    hoverEnabled: !anchor
    background: Rectangle { color: tile.hovered ? Theme.alpha(Theme.onSurface, 0.04) : "transparent" }
    onClicked: if (!tile.anchor) tile.editRequested(tile.entry)

    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            objectName: "currency-avatar-" + tile.code
            implicitWidth: 38
            implicitHeight: 38
            radius: 19
            color: Theme.primaryContainer
            Label {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: tile.avatarText
                color: Theme.onPrimaryContainer
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: tile.title
                color: Theme.onSurface
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Label {
                objectName: "currency-subtitle-" + tile.code
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: tile.subtitle
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        ZorvelIconButton {
            objectName: "currency-delete-" + tile.code
            visible: !tile.anchor
            iconName: "delete_outlined"
            tip: "删除"
            onClicked: tile.deleteRequested(tile.entry)
        }
    }
}
