import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "外观与主题": light, dark or system theme, the seed colour (seven presets or
// any six-digit hex colour) and the badge dots. Each change is saved at once
// and the theme follows the settings stream while the sheet stays open.
// `open()` shows it; `finished()` comes after it has gone.
Item {
    id: root
    readonly property bool isOpen: modal.isOpen
    signal finished()

    function open() {
        modal.open({})
    }

    AppearanceNotifier { // qmllint disable property
        id: look
        onNotice: text => ShellMessages.showShort(text)
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 480
        dialogObjectName: "appearance_settings_dialog"
        onFinished: root.finished()
        content: Component {
            ZorvelInlineStackModal {
                id: stackModal
                objectName: "appearance_settings_sheet"
                title: "外观与主题"
                rootComponent: rootPage // qmllint disable unqualified
            }
        }
    }

    Component {
        id: rootPage
        ColumnLayout {
            spacing: 14
            ZorvelLoading {
                Layout.alignment: Qt.AlignHCenter
                visible: !look.loaded && look.errorText === "" // qmllint disable unqualified
            }
            Label {
                Layout.fillWidth: true
                visible: look.errorText !== "" // qmllint disable unqualified
                textFormat: Text.PlainText
                text: look.errorText // qmllint disable unqualified
                wrapMode: Text.Wrap
                color: Theme.error
            }
            ZorvelSettingsSection {
                Layout.fillWidth: true
                visible: look.loaded // qmllint disable unqualified
                title: "外观"
                ZorvelValueNavRow {
                    objectName: "setting_theme_mode_segmented"
                    title: "深浅色模式"
                    valueText: look.themeModeLabel // qmllint disable unqualified
                    enabled: !look.busy // qmllint disable unqualified
                    subPage: ({ id: "theme-mode", title: "深浅色模式", component: modePage }) // qmllint disable unqualified
                }
                ZorvelValueNavRow {
                    objectName: "setting_theme_color_row"
                    title: "主题配色"
                    valueText: look.themeColorName // qmllint disable unqualified
                    hasSwatch: true
                    swatchColor: "#" + look.themeSeedHex // qmllint disable unqualified
                    enabled: !look.busy // qmllint disable unqualified
                    subPage: ({ id: "theme-color", title: "主题配色", component: colorPage }) // qmllint disable unqualified
                }
            }
            ZorvelSettingsSection {
                Layout.fillWidth: true
                visible: look.loaded // qmllint disable unqualified
                title: "界面显示"
                ZorvelSwitchRow {
                    switchObjectName: "setting_show_badge_dots_switch"
                    title: "显示角标红点"
                    subtitle: "在导航入口上提示待处理事项"
                    isOn: look.showBadgeDots // qmllint disable unqualified
                    enabled: !look.busy // qmllint disable unqualified
                    onSwitched: value => look.setShowBadgeDots(value)
                }
            }
        }
    }

    Component {
        id: modePage
        ZorvelOptionListPage {
            selected: look.themeMode // qmllint disable unqualified
            items: look.themeModes.map(m => ({ value: m, title: look.modeLabel(m), key: "theme_mode_option_" + m })) // qmllint disable unqualified
            onChosen: value => look.chooseThemeMode(value)
        }
    }

    Component {
        id: colorPage
        ColumnLayout {
            id: colorColumn
            spacing: 16
            property string error: ""
            property string preview: look.parseHex(hexField.text) // qmllint disable unqualified
            readonly property bool customSelected: look.themeColorName.startsWith("自定义") // qmllint disable unqualified

            function selectPreset(hex) {
                if (look.busy) // qmllint disable unqualified
                    return
                hexField.focus = false
                hexField.text = hex
                error = ""
                look.selectPreset(hex)
            }
            function submit() {
                if (look.busy) // qmllint disable unqualified
                    return
                const refusal = look.submitCustomHex(hexField.text)
                if (refusal !== "") {
                    error = refusal
                    return
                }
                error = ""
                hexField.text = look.parseHex(hexField.text)
            }

            ZorvelSettingsSection {
                Layout.fillWidth: true
                title: "品牌与主题色板"
                Item {
                    width: parent ? parent.width : 0
                    implicitHeight: grid.implicitHeight + 24
                    GridLayout {
                        id: grid
                        objectName: "theme_swatch_grid"
                        x: 12
                        y: 12
                        width: parent.width - 24
                        columns: 4
                        rowSpacing: 8
                        columnSpacing: 8
                        Repeater {
                            model: look.presetCount // qmllint disable unqualified
                            ThemeSwatchTile {
                                required property int index
                                objectName: "theme_preset_" + look.presetHex(index) // qmllint disable unqualified
                                Layout.fillWidth: true
                                name: look.presetName(index) // qmllint disable unqualified
                                swatch: "#" + look.presetHex(index) // qmllint disable unqualified
                                selected: look.themeSeedHex === look.presetHex(index) // qmllint disable unqualified
                                onActivated: colorColumn.selectPreset(look.presetHex(index)) // qmllint disable unqualified
                            }
                        }
                        ThemeSwatchTile {
                            objectName: "theme_custom_hex_chip"
                            Layout.fillWidth: true
                            name: "自定义"
                            custom: true
                            swatch: colorColumn.customSelected ? "#" + look.themeSeedHex : "transparent" // qmllint disable unqualified
                            selected: colorColumn.customSelected
                            onActivated: {
                                hexField.forceActiveFocus()
                                hexField.selectAll()
                            }
                        }
                    }
                }
            }

            ZorvelSettingsSection {
                Layout.fillWidth: true
                title: "自定义色号"
                Item {
                    width: parent ? parent.width : 0
                    implicitHeight: customRow.implicitHeight + 24
                    RowLayout {
                        id: customRow
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 10
                        Rectangle {
                            objectName: "theme_custom_hex_preview"
                            Layout.preferredWidth: 38
                            Layout.preferredHeight: 38
                            Layout.alignment: Qt.AlignTop
                            radius: 19
                            color: colorColumn.preview !== "" ? "#" + colorColumn.preview : Theme.nestedSurfaceColor
                            border.width: 1
                            border.color: Theme.alpha(Theme.outline, 0.16)
                            ZorvelIcon {
                                anchors.centerIn: parent
                                visible: colorColumn.preview === ""
                                name: "palette_rounded"
                                color: Theme.onSurfaceVariant
                                width: 20
                                height: 20
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Label {
                                text: "6 位十六进制颜色码"
                                font.pixelSize: 12
                                color: Theme.onSurfaceVariant
                            }
                            ZorvelTextField {
                                id: hexField
                                objectName: "theme_custom_hex_input"
                                Layout.fillWidth: true
                                Component.onCompleted: text = look.themeSeedHex // qmllint disable unqualified
                                placeholderText: "例如 138EAA 或 #2E7D32"
                                maximumLength: 7
                                hasError: colorColumn.error !== ""
                                onTextEdited: colorColumn.error = ""
                                onAccepted: colorColumn.submit()
                            }
                            Label {
                                objectName: "theme_custom_hex_error"
                                Layout.fillWidth: true
                                visible: colorColumn.error !== ""
                                textFormat: Text.PlainText
                                text: colorColumn.error
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                color: Theme.error
                            }
                        }
                        ZorvelFilledButton {
                            objectName: "theme_custom_hex_confirm_button"
                            Layout.alignment: Qt.AlignTop
                            text: "应用"
                            enabled: !look.busy // qmllint disable unqualified
                            onClicked: colorColumn.submit()
                        }
                    }
                }
            }
        }
    }
}
