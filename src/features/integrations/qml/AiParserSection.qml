import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "AI 大模型智能解析": the switches in a settings card and, while AI parsing
// is on (or the image mode is AI 识图, which forces and locks both switches
// on), the service's presets, protocol, address, model, key, preference
// prompt, headers and connection test.
ColumnLayout {
    id: section
    property OcrAiSettingsNotifier vm // qmllint disable property
    readonly property bool saving: vm ? vm.saving : false
    signal presetPickerRequested()
    spacing: 8

    Label {
        text: "AI 大模型智能解析"
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: Theme.onSurface
        leftPadding: 4
    }

    ZorvelSettingsCard {
        Layout.fillWidth: true
        ZorvelSwitchRow {
            title: "启用 AI 智能解析"
            switchObjectName: "ocr_ai_enable_switch"
            isOn: section.vm.form.aiEnableSwitchOn
            enabled: !section.saving && !section.vm.form.aiSwitchesLocked
            onSwitched: v => section.vm.setAiEnabled(v)
        }
        ZorvelSwitchRow {
            visible: section.vm.form.aiSectionOn
            title: "允许用于多模态图片直识"
            switchObjectName: "ocr_ai_vision_switch"
            isOn: section.vm.form.aiVisionSwitchOn
            enabled: !section.saving && !section.vm.form.aiSwitchesLocked
            onSwitched: v => section.vm.setAiUseForImages(v)
        }
        ZorvelSwitchRow {
            visible: section.vm.form.aiSectionOn
            title: "仅在离线规则置信度不足时调用"
            switchObjectName: "ocr_ai_fallback_switch"
            isOn: section.vm.form.aiFallbackOnly
            enabled: !section.saving
            onSwitched: v => section.vm.setAiFallbackOnly(v)
        }
    }

    ZorvelFormCard {
        Layout.fillWidth: true
        visible: section.vm.form.aiSectionOn

        EnginePresetTile {
            objectName: "ocr_ai_preset_picker_button"
            Layout.fillWidth: true
            enabled: !section.saving
            presetLabel: section.vm.form.aiPresetLabel
            onTapped: section.presetPickerRequested()
        }
        ZorvelSelectField {
            objectName: "ocr_ai_protocol_select"
            Layout.fillWidth: true
            label: "接口协议"
            sheetTitle: "接口协议"
            enabled: !section.saving
            value: section.vm.form.aiProtocol
            options: section.vm.aiProtocolOptions
            onChanged: v => section.vm.chooseAiProtocol(v)
        }
        EngineFieldLabel { text: "Base URL 地址" }
        ZorvelTextField {
            objectName: "ocr_ai_baseurl_input"
            Layout.fillWidth: true
            text: section.vm.form.aiBaseUrl
            enabled: !section.saving
            placeholderText: section.vm.aiBaseUrlHint
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            onTextEdited: section.vm.editAiBaseUrl(text)
        }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: "按当前所选协议（" + section.vm.form.aiProtocolLabel + "）自动补全请求路径"
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
        }
        EngineFieldLabel { text: "模型名称" }
        ZorvelTextField {
            objectName: "ocr_ai_model_input"
            Layout.fillWidth: true
            text: section.vm.form.aiModel
            enabled: !section.saving
            placeholderText: "例如：deepseek-chat、claude-3-5-haiku-latest"
            inputMethodHints: Qt.ImhNoAutoUppercase
            onTextEdited: section.vm.editAiModel(text)
        }
        EngineFieldLabel { text: "API Key（可选）" }
        ZorvelTextField {
            objectName: "ocr_ai_apikey_input"
            Layout.fillWidth: true
            text: section.vm.form.aiApiKey
            enabled: !section.saving
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
            onTextEdited: section.vm.editAiApiKey(text)
        }
        Label {
            Layout.fillWidth: true
            text: "本地模型可留空"
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
        }
        RowLayout {
            Layout.fillWidth: true
            EngineFieldLabel { Layout.fillWidth: true; text: "记账偏好提示词" }
            Label {
                objectName: "ocr_ai_custom_prompt_counter"
                textFormat: Text.PlainText
                text: promptArea.length + "/1000"
                font.pixelSize: 11
                color: Theme.onSurfaceVariant
            }
        }
        TextArea {
            id: promptArea
            objectName: "ocr_ai_custom_prompt_input"
            Layout.fillWidth: true
            implicitHeight: Math.min(3 * 20, Math.max(20, contentHeight)) + topPadding + bottomPadding
            text: section.vm.form.aiCustomPrompt
            enabled: !section.saving
            wrapMode: TextEdit.Wrap
            placeholderText: "可选，例：咖啡归入零食饮料，默认优先选招行卡（最长 1000 字）"
            inputMethodHints: Qt.ImhMultiLine
            font.pixelSize: 15
            color: enabled ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.38)
            placeholderTextColor: Theme.onSurfaceVariant
            leftPadding: 14
            rightPadding: 14
            topPadding: 10
            bottomPadding: 10
            background: Rectangle { radius: 12; color: Theme.nestedSurfaceColor }
            onTextChanged: {
                // At most 1000 characters: what goes past is cut as it is typed.
                if (length > 1000) {
                    remove(1000, length)
                    return
                }
                if (activeFocus)
                    section.vm.editAiCustomPrompt(text)
            }
        }
        EngineHeadersField {
            Layout.fillWidth: true
            fieldObjectName: "ocr_ai_headers_input"
            toggleObjectName: "ocr_ai_headers_visibility_toggle"
            text: section.vm.form.aiHeaders
            hidden: section.vm.aiHeadersHidden
            enabled: !section.saving
            onEdited: t => section.vm.editAiHeaders(t)
            onToggleRequested: section.vm.toggleAiHeadersHidden()
        }
        RowLayout {
            Layout.fillWidth: true
            ZorvelSoftButton {
                objectName: "ocr_ai_test_connection_button"
                compact: true
                iconName: "wifi_rounded"
                text: section.vm.aiTest.running ? "测试中…" : "测试连接"
                enabled: !section.saving && !section.vm.aiTest.running
                onClicked: section.vm.testAiConnection()
            }
            Item { Layout.fillWidth: true }
        }
        EngineProbeBanner {
            objectName: "ocr_ai_test_result_banner"
            visible: section.vm.aiTest.shown
            succeeded: section.vm.aiTest.succeeded
            message: section.vm.aiTest.message
        }
    }
}
