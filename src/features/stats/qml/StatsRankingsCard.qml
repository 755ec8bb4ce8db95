import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "分类排行榜": the categories of the period with amount, bill count and
// share, first-level rows with expandable children or flat second-level
// rows, then the uncategorised bills; a row opens its drill-down.
Rectangle {
    id: card
    property var vm
    signal openCategory(int categoryId)
    readonly property bool income: vm.dimension === StatDimensions.income
    readonly property bool empty: vm.rows.count === 0 && !vm.uncategorized.label

    objectName: "category-stats-rankings-card"
    radius: 16
    color: Theme.tonalCardColor
    implicitHeight: card.vm.hasResult ? column.implicitHeight + 32 : 120

    BusyIndicator {
        anchors.centerIn: parent
        visible: card.vm.resultLoading && !card.vm.hasResult
        running: visible
    }
    Label {
        objectName: "category-rankings-error"
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: card.vm.resultError !== ""
        textFormat: Text.PlainText
        text: "加载分类排行失败: " + card.vm.resultError
        color: Theme.error
    }

    ColumnLayout {
        id: column
        visible: card.vm.hasResult
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "分类排行榜"
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
                color: Theme.onSurface
            }
            ZorvelSegmentedButton {
                objectName: "category-view-mode-switch"
                keyPrefix: "category-view-mode-"
                segments: [{ value: "summary", label: "一级汇总" }, { value: "flat", label: "二级平铺" }]
                value: card.vm.flatten ? "flat" : "summary"
                onActivated: (v) => card.vm.flatten = (v === "flat")
            }
        }
        Label {
            objectName: "category-flat-denominator"
            visible: card.vm.flatten
            textFormat: Text.PlainText
            text: "平铺保留分母: " + card.vm.flatTotalText
            font.pixelSize: 12
            font.italic: true
            color: Theme.onSurfaceVariant
        }
        Label {
            objectName: "category-rankings-empty"
            visible: card.empty
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            text: "当前周期暂无相关分类账单"
            color: Theme.onSurfaceVariant
        }
        Repeater {
            model: card.vm.rows
            StatsCategoryRow {
                required row
                Layout.fillWidth: true
                expandable: !card.vm.flatten && row.children.length > 0 // qmllint disable unqualified
                onOpened: card.openCategory(row.categoryId) // qmllint disable unqualified
            }
        }
        StatsUncategorizedRow {
            Layout.fillWidth: true
            visible: !!card.vm.uncategorized.label
            row: card.vm.uncategorized
            onOpened: card.openCategory(-1)
        }
    }
}
