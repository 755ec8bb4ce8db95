import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// Deleting a plan, optionally with the records it posted (their balances go
// back to the accounts). Closes with { deleteRecords } when confirmed.
FocusScope {
    id: root
    property var host
    property var setup: ({})
    objectName: "installment_delete_dialog"
    implicitHeight: 260

    ZorvelModalScaffold {
        anchors.fill: parent
        host: root.host
        title: "删除分期计划？"
        actions: [
            ZorvelSoftButton { text: "取消"; onClicked: root.host.close(undefined) },
            ZorvelFilledButton {
                objectName: "confirm_delete_installment_button"
                text: "删除"
                onClicked: root.host.close({ deleteRecords: (root.setup.recordCount || 0) > 0 && recordsBox.checked })
            }
        ]
        ColumnLayout {
            width: parent.width
            spacing: 12
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: root.setup.text || ""
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            ZorvelCheckBox {
                id: recordsBox
                objectName: "delete_records_checkbox"
                Layout.fillWidth: true
                visible: (root.setup.recordCount || 0) > 0
                text: root.setup.checkboxText || ""
            }
        }
    }
}
