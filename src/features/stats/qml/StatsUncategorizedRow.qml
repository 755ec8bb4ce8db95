import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The row of the bills without a known category: a help badge, "未分类 /
// 其他" with the bill count, the amount and share, and a chevron; a tap
// anywhere opens their drill-down.
AbstractButton {
    id: tile
    property var row: ({})
    signal opened()

    objectName: "category-row-uncategorized"
    hoverEnabled: true
    implicitHeight: 60
    onClicked: tile.opened()
    background: Rectangle {
        radius: 8
        color: Qt.rgba(Theme.surfaceContainerHighest.r, Theme.surfaceContainerHighest.g, Theme.surfaceContainerHighest.b,
                       tile.hovered ? 0.5 : 0.3)
    }
    contentItem: RowLayout {
        spacing: 10
        Item { implicitWidth: 2 }
        Rectangle {
            width: 36; height: 36; radius: 18
            color: Theme.surfaceContainerHighest
            ZorvelIcon { anchors.centerIn: parent; width: 20; height: 20; name: "help_outline"; color: Theme.onSurfaceVariant }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: "未分类 / 其他"; font.weight: Font.Bold; elide: Text.ElideRight; color: Theme.onSurface }
            Label { text: (tile.row.count || 0) + " 笔"; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
        }
        ColumnLayout {
            spacing: 2
            Label {
                Layout.alignment: Qt.AlignRight
                Layout.maximumWidth: 120
                textFormat: Text.PlainText
                text: tile.row.amountText || ""
                font.weight: Font.Bold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                color: Theme.onSurface
            }
            Label {
                Layout.alignment: Qt.AlignRight
                Layout.maximumWidth: 120
                textFormat: Text.PlainText
                text: "占比 " + (tile.row.ratioText || "")
                font.pixelSize: 12
                color: Theme.primary
            }
        }
        ZorvelIcon { width: 20; height: 20; name: "chevron_right_rounded"; color: Theme.outline }
        Item { implicitWidth: 2 }
    }
}
