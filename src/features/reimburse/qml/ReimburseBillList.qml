pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One tab of the reimbursement screen: the bill cards, or the tab's empty
// state. The pending tab has a header row (the hint and "批量选择", or the
// batch-mode buttons) and, per card, a check box in batch mode or "报销".
Item {
    id: root
    property var rows: []
    property bool settled: false
    property bool allBooks: false
    property bool batchMode: false
    property var selection: ({ ids: [] })
    readonly property color settledGreen: Theme.dark ? "#81C784" : "#2E7D32"
    signal tapped(string id)
    signal reimburse(string id)
    signal toggleSelected(string id)
    signal toggleBatch()
    signal toggleAll()

    function isSelected(id) { return root.selection.ids.indexOf(id) >= 0 }

    ScrollView {
        anchors.fill: parent
        visible: root.rows.length === 0
        contentWidth: availableWidth
        Item {
            width: parent.width
            implicitHeight: Math.max(empty.implicitHeight + 48, 280)
            ZorvelEmptyState {
                id: empty
                objectName: root.settled ? "reimburse-empty-settled" : "reimburse-empty-pending"
                anchors.centerIn: parent
                width: Math.min(parent.width, 420)
                iconName: root.settled ? "check_circle_rounded" : "receipt_long_outlined"
                title: root.settled ? "暂无已报销账单" : "暂无待报销账单"
                description: root.settled ? "完成报销入账的记录会归档到这里，方便随时核对收款凭证"
                           : root.allBooks ? "所有账本下均无待报销支出，垫付费用后可在此统一跟进回款"
                           : "记账时选择「报销」类型，待报销支出会自动汇总到这里"
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: root.rows.length > 0
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            visible: !root.settled
            spacing: 8
            Label {
                Layout.fillWidth: true
                visible: !root.batchMode
                text: "点击单笔查看详情，或点右侧「报销」快速入账"
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            ZorvelTextButton {
                objectName: "reimburse-batch-select-all"
                visible: root.batchMode
                compact: true
                text: root.selection.allSelected ? "取消全选" : "全选"
                onClicked: root.toggleAll()
            }
            Item { Layout.fillWidth: true; visible: root.batchMode }
            ZorvelTextButton {
                objectName: "reimburse-batch-toggle"
                compact: true
                text: root.batchMode ? "退出批量" : "批量选择"
                onClicked: root.toggleBatch()
            }
        }

        ListView {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: root.rows
            spacing: 8
            clip: true
            // Room below the last card (over the batch bar on a phone).
            bottomMargin: Adaptive.isDesktop ? 24 : 88
            delegate: ZorvelCard {
                id: card
                required property var modelData
                readonly property bool selected: root.batchMode && root.isSelected(modelData.id)
                objectName: (root.settled ? "reimburse-settled-" : "reimburse-pending-") + modelData.id
                width: ListView.view.width
                color: selected ? Theme.mix(Theme.cardColor, Theme.primaryContainer, 0.35) : Theme.cardColor

                RowLayout {
                    width: parent.width
                    spacing: 10
                    ZorvelCheckBox {
                        objectName: "reimburse-select-" + card.modelData.id
                        visible: root.batchMode && !root.settled
                        checked: card.selected
                        onToggled: root.toggleSelected(card.modelData.id)
                    }
                    CategoryIconAvatar {
                        iconKey: card.modelData.categoryIcon
                        parentIconKey: card.modelData.parentCategoryIcon
                        colorHex: card.modelData.categoryColor
                        name: card.modelData.categoryLabel
                        size: root.settled ? 40 : (root.batchMode ? 34 : 36)
                        darkTheme: Theme.dark
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: card.modelData.title
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                            elide: Text.ElideRight
                        }
                        Label {
                            objectName: "reimburse-detail-" + card.modelData.id
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: card.modelData.detail
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                            elide: Text.ElideRight
                        }
                        RowLayout {
                            spacing: 6
                            visible: root.settled || card.modelData.partial
                            ZorvelChip {
                                visible: !root.settled && card.modelData.partial
                                text: card.modelData.reimbursedChip
                            }
                            ZorvelChip {
                                visible: root.settled
                                text: "已报销"
                            }
                            ZorvelChip {
                                visible: root.settled && card.modelData.overageChip !== ""
                                text: card.modelData.overageChip
                            }
                        }
                    }
                    ColumnLayout {
                        Layout.maximumWidth: 112
                        spacing: 2
                        Label {
                            objectName: "reimburse-amount-" + card.modelData.id
                            Layout.alignment: Qt.AlignRight
                            Layout.maximumWidth: 112
                            textFormat: Text.PlainText
                            text: root.settled ? card.modelData.reimbursedText : card.modelData.pendingText
                            font.pixelSize: 14
                            font.weight: Font.Bold
                            color: root.settled ? root.settledGreen : Theme.primary
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 10
                        }
                        Label {
                            Layout.alignment: Qt.AlignRight
                            Layout.maximumWidth: 112
                            visible: root.settled ? card.modelData.overageChip !== "" : card.modelData.partial
                            textFormat: Text.PlainText
                            text: card.modelData.advanceText
                            font.pixelSize: 11
                            color: Theme.onSurfaceVariant
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 9
                        }
                    }
                    ZorvelFilledButton {
                        objectName: "reimburse-action-" + card.modelData.id
                        visible: !root.settled && !root.batchMode
                        implicitHeight: Adaptive.isDesktop ? 34 : 30
                        leftPadding: Adaptive.isDesktop ? 14 : 10
                        rightPadding: Adaptive.isDesktop ? 14 : 10
                        topPadding: 4
                        bottomPadding: 4
                        text: "报销"
                        onClicked: root.reimburse(card.modelData.id)
                    }
                    ZorvelIcon {
                        visible: root.settled
                        name: "chevron_right_rounded"
                        color: Theme.onSurfaceVariant
                        width: 20
                        height: 20
                    }
                }
                TapHandler { onTapped: root.tapped(card.modelData.id) } // qmllint disable unqualified
            }
        }
    }
}
