import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One tab of the loan list: the loan cards, or the tab's empty state.
Item {
    id: root
    property var items: []
    property bool settled: false
    signal open(int id)

    ZorvelEmptyState {
        anchors.centerIn: parent
        visible: root.items.length === 0
        iconName: root.settled ? "check_circle_rounded" : "swap_horiz_rounded"
        title: root.settled ? "暂无已结清的借贷项目" : "暂无进行中的借贷项目"
        description: root.settled ? "" : "借出周转或日常借入后，可在此跟踪本息与收还款进度"
    }

    ListView {
        anchors.fill: parent
        visible: root.items.length > 0
        model: root.items
        spacing: 10
        clip: true
        footer: Item { width: 1; height: Adaptive.isDesktop ? 24 : 88 }
        delegate: ZorvelCard {
            id: card
            required property var modelData
            objectName: "debt_item_" + modelData.id
            width: ListView.view.width
            ColumnLayout {
                width: parent.width
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    ZorvelIcon {
                        name: card.modelData.borrowed ? "call_received_rounded" : "call_made_rounded"
                        color: card.modelData.borrowed ? Theme.secondary : Theme.primary
                        width: 20
                        height: 20
                    }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: card.modelData.name
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "debt_item_balance_" + card.modelData.id
                        textFormat: Text.PlainText
                        text: card.modelData.balance
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        objectName: "debt_item_detail_" + card.modelData.id
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: card.modelData.detail
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "debt_item_progress_" + card.modelData.id
                        textFormat: Text.PlainText
                        text: "进度 " + card.modelData.progress
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                }
            }
            TapHandler { onTapped: root.open(card.modelData.id) } // qmllint disable unqualified
        }
    }
}
