import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One row of the tag ranking: dot, "#name", the group pill or the parent,
// the count, the amount over its share, and a bar of the share (at least
// 1 %) in the tag's colour or `fallbackColor`.
AbstractButton {
    id: row
    property var item
    property color fallbackColor: Theme.primary
    readonly property color rowColor: TagColor.colorOr(item.color, fallbackColor)

    objectName: "tag-ranking-row-" + item.tagId
    hoverEnabled: true
    implicitHeight: content.implicitHeight + 16
    padding: 8
    background: Rectangle {
        radius: 8
        color: Theme.onSurface
        opacity: row.hovered ? 0.05 : 0
    }
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        id: content
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            TagColorDot { tagColor: row.item.color; size: 10 }
            Label {
                Layout.maximumWidth: row.width * 0.4
                textFormat: Text.PlainText
                text: "#" + row.item.name
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                color: Theme.onSurface
            }
            Rectangle {
                visible: row.item.isGroup
                radius: 8
                color: Theme.secondaryContainer
                implicitWidth: groupText.implicitWidth + 10
                implicitHeight: groupText.implicitHeight + 4
                Label {
                    id: groupText
                    anchors.centerIn: parent
                    text: "标签组"
                    font.pixelSize: 10
                    color: Theme.onSecondaryContainer
                }
            }
            Label {
                visible: !row.item.isGroup && row.item.parentName !== ""
                textFormat: Text.PlainText
                text: "(" + row.item.parentName + ")"
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
            Label {
                textFormat: Text.PlainText
                text: row.item.count + " 笔"
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
            Item { Layout.fillWidth: true }
            ColumnLayout {
                spacing: 0
                Label {
                    Layout.alignment: Qt.AlignRight
                    Layout.maximumWidth: 128
                    textFormat: Text.PlainText
                    text: row.item.amountText
                    font.weight: Font.Bold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                    color: Theme.onSurface
                }
                Label {
                    Layout.alignment: Qt.AlignRight
                    textFormat: Text.PlainText
                    text: row.item.ratioText
                    font.pixelSize: 11
                    color: Theme.onSurfaceVariant
                }
            }
            ZorvelIcon { name: "chevron_right_rounded"; width: 18; height: 18; color: Theme.outline }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 5
            radius: 3
            color: Theme.surfaceContainerHighest
            Rectangle {
                width: parent.width * Math.min(1, Math.max(0.01, row.item.ratio / 10000))
                height: parent.height
                radius: 3
                color: row.rowColor
            }
        }
    }
}
