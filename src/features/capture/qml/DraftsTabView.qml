import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The drafts inbox: the pending drafts, one card each with "忽略" and
// "确认", the two batch actions, and the bills booked automatically of late
// with "撤销". Texts from outside show as plain text.
Item {
    id: view
    property AutoBillPageNotifier notifier // qmllint disable property
    signal clearAllRequested()
    signal editRequested(var draftId)
    // The platform header's buttons.
    signal strategyRequested()
    signal guideRequested()

    ZorvelErrorView {
        anchors.fill: parent
        visible: view.notifier.draftsError !== ""
        error: view.notifier.draftsError
        onRetry: view.notifier.retry()
    }
    ZorvelLoading {
        anchors.centerIn: parent
        visible: view.notifier.draftsLoading
    }

    ListView {
        id: list
        objectName: "auto_bill_drafts_list"
        anchors.fill: parent
        visible: view.notifier.draftsError === "" && !view.notifier.draftsLoading
        clip: true
        spacing: 8
        model: view.notifier.drafts
        header: Column {
            width: list.width // qmllint disable unqualified
            spacing: 8
            bottomPadding: 8
            AutoBillPlatformHeader {
                width: parent.width
                notifier: view.notifier // qmllint disable unqualified
                onStrategyRequested: view.strategyRequested() // qmllint disable unqualified
                onGuideRequested: view.guideRequested() // qmllint disable unqualified
            }
            Flow {
                width: parent.width
                visible: view.notifier.drafts.count > 0 // qmllint disable unqualified
                spacing: 8
                Label {
                    objectName: "auto_bill_drafts_title"
                    text: view.notifier.draftsTitle // qmllint disable unqualified
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                    height: 36
                    verticalAlignment: Text.AlignVCenter
                    width: Math.max(implicitWidth, parent.width - batch.implicitWidth - 8)
                }
                Row {
                    id: batch
                    spacing: 8
                    ZorvelSoftButton {
                        objectName: "auto_bill_confirm_all_button"
                        compact: true
                        text: "批量确认全部"
                        enabled: !view.notifier.busy // qmllint disable unqualified
                        onClicked: view.notifier.confirmAllDrafts() // qmllint disable unqualified
                    }
                    ZorvelSoftButton {
                        objectName: "auto_bill_clear_all_button"
                        compact: true
                        destructive: true
                        text: "清空全部"
                        enabled: !view.notifier.busy // qmllint disable unqualified
                        onClicked: view.clearAllRequested() // qmllint disable unqualified
                    }
                }
            }
            ZorvelEmptyState {
                objectName: "auto_bill_drafts_empty"
                width: parent.width
                visible: view.notifier.drafts.count === 0 // qmllint disable unqualified
                iconName: "inbox"
                title: "暂无待确认账单"
                description: view.notifier.accessibilityHint // qmllint disable unqualified
                             ? "开启通知监听或无障碍识别后，捕获到的支付账单会汇总到这里等待确认"
                             : "外部快捷指令、系统分享或智能识账暂存的账单会汇总到这里等待确认"
            }
        }
        delegate: ZorvelCard {
            id: card
            required property int index
            required property var draftId
            required property string title
            required property string subtitle
            required property string amountText
            required property string label
            required property string tint
            objectName: "auto_bill_draft_card_" + draftId
            width: list.width // qmllint disable unqualified
            padding: 12
            TapHandler { onTapped: view.editRequested(card.draftId) } // qmllint disable unqualified
            RowLayout {
                width: parent.width
                spacing: 12
                ZorvelMonogramAvatar {
                    size: 40
                    text: card.label !== "" ? card.label : card.title
                    colorText: card.tint
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: card.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 15
                        color: Theme.onSurface
                    }
                    Label {
                        Layout.fillWidth: true
                        text: card.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                }
                ColumnLayout {
                    spacing: 4
                    Label {
                        Layout.alignment: Qt.AlignRight
                        text: card.amountText
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        color: Theme.onSurface
                    }
                    Row {
                        Layout.alignment: Qt.AlignRight
                        spacing: 4
                        ZorvelTextButton {
                            objectName: "auto_bill_ignore_" + card.draftId
                            compact: true
                            text: "忽略"
                            textColor: Theme.onSurfaceVariant
                            enabled: !view.notifier.busy // qmllint disable unqualified
                            onClicked: view.notifier.deleteDraft(card.draftId) // qmllint disable unqualified
                        }
                        ZorvelTextButton {
                            objectName: "auto_bill_confirm_" + card.draftId
                            compact: true
                            text: "确认"
                            enabled: !view.notifier.busy // qmllint disable unqualified
                            onClicked: view.notifier.quickConfirmDraft(card.draftId) // qmllint disable unqualified
                        }
                    }
                }
            }
        }
        footer: Column {
            width: list.width // qmllint disable unqualified
            spacing: 8
            topPadding: 12
            visible: view.notifier.recent.count > 0 // qmllint disable unqualified
            Label {
                text: "最近自动入账（可一键撤销）"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.onSurfaceVariant
            }
            Repeater {
                model: view.notifier.recent // qmllint disable unqualified
                delegate: ZorvelCard {
                    id: recentCard
                    required property string recordId
                    required property string title
                    required property string subtitle
                    required property string amountText
                    objectName: "auto_bill_recent_" + recordId
                    width: list.width // qmllint disable unqualified
                    padding: 12
                    RowLayout {
                        width: parent.width
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: recentCard.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.onSurface
                            }
                            Label {
                                Layout.fillWidth: true
                                text: recentCard.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                color: Theme.onSurfaceVariant
                            }
                        }
                        Label {
                            text: recentCard.amountText
                            textFormat: Text.PlainText
                            color: Theme.onSurface
                        }
                        ZorvelTextButton {
                            objectName: "auto_bill_undo_" + recentCard.recordId
                            compact: true
                            text: "撤销"
                            enabled: !view.notifier.busy // qmllint disable unqualified
                            onClicked: view.notifier.undoAutoConfirmedBill(recentCard.recordId) // qmllint disable unqualified
                        }
                    }
                }
            }
        }
    }
}
