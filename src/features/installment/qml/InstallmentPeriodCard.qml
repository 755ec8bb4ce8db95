import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One period of the schedule: date, status, planned amounts, then by state
// the post button (pending), the posted records, the merged line of an early
// settlement, or the repost button when the records were deleted by hand.
ZorvelCard {
    id: card
    property var item: ({})
    property bool busy: false
    signal post(int n)
    signal repost(int n)
    signal openRecord(string id)
    objectName: "period_item_" + (item.n || 0)

    ColumnLayout {
        width: parent.width
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.item.header || ""
                color: Theme.onSurface
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Rectangle {
                radius: 10
                color: card.item.status === "已入账" ? Theme.primaryContainer : Theme.surfaceContainerHighest
                implicitWidth: status.implicitWidth + 16
                implicitHeight: status.implicitHeight + 6
                Label {
                    id: status
                    objectName: "period_status_" + (card.item.n || 0)
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: card.item.status || ""
                    font.pixelSize: 12
                    color: card.item.status === "已入账" ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.item.planned || ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            Label { text: card.item.total || ""; color: Theme.onSurface; font.pixelSize: 13; textFormat: Text.PlainText }
        }
        ZorvelSoftButton {
            objectName: "post_period_" + (card.item.n || 0)
            visible: card.item.state === "pending"
            enabled: !card.busy
            compact: true
            text: card.item.postText || ""
            onClicked: card.post(card.item.n)
        }
        Label {
            visible: card.item.state === "merged"
            textFormat: Text.PlainText
            text: card.item.mergedText || ""
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
        }
        RowLayout {
            visible: card.item.state === "deleted"
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "关联账单已被手动删除"
                color: Theme.error
                font.pixelSize: 12
            }
            ZorvelSoftButton {
                objectName: "repost_period_" + (card.item.n || 0)
                enabled: !card.busy
                compact: true
                text: "重新补记"
                onClicked: card.repost(card.item.n)
            }
        }
        Repeater {
            model: card.item.state === "records" ? card.item.records : []
            ItemDelegate {
                id: entryDelegate
                required property var modelData
                objectName: "posted_record_" + modelData.id
                Layout.fillWidth: true
                implicitHeight: Adaptive.isDesktop ? 48 : 40
                onClicked: card.openRecord(modelData.id) // qmllint disable unqualified
                contentItem: RowLayout {
                    spacing: 10
                    ZorvelIcon {
                        name: entryDelegate.modelData.fee ? "percent_rounded" : "receipt_rounded"
                        color: Theme.onSurfaceVariant
                        width: 18
                        height: 18
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label { text: entryDelegate.modelData.title; color: Theme.onSurface; font.pixelSize: 13; textFormat: Text.PlainText }
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: entryDelegate.modelData.subtitle
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 11
                            elide: Text.ElideRight
                        }
                    }
                    Label { text: entryDelegate.modelData.amount; color: Theme.onSurface; font.pixelSize: 13; textFormat: Text.PlainText }
                    ZorvelIcon { name: "chevron_right_rounded"; color: Theme.onSurfaceVariant; width: 16; height: 16 }
                }
            }
        }
    }
}
