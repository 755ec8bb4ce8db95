import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "分类占比分布": the ring of the category shares (every positive row a
// slice; unflattened, the uncategorised bills too) with a legend of the
// first five slices; the rest are listed on the right.
Rectangle {
    id: card
    property var vm
    readonly property var slices: vm.slices
    readonly property bool sideBySide: width - 32 >= 340

    radius: 16
    color: Theme.tonalCardColor
    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12
        Label { text: "分类占比分布"; font.pixelSize: 15; font.weight: Font.Bold; color: Theme.onSurface }
        Label {
            objectName: "donut-empty"
            visible: card.slices.length === 0
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            text: "暂无分类占比数据"
            color: Theme.onSurfaceVariant
        }
        GridLayout {
            visible: card.slices.length > 0
            Layout.fillWidth: true
            columns: card.sideBySide ? 2 : 1
            columnSpacing: 20
            rowSpacing: 12
            CategoryDonutPainter {
                objectName: "category-donut"
                Layout.preferredWidth: 152
                Layout.preferredHeight: 152
                Layout.alignment: Qt.AlignHCenter
                slices: card.slices
                fallbackColor: Theme.outline
                trackColor: Theme.surfaceContainerHighest
                textColor: Theme.onSurface
                centerLabel: card.vm.summary.totalLabel || ""
                centerValue: card.vm.summary.totalText || ""
                font: Theme.font
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: card.slices.slice(0, 5)
                    RowLayout {
                        id: entryRow
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Rectangle { width: 10; height: 10; radius: 5; color: entryRow.modelData.color || Theme.outline }
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: entryRow.modelData.label + " · " + modelData.ratioText
                            elide: Text.ElideRight
                            color: Theme.onSurface
                        }
                    }
                }
                Label {
                    objectName: "donut-more"
                    visible: card.slices.length > 5
                    textFormat: Text.PlainText
                    text: "其余 " + (card.slices.length - 5) + " 项见右侧列表"
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }
}
