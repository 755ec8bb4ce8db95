import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "图片识别引擎": how bill images become text. The mode segments, the mode's
// description and, for HTTP OCR, the endpoint's request shape with its
// connection test.
ColumnLayout {
    id: section
    property OcrAiSettingsNotifier vm // qmllint disable property
    readonly property bool saving: vm ? vm.saving : false
    spacing: 8

    Label {
        text: "图片识别引擎"
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: Theme.onSurface
        leftPadding: 4
    }

    ZorvelFormCard {
        Layout.fillWidth: true

        ZorvelSegmentedButton {
            objectName: "ocr_mode_segment"
            Layout.fillWidth: true
            enabled: !section.saving
            value: section.vm.form.ocrMode
            segments: [
                { value: OcrModes.nativeOffline, label: "本机离线", key: "ocr_mode_segment_native_offline" },
                { value: OcrModes.customHttp, label: "HTTP OCR", key: "ocr_mode_segment_custom_http" },
                { value: OcrModes.aiVision, label: "AI 识图", key: "ocr_mode_segment_ai_vision" }
            ]
            onActivated: v => section.vm.chooseOcrMode(v)
        }
        Label {
            objectName: "ocr_mode_description"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: section.vm.form.ocrModeDescription
            wrapMode: Text.Wrap
            font.pixelSize: 12
            lineHeight: 1.3
            color: Theme.onSurfaceVariant
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: section.vm.form.showsOcrHttpFields
            spacing: 8

            EngineFieldLabel { text: "OCR 接口地址" }
            ZorvelTextField {
                objectName: "ocr_endpoint_input"
                Layout.fillWidth: true
                text: section.vm.form.ocrUrl
                enabled: !section.saving
                placeholderText: "https://ocr.example.com/v1/recognize"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                onTextEdited: section.vm.editOcrUrl(text)
            }
            EngineFieldLabel { text: "Bearer API Key（可选）" }
            ZorvelTextField {
                objectName: "ocr_apikey_input"
                Layout.fillWidth: true
                text: section.vm.form.ocrApiKey
                enabled: !section.saving
                echoMode: TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                onTextEdited: section.vm.editOcrApiKey(text)
            }
            ZorvelSegmentedButton {
                objectName: "ocr_payload_format_segment"
                Layout.fillWidth: true
                enabled: !section.saving
                value: section.vm.form.ocrPayloadFormat
                segments: [
                    { value: OcrPayloadFormats.base64Json, label: "Base64 JSON", key: "ocr_payload_format_base64_json" },
                    { value: OcrPayloadFormats.multipartForm, label: "表单文件", key: "ocr_payload_format_multipart_form" }
                ]
                onActivated: v => section.vm.chooseOcrPayloadFormat(v)
            }
            EngineFieldLabel { text: "图片字段名" }
            ZorvelTextField {
                objectName: "ocr_file_field_input"
                Layout.fillWidth: true
                text: section.vm.form.ocrFileField
                enabled: !section.saving
                placeholderText: "可选，默认 image_base64（JSON）或 file（表单）"
                inputMethodHints: Qt.ImhNoAutoUppercase
                onTextEdited: section.vm.editOcrFileField(text)
            }
            EngineFieldLabel { text: "响应文本路径" }
            ZorvelTextField {
                objectName: "ocr_response_path_input"
                Layout.fillWidth: true
                text: section.vm.form.ocrResponsePath
                enabled: !section.saving
                placeholderText: "可选，例：data.text 或 results[].words"
                inputMethodHints: Qt.ImhNoAutoUppercase
                onTextEdited: section.vm.editOcrResponsePath(text)
            }
            EngineHeadersField {
                Layout.fillWidth: true
                fieldObjectName: "ocr_custom_headers_input"
                toggleObjectName: "ocr_custom_headers_visibility_toggle"
                text: section.vm.form.ocrHeaders
                hidden: section.vm.ocrHeadersHidden
                enabled: !section.saving
                onEdited: t => section.vm.editOcrHeaders(t)
                onToggleRequested: section.vm.toggleOcrHeadersHidden()
            }
            ZorvelSoftButton {
                objectName: "ocr_test_endpoint_button"
                Layout.alignment: Qt.AlignLeft
                compact: true
                iconName: "wifi_rounded"
                text: section.vm.ocrTest.running ? "测试中…" : "测试接口"
                enabled: !section.saving && !section.vm.ocrTest.running
                onClicked: section.vm.testOcrEndpoint()
            }
            EngineProbeBanner {
                objectName: "ocr_test_result_banner"
                visible: section.vm.ocrTest.shown
                succeeded: section.vm.ocrTest.succeeded
                message: section.vm.ocrTest.message
            }
        }
    }
}
