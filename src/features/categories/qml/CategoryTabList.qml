import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One tab of the categories page: the empty state, or the top-level cards
// of one type in a reorderable list, each with its sub-list.
Item {
    id: tabList
    property var blocks: []
    property string scope
    property CategoriesNotifier vm: null
    signal menuRequested(var row, Item anchor)

    ZorvelEmptyState {
        objectName: "categories-empty"
        anchors.centerIn: parent
        visible: tabList.blocks.length === 0
        iconName: "category_outlined"
        title: "暂无分类"
        description: "添加收支分类与二级子分类，让每笔账单归类清晰"
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: tabList.blocks.length > 0
        contentHeight: list.implicitHeight + 24 + (Adaptive.isDesktop ? 0 : 96)
        interactive: !list.dragging
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ZorvelReorderableList {
            id: list
            objectName: "categories-reorder-" + tabList.scope
            y: 12
            x: (flick.width - width) / 2
            width: Math.min(flick.width - 24, Adaptive.isDesktop ? 820 : 100000)
            spacing: 8
            model: tabList.blocks
            onMoved: (from, to) => tabList.vm.moveCategory(tabList.scope, from, to)
            delegate: CategoryBlockCard {
                required property var modelData
                required property int index
                width: list.width // qmllint disable unqualified
                block: modelData
                rowIndex: index
                reorderList: list // qmllint disable unqualified
                vm: tabList.vm // qmllint disable unqualified
                onMenuRequested: (row, anchor) => tabList.menuRequested(row, anchor) // qmllint disable unqualified
            }
        }
    }
}
