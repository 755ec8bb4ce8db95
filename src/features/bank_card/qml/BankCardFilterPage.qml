import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// One filter page of the bank-card memos: the empty state, or the page's
// memos as a reorderable column of tiles. Keys carry the page index when
// the page is not the current filter's.
Item {
    id: root
    property int pageIndex: 0
    property bool current: false
    property var cards: []
    property bool busy: false
    readonly property string pageKey: ["all", "0", "1"][pageIndex]
    signal moved(int from, int to)
    signal toggleMask(int cardId)
    signal copyNumber(int cardId)
    signal copyFull(int cardId)
    signal editCard(int cardId)
    signal deleteCard(int cardId)

    Flickable {
        anchors.fill: parent
        visible: root.cards.length === 0
        contentHeight: Math.max(height, empty.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        ZorvelEmptyState {
            id: empty
            objectName: root.current ? "bank_cards_empty_state" : "bank_cards_empty_state_page_" + root.pageIndex
            anchors.centerIn: parent
            iconName: "credit_card_outlined"
            title: "暂无银行卡备忘"
            description: "保存常用储蓄卡与信用卡信息，方便随时核对与一键复制"
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: root.cards.length > 0
        contentHeight: list.implicitHeight + 12 + (Adaptive.isDesktop ? 24 : 88)
        interactive: !list.dragging
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ZorvelReorderableList {
            id: list
            objectName: "bank_cards_reorder_page_" + root.pageKey
            y: 4
            width: flick.width
            spacing: 10
            interactive: !root.busy
            model: root.cards
            onMoved: (from, to) => root.moved(from, to)
            delegate: BankCardMemoTile {
                required property var modelData
                required property int index
                objectName: "card-reorder-item-p" + root.pageIndex + "-" + modelData.id // qmllint disable unqualified
                width: list.width // qmllint disable unqualified
                card: modelData
                rowIndex: index
                reorderList: list // qmllint disable unqualified
                keyPrefix: root.current ? "" : "p" + root.pageIndex + "_" // qmllint disable unqualified
                handleKey: root.current ? "bank-card-drag-handle-" + modelData.id : "bank-card-drag-handle-p" + root.pageIndex + "-" + modelData.id // qmllint disable unqualified
                busy: root.busy // qmllint disable unqualified
                onToggleMask: root.toggleMask(modelData.id) // qmllint disable unqualified
                onCopyNumber: root.copyNumber(modelData.id) // qmllint disable unqualified
                onCopyFull: root.copyFull(modelData.id) // qmllint disable unqualified
                onEditCard: root.editCard(modelData.id) // qmllint disable unqualified
                onDeleteCard: root.deleteCard(modelData.id) // qmllint disable unqualified
            }
        }
    }
}
