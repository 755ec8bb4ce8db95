import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "智能识别引擎设置" ("/automation/ocr-settings"): the image, speech and AI
// engines in three sections, the page banner and the two actions (in a bottom
// bar on desktop windows, in a card of their own at the end otherwise). An
// opener may hand the current image and AI configurations in the route's
// args "ocrStartConfig" and "aiStartConfig". While a save or reset runs every
// control is disabled and the page cannot be closed.
FocusScope {
    id: page
    objectName: "ocr_config_dialog"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool canPop: !vm.saving

    function close(result) {
        if (route && route.isRouteLayer === true) {
            route.maybeClose(result)
            return
        }
        Router.pop(result)
    }
    function optionItems(options) {
        const out = []
        for (let i = 0; i < options.length; ++i) {
            const o = options[i]
            out.push({ value: o.value, title: o.label, subtitle: o.subtitle, key: o.tileKey })
        }
        return out
    }
    function pickAiPreset() {
        if (vm.saving)
            return
        aiPresetSheet.choose(page.optionItems(vm.aiPresetOptions), vm.form.aiPresetId, "选择 AI 服务商预设")
    }
    function pickSpeechPreset() {
        if (vm.saving)
            return
        speechPresetSheet.choose(page.optionItems(vm.speechPresetOptions), vm.form.speechPresetId, "选择语音服务商预设")
    }

    OcrAiSettingsNotifier { // qmllint disable property
        id: vm
        startOcr: page.route && page.route.args ? page.route.args.ocrStartConfig : undefined // qmllint disable type
        startAi: page.route && page.route.args ? page.route.args.aiStartConfig : undefined // qmllint disable type
        canClose: Router.canPop()
        onMessage: text => ShellMessages.showShort(text)
        onInsecureSaveRequested: (title, text, confirmLabel) => {
            confirmLoader.active = true
            confirmLoader.item.ask(title, text, confirmLabel) // qmllint disable type
        }
        onCloseRequested: page.close(true)
    }

    Loader {
        id: confirmLoader
        active: false
        sourceComponent: ZorvelConfirm {
            dialogObjectName: "ocr_config_insecure_confirm"
            onAnswered: confirmed => { if (confirmed) vm.confirmInsecureSave() }
        }
    }
    ZorvelOptionSheet {
        id: aiPresetSheet
        onChosen: value => vm.pickAiPreset(value)
    }
    ZorvelOptionSheet {
        id: speechPresetSheet
        onChosen: value => vm.pickSpeechPreset(value)
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ZorvelAppBar {
                Layout.fillWidth: true
                title: "智能识别引擎设置"
                isModal: page.isModal
                showBack: !page.isModal && Router.canPop()
                onBackRequested: if (!vm.saving) page.close(undefined)
                onCloseRequested: if (!vm.saving) page.close(undefined)
            }

            EngineBusyBar {
                objectName: "ocr_config_busy"
                Layout.fillWidth: true
                visible: vm.saving
            }

            Flickable {
                id: flick
                objectName: "ocr_config_scroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: content.implicitHeight + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                ColumnLayout {
                    id: content
                    x: (flick.width - width) / 2
                    y: 16
                    width: Math.min(flick.width - 32, 680)
                    spacing: 16

                    OcrEngineSection {
                        Layout.fillWidth: true
                        vm: vm
                    }
                    SpeechEngineSection {
                        Layout.fillWidth: true
                        vm: vm
                        onPresetPickerRequested: page.pickSpeechPreset()
                    }
                    AiParserSection {
                        Layout.fillWidth: true
                        vm: vm
                        onPresetPickerRequested: page.pickAiPreset()
                    }

                    Rectangle {
                        objectName: "ocr_config_error_banner"
                        Layout.fillWidth: true
                        visible: vm.errorText !== ""
                        radius: 12
                        color: Theme.errorContainer
                        implicitHeight: errorLabel.implicitHeight + 24
                        Label {
                            id: errorLabel
                            objectName: "ocr_config_error_text"
                            anchors.fill: parent
                            anchors.margins: 12
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.PlainText
                            text: vm.errorText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: Theme.onErrorContainer
                        }
                    }

                    ZorvelFormCard {
                        Layout.fillWidth: true
                        visible: !Adaptive.isDesktop
                        ZorvelFilledButton {
                            objectName: Adaptive.isDesktop ? "" : "ocr_config_save_button"
                            Layout.fillWidth: true
                            text: vm.saving ? "保存中…" : "保存配置"
                            enabled: !vm.saving
                            onClicked: vm.save()
                        }
                        ZorvelSoftButton {
                            objectName: Adaptive.isDesktop ? "" : "ocr_config_clear_button"
                            Layout.fillWidth: true
                            visible: vm.offersReset
                            text: "恢复默认"
                            enabled: !vm.saving
                            onClicked: vm.reset()
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                visible: Adaptive.isDesktop
                implicitHeight: 68
                color: Theme.surface
                Rectangle {
                    anchors { left: parent.left; right: parent.right; top: parent.top }
                    height: 1
                    color: Theme.alpha(Theme.outlineVariant, 0.6)
                }
                RowLayout {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 32, 640)
                    spacing: 12
                    ZorvelSoftButton {
                        objectName: Adaptive.isDesktop ? "ocr_config_clear_button" : ""
                        visible: vm.offersReset
                        text: "恢复默认"
                        enabled: !vm.saving
                        onClicked: vm.reset()
                    }
                    ZorvelFilledButton {
                        objectName: Adaptive.isDesktop ? "ocr_config_save_button" : ""
                        Layout.fillWidth: true
                        text: vm.saving ? "保存中…" : "保存配置"
                        enabled: !vm.saving
                        onClicked: vm.save()
                    }
                }
            }
        }
    }
}
