import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "语音识别引擎": the system's recogniser or a Whisper-style transcription
// endpoint with its presets, fields and connection test.
ColumnLayout {
    id: section
    property OcrAiSettingsNotifier vm // qmllint disable property
    readonly property bool saving: vm ? vm.saving : false
    signal presetPickerRequested()
    spacing: 8

    Label {
        text: "语音识别引擎"
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: Theme.onSurface
        leftPadding: 4
    }

    ZorvelFormCard {
        Layout.fillWidth: true

        ZorvelSegmentedButton {
            objectName: "speech_mode_segment"
            Layout.fillWidth: true
            enabled: !section.saving
            value: section.vm.form.speechMode
            segments: [
                { value: SpeechModes.nativeOffline, label: "系统端侧离线", key: "speech_mode_segment_native_offline" },
                { value: SpeechModes.customHttp, label: "自定义语音接口", key: "speech_mode_segment_custom_http" }
            ]
            onActivated: v => section.vm.chooseSpeechMode(v)
        }
        Label {
            objectName: "speech_mode_description"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: section.vm.form.speechModeDescription
            wrapMode: Text.Wrap
            font.pixelSize: 12
            lineHeight: 1.3
            color: Theme.onSurfaceVariant
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: section.vm.form.showsSpeechCustomFields
            spacing: 8

            EnginePresetTile {
                objectName: "speech_preset_picker_button"
                Layout.fillWidth: true
                enabled: !section.saving
                presetLabel: section.vm.form.speechPresetLabel
                onTapped: section.presetPickerRequested()
            }
            EngineFieldLabel { text: "语音接口地址" }
            ZorvelTextField {
                objectName: "speech_endpoint_input"
                Layout.fillWidth: true
                text: section.vm.form.speechUrl
                enabled: !section.saving
                placeholderText: section.vm.speechUrlHint
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                onTextEdited: section.vm.editSpeechUrl(text)
            }
            EngineFieldLabel { text: "语音模型名称" }
            ZorvelTextField {
                objectName: "speech_model_input"
                Layout.fillWidth: true
                text: section.vm.form.speechModel
                enabled: !section.saving
                placeholderText: "FunAudioLLM/SenseVoiceSmall 或 whisper-1"
                inputMethodHints: Qt.ImhNoAutoUppercase
                onTextEdited: section.vm.editSpeechModel(text)
            }
            EngineFieldLabel { text: "API Key（可选）" }
            ZorvelTextField {
                objectName: "speech_apikey_input"
                Layout.fillWidth: true
                text: section.vm.form.speechApiKey
                enabled: !section.saving
                placeholderText: "本地 faster-whisper 服务可留空"
                echoMode: TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                onTextEdited: section.vm.editSpeechApiKey(text)
            }
            RowLayout {
                Layout.fillWidth: true
                EngineFieldLabel { Layout.fillWidth: true; text: "识别提示词" }
                Label {
                    objectName: "speech_prompt_counter"
                    textFormat: Text.PlainText
                    text: promptField.length + "/200"
                    font.pixelSize: 11
                    color: Theme.onSurfaceVariant
                }
            }
            ZorvelTextField {
                id: promptField
                objectName: "speech_prompt_input"
                Layout.fillWidth: true
                text: section.vm.form.speechPrompt
                enabled: !section.saving
                maximumLength: 200
                placeholderText: "可选，常用账户名或方言词汇（最长 200 字）"
                onTextEdited: section.vm.editSpeechPrompt(text)
            }
            EngineHeadersField {
                Layout.fillWidth: true
                fieldObjectName: "speech_headers_input"
                toggleObjectName: "speech_headers_visibility_toggle"
                text: section.vm.form.speechHeaders
                hidden: section.vm.speechHeadersHidden
                enabled: !section.saving
                onEdited: t => section.vm.editSpeechHeaders(t)
                onToggleRequested: section.vm.toggleSpeechHeadersHidden()
            }
            ZorvelSoftButton {
                objectName: "speech_test_connection_button"
                Layout.alignment: Qt.AlignLeft
                compact: true
                iconName: "wifi_rounded"
                text: section.vm.speechTest.running ? "测试中…" : "测试连接"
                enabled: !section.saving && !section.vm.speechTest.running
                onClicked: section.vm.testSpeechConnection()
            }
            EngineProbeBanner {
                objectName: "speech_test_result_banner"
                visible: section.vm.speechTest.shown
                succeeded: section.vm.speechTest.succeeded
                message: section.vm.speechTest.message
            }
        }
    }
}
