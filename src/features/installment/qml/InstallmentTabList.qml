import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One tab of the instalment list: the tab's summary card and one card per
// plan, or the tab's empty state, or its loading error.
Item {
    id: root
    property var items: []
    property var summary: ({})
    property bool finished: false
    property string error: ""
    signal open(int id)

    ZorvelErrorView {
        anchors.centerIn: parent
        visible: root.error !== ""
        error: root.error
    }

    ZorvelEmptyState {
        objectName: root.finished ? "installment_empty_finished" : "installment_empty_active"
        anchors.centerIn: parent
        visible: root.error === "" && root.items.length === 0
        iconName: root.finished ? "check_circle_rounded" : "calendar_month_rounded"
        title: root.finished ? "暂无已完结分期" : "暂无进行中的分期计划"
        description: root.finished ? "" : "新建信用卡或账单分期后，可按期跟踪待还本金与手续费"
    }

    ListView {
        id: list
        anchors.fill: parent
        visible: root.error === "" && root.items.length > 0
        model: root.items
        spacing: 10
        clip: true
        header: Item {
            width: list.width // qmllint disable unqualified
            height: summaryCard.implicitHeight + 10
            ZorvelCard {
                id: summaryCard
                objectName: root.finished ? "installment_finished_summary_card" : "installment_active_summary_card" // qmllint disable unqualified
                width: parent.width
                ColumnLayout {
                    width: parent.width
                    spacing: 4
                    Label {
                        textFormat: Text.PlainText
                        text: root.summary.heading || "" // qmllint disable unqualified
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    Label {
                        objectName: root.finished ? "installment_finished_total" : "installment_active_total" // qmllint disable unqualified
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: root.summary.main || "" // qmllint disable unqualified
                        color: Theme.onSurface
                        font.pixelSize: 24
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 16
                        Label { text: root.summary.first || ""; color: Theme.onSurfaceVariant; font.pixelSize: 12; textFormat: Text.PlainText } // qmllint disable unqualified
                        Label { text: root.summary.second || ""; color: Theme.onSurfaceVariant; font.pixelSize: 12; textFormat: Text.PlainText } // qmllint disable unqualified
                        Item { Layout.fillWidth: true }
                    }
                }
            }
        }
        footer: Item { width: 1; height: Adaptive.isDesktop ? 24 : 88 }
        delegate: ZorvelCard {
            id: card
            required property var modelData
            objectName: "installment_card_" + modelData.id
            width: ListView.view.width
            ColumnLayout {
                width: parent.width
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: card.modelData.name
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        radius: 10
                        color: card.modelData.finished ? Theme.surfaceContainerHighest : Theme.primaryContainer
                        implicitWidth: badge.implicitWidth + 16
                        implicitHeight: badge.implicitHeight + 6
                        Label {
                            id: badge
                            objectName: "installment_card_badge_" + card.modelData.id
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: card.modelData.badge
                            font.pixelSize: 12
                            color: card.modelData.finished ? Theme.onSurfaceVariant : Theme.onPrimaryContainer
                        }
                    }
                }
                Label {
                    objectName: "installment_card_subtitle_" + card.modelData.id
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.modelData.subtitle
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
                InstallmentIntProgressBar {
                    Layout.fillWidth: true
                    done: card.modelData.done
                    remaining: card.modelData.remaining
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        objectName: "installment_card_amount_" + card.modelData.id
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: card.modelData.amountText
                        color: Theme.onSurface
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Label {
                        visible: card.modelData.nextText !== ""
                        textFormat: Text.PlainText
                        text: card.modelData.nextText
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                }
            }
            TapHandler { onTapped: root.open(card.modelData.id) } // qmllint disable unqualified
        }
    }
}
