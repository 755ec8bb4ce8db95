import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A top-level category card: its row (a tap folds or unfolds the
// sub-categories when it has any) and, unfolded, the reorderable list of
// its sub-categories.
Rectangle {
    id: card
    property var block: ({})
    readonly property var topRow: block.top
    property int rowIndex: -1
    property ZorvelReorderableList reorderList: null
    property CategoriesNotifier vm: null
    signal menuRequested(var row, Item anchor)

    objectName: "cat-top-block-" + topRow.id
    color: Theme.cardColor
    radius: 16
    implicitHeight: column.implicitHeight + 8

    Column {
        id: column
        y: 4
        width: parent.width
        CategoryRowItem {
            width: parent.width
            row: card.topRow
            rowIndex: card.rowIndex
            reorderList: card.reorderList
            onTapped: { if (card.topRow.hasChildren) card.vm.toggleExpanded(card.topRow.id) }
            onMenuRequested: anchor => card.menuRequested(card.topRow, anchor)
        }
        ZorvelReorderableList {
            id: subList
            objectName: "categories-reorder-" + card.block.subScope
            visible: card.topRow.hasChildren && card.topRow.expanded
            width: parent.width
            height: visible ? implicitHeight : 0
            model: visible ? card.block.subs : []
            onMoved: (from, to) => card.vm.moveCategory(card.block.subScope, from, to)
            delegate: CategoryRowItem {
                required property var modelData
                required property int index
                objectName: "cat-sub-item-" + modelData.id
                width: subList.width // qmllint disable unqualified
                row: modelData
                rowIndex: index
                reorderList: subList // qmllint disable unqualified
                sub: true
                onMenuRequested: anchor => card.menuRequested(modelData, anchor) // qmllint disable unqualified
            }
        }
    }
}
