import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The deposits of a scheduled plan that match no slot (saved before its
// dates or cycle changed), newest first, each with "取消存入".
ZorvelCard {
    id: card
    property var rows: []
    signal cancelRequested(int depositId)
    objectName: "out_of_schedule_section"

    ColumnLayout {
        width: parent.width
        spacing: 8
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: "排期外历史存入记录（" + card.rows.length + " 笔）"
            color: Theme.onSurface
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            text: "修改起止日期或周期前的历史已存记录，仍计入已存总额，可随时取消存入。"
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Repeater {
            model: card.rows
            RowLayout {
                id: entryRow
                required property var modelData
                objectName: "out_of_schedule_record_" + modelData.id
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: entryRow.modelData.title
                        color: Theme.onSurface
                        font.pixelSize: 14
                    }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: entryRow.modelData.subtitle
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
                ZorvelTextButton {
                    objectName: "cancel_out_of_schedule_" + entryRow.modelData.id
                    compact: true
                    text: "取消存入"
                    onClicked: card.cancelRequested(modelData.id) // qmllint disable unqualified
                }
            }
        }
    }
}
