import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A group card of the tags page: the group's row (its handle drags the whole
// card) and, while expanded, its sub-tags as a reorderable list of their own.
Rectangle {
    id: card
    property var block: ({})
    readonly property var groupRow: block.group
    property int rowIndex: -1
    property ZorvelReorderableList reorderList: null
    property TagsNotifier vm: null
    signal openStats(string tagId)
    signal addChild(string groupId)
    signal menuRequested(var row, Item anchor)

    objectName: "tag-group-block-" + card.groupRow.id
    color: Theme.cardColor
    radius: 16
    implicitHeight: column.implicitHeight + 8

    Column {
        id: column
        y: 4
        width: parent.width
        TagRowItem {
            width: parent.width
            row: card.groupRow
            rowIndex: card.rowIndex
            reorderList: card.reorderList
            onTapped: card.openStats(card.groupRow.id)
            onToggleRequested: card.vm.toggleExpanded(card.groupRow.id)
            onAddChildRequested: card.addChild(card.groupRow.id)
            onMenuRequested: anchor => card.menuRequested(card.groupRow, anchor)
        }
        ZorvelReorderableList {
            id: childList
            objectName: "tags-children-reorder-" + card.groupRow.id
            visible: card.groupRow.hasChildren && card.groupRow.expanded
            width: parent.width
            height: visible ? implicitHeight : 0
            model: visible ? card.block.children : []
            onMoved: (from, to) => card.vm.moveChild(card.groupRow.id, from, to)
            delegate: TagRowItem {
                required property var modelData
                required property int index
                objectName: "tag-child-item-" + modelData.id
                width: childList.width // qmllint disable unqualified
                row: modelData
                rowIndex: index
                reorderList: childList // qmllint disable unqualified
                onTapped: card.openStats(modelData.id) // qmllint disable unqualified
                onMenuRequested: anchor => card.menuRequested(modelData, anchor) // qmllint disable unqualified
            }
        }
    }
}
