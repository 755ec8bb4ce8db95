import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The content of the "访问令牌" sheet: the token, masked until revealed, its
// copy, and the reset, which the MCP tab asks about first. The token shown
// follows the stored configuration, so a reset shows the new one.
ZorvelModalScaffold {
    id: sheet
    title: "访问令牌"
    property var notifier
    signal regenerateRequested()

    Component.onCompleted: sheet.notifier.revealToken(false)
    Component.onDestruction: if (sheet.notifier) sheet.notifier.revealToken(false)

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 10
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: tokenRow.implicitHeight + 16
            radius: 12
            color: Theme.nestedSurfaceColor
            RowLayout {
                id: tokenRow
                x: 12
                y: 8
                width: parent.width - 16
                spacing: 6
                TextEdit {
                    objectName: "mcp_token_value_text"
                    Layout.fillWidth: true
                    text: sheet.notifier.tokenSheetText
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: "DejaVu Sans Mono"
                    font.pixelSize: 13
                    color: Theme.onSurface
                    selectionColor: Theme.alpha(Theme.primary, 0.3)
                }
                ZorvelIconButton {
                    objectName: "mcp_token_visibility_button"
                    iconName: sheet.notifier.tokenRevealed ? "visibility_off_rounded" : "visibility_outlined"
                    tip: sheet.notifier.tokenRevealed ? "隐藏令牌" : "显示令牌"
                    size: 34
                    glyphSize: 20
                    onClicked: sheet.notifier.revealToken(!sheet.notifier.tokenRevealed)
                }
            }
        }
        Label {
            Layout.fillWidth: true
            text: "客户端请求头需携带 Bearer 访问令牌；重置后原令牌立即失效。"
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
        }
    }
    actions: [
        ZorvelSoftButton {
            objectName: "mcp_token_regenerate_button"
            text: "重置令牌"
            enabled: !sheet.notifier.busy
            onClicked: sheet.regenerateRequested()
        },
        ZorvelFilledButton {
            objectName: "mcp_token_copy_button"
            text: "复制令牌"
            enabled: sheet.notifier.hasToken
            onClicked: sheet.notifier.copyToken()
        }
    ]
}
