import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The custom rate source: closes with the checked, trimmed address to
// store, "" for the default public sources ("恢复默认", or a blank save), or
// nothing (cancel, close, a tap outside, Escape). A refused address stays in
// the field with its message below it. The dialog writes nothing.
FocusScope {
    id: root
    property var host
    property string currentUrl: ""
    // "恢复默认" is offered when the field was not blank as last drawn (at
    // opening and after a refused save).
    property bool offerReset: currentUrl.trim() !== ""

    objectName: "custom_rate_source_body"
    implicitHeight: scaffold.implicitHeight

    CustomRateSourceCheck { id: check }

    Component.onCompleted: urlField.text = root.currentUrl

    function save() {
        const result = check.validate(urlField.text)
        if (result.accepted) {
            root.host.close(result.url)
            return
        }
        urlField.errorText = result.errorMessage
        root.offerReset = urlField.text.trim() !== ""
    }

    ZorvelModalScaffold {
        id: scaffold
        anchors.fill: parent
        host: root.host
        title: "自定义汇率源"
        actions: [
            ZorvelTextButton {
                objectName: "online-rate-reset-source"
                visible: root.offerReset
                text: "恢复默认"
                onClicked: root.host.close("")
            },
            ZorvelSoftButton {
                objectName: "online-rate-cancel-source"
                text: "取消"
                onClicked: root.host.close(undefined)
            },
            ZorvelFilledButton {
                objectName: "online-rate-save-source"
                text: "保存"
                onClicked: root.save()
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 10
            Label {
                Layout.fillWidth: true
                text: "留空则使用默认公共汇率源；填写 https:// 或 http:// 地址则优先请求该 CNY 基准 JSON 接口。"
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
            }
            Label { text: "JSON 接口地址（留空使用默认公共源）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
            ZorvelTextField {
                id: urlField
                property string errorText: ""
                objectName: "online-rate-custom-url-input"
                Layout.fillWidth: true
                placeholderText: "https://open.er-api.com/v6/latest/CNY"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                hasError: errorText !== ""
                onTextEdited: errorText = ""
            }
            Label {
                objectName: "online-rate-custom-url-error"
                visible: urlField.errorText !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: urlField.errorText
                color: Theme.error
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
    }
}
