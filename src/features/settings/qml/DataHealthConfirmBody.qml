import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The confirmation of the one-click repair: what the repair will correct, one
// line per kind it will touch, and the note that no record changes. Closes
// its host with true on "立即修复"; "取消" and any dismissal give no result.
FocusScope {
    id: body
    property var host
    property var lines: []

    implicitHeight: scaffold.implicitHeight

    ZorvelModalScaffold {
        id: scaffold
        anchors.fill: parent
        host: body.host
        title: "确认执行一键校准修复"
        actions: [
            ZorvelSoftButton {
                objectName: "data_health_cancel_repair_button"
                text: "取消"
                onClicked: body.host.close(false)
            },
            ZorvelFilledButton {
                objectName: "data_health_confirm_repair_button"
                text: "立即修复"
                onClicked: body.host.close(true)
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 8
            Label {
                Layout.fillWidth: true
                text: "将严格依据现有真实账单流水，在单个数据库事务内完成以下安全修复："
                wrapMode: Text.Wrap
                color: Theme.onSurface
            }
            Repeater {
                model: body.lines
                delegate: Label {
                    required property string modelData
                    Layout.fillWidth: true
                    objectName: "data_health_confirm_line"
                    textFormat: Text.PlainText
                    text: modelData
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                }
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: "说明：不会修改或删除任何账单流水记录，也不会改动信用账户余额或授信额度。"
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
        }
    }
}
