import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The content of the "监听端口" sheet: a port field checked by the MCP tab's
// rule; a valid port closes the sheet with it, a refusal stays under the
// field and changes nothing.
ZorvelModalScaffold {
    id: sheet
    title: "监听端口"
    property var notifier
    property int initialPort: 39179
    property string error: ""

    function submit() {
        const text = portInput.text
        const refusal = sheet.notifier.portError(text)
        if (refusal !== "") {
            sheet.error = refusal
            return
        }
        sheet.host.close(sheet.notifier.portOf(text))
    }

    Component.onCompleted: portInput.forceActiveFocus()

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 8
        Label {
            text: "端口号（1024–65535）"
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
        }
        ZorvelTextField {
            id: portInput
            objectName: "mcp_port_input"
            Layout.fillWidth: true
            text: String(sheet.initialPort)
            placeholderText: "39179"
            inputMethodHints: Qt.ImhDigitsOnly
            hasError: sheet.error !== ""
            onTextEdited: sheet.error = ""
            onAccepted: sheet.submit()
        }
        Label {
            objectName: "mcp_port_error"
            visible: sheet.error !== ""
            Layout.fillWidth: true
            text: sheet.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.error
        }
        Label {
            Layout.fillWidth: true
            text: "修改端口后会立即尝试重新监听；若端口被占用，将自动恢复原端口运行。"
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
        }
    }
    actions: [
        ZorvelTextButton { text: "取消"; onClicked: sheet.host.close(undefined) },
        ZorvelFilledButton { objectName: "mcp_port_save_button"; text: "保存"; onClicked: sheet.submit() }
    ]
}
