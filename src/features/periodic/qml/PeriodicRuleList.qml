import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One state tab of the periodic list: loading, error, the empty state (still
// pullable), or one card per rule.
Item {
    id: root
    property int state: 0
    property var tabPage: ({ loading: true, items: [] })
    readonly property var items: tabPage && tabPage.items ? tabPage.items : []
    signal openHistory(int id)
    signal openMenu(var rule, Item anchor)
    signal refresh()

    ZorvelLoading { anchors.centerIn: parent; visible: root.tabPage.loading === true }
    ZorvelErrorView {
        anchors.centerIn: parent
        visible: !root.tabPage.loading && !!root.tabPage.error
        error: root.tabPage.error ? root.tabPage.error : ""
        onRetry: root.refresh()
    }

    ListView {
        id: list
        anchors.fill: parent
        visible: !root.tabPage.loading && !root.tabPage.error
        model: root.items
        spacing: 10
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < -64) root.refresh()
        header: ZorvelEmptyState {
            width: list.width // qmllint disable unqualified
            visible: root.items.length === 0 // qmllint disable unqualified
            height: visible ? implicitHeight + 40 : 0
            iconName: root.state === 0 ? "event_repeat_rounded" : root.state === 1 ? "task_alt_rounded" : "pause_circle_rounded" // qmllint disable unqualified
            title: root.state === 0 ? "暂无进行中的周期记账" : root.state === 1 ? "暂无已结束的周期记账" : "暂无已停用的周期记账" // qmllint disable unqualified
            description: root.state === 0 ? "房租、订阅会员或固定工资可设为周期自动入账" : "" // qmllint disable unqualified
        }
        footer: Item { width: 1; height: Adaptive.isDesktop ? 24 : 88 }
        delegate: ZorvelCard {
            id: card
            required property var modelData
            objectName: "periodic_card_" + modelData.id
            width: ListView.view.width
            ColumnLayout {
                width: parent.width
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: card.modelData.title
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                        elide: Text.ElideRight
                    }
                    Label {
                        textFormat: Text.PlainText
                        text: card.modelData.amount
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: card.modelData.amountKind === "income" ? "#2E7D32"
                             : card.modelData.amountKind === "expense" ? Theme.error : Theme.onSurface
                    }
                    ZorvelIconButton {
                        id: menuButton
                        objectName: "periodic_menu_" + card.modelData.id
                        iconName: "more_vert_rounded"
                        size: 32
                        glyphSize: 20
                        onClicked: root.openMenu(card.modelData, menuButton) // qmllint disable unqualified
                    }
                }
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.modelData.detail
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.StyledText
                    text: Kit.markupEscaped(card.modelData.schedule) + (card.modelData.next !== ""
                          ? " · <font color=\"" + Theme.primary + "\">" + Kit.markupEscaped(card.modelData.next) + "</font>" : "")
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "periodic_issue_" + card.modelData.id
                    visible: card.modelData.issue !== ""
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.modelData.issue
                    color: Theme.error
                    font.pixelSize: 12
                }
            }
            TapHandler { onTapped: root.openHistory(card.modelData.id) } // qmllint disable unqualified
        }
    }
}
