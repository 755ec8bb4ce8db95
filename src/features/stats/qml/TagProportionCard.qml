import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "标签占比概览": the ring of the positive tag rows (their colour, else the
// palette) around the deduplicated total, with a legend of the first five.
Rectangle {
    id: card
    property tagRankingDonut donut
    readonly property bool sideBySide: width - 32 >= 330

    objectName: "tag-rankings-donut-card"
    radius: 16
    color: Theme.tonalCardColor
    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12
        Label {
            Layout.fillWidth: true
            text: "标签占比概览"
            font.pixelSize: 15
            font.weight: Font.Bold
            elide: Text.ElideRight
            color: Theme.onSurface
        }
        Label {
            objectName: "tag-donut-empty"
            visible: card.donut.slices.length === 0
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            text: "暂无活跃标签占比数据"
            color: Theme.onSurfaceVariant
        }
        GridLayout {
            visible: card.donut.slices.length > 0
            Layout.fillWidth: true
            columns: card.sideBySide ? 2 : 1
            columnSpacing: 16
            rowSpacing: 12
            CategoryDonutPainter {
                objectName: "tag-donut"
                Layout.preferredWidth: 148
                Layout.preferredHeight: 148
                Layout.alignment: Qt.AlignHCenter
                slices: card.donut.slices
                trackColor: Theme.surfaceContainerHighest
                textColor: Theme.onSurface
                centerLabel: card.donut.centerLabel
                centerValue: card.donut.centerValue
                font: Theme.font
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: card.donut.legend
                    RowLayout {
                        id: entryRow
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Rectangle { width: 10; height: 10; radius: 5; color: entryRow.modelData.color }
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: entryRow.modelData.label
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                            color: Theme.onSurface
                        }
                    }
                }
            }
        }
    }
}
