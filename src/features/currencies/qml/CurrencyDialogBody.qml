import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The currency dialog: adds a currency (picked from the world catalogue or
// typed by code) or changes the name, symbol and rate of one. The fields
// report the user's edits to the view model and take its texts back only
// when the program set them. Closes with true after a save.
FocusScope {
    id: root
    property var host
    property var existing: null
    property var codes: []

    objectName: "currency_dialog_body"
    implicitHeight: scaffold.implicitHeight

    CurrencyDialogNotifier { // qmllint disable property
        id: vm
        onSaved: root.host.close(true)
        onAskOnlineFetch: question => prompt.open({ question: question })
        onFormChanged: root.syncFields()
    }

    function syncFields() {
        const f = vm.form
        if (codeField.text !== f.code) codeField.text = f.code
        if (nameField.text !== f.name) nameField.text = f.name
        if (symbolField.text !== f.symbol) symbolField.text = f.symbol
        if (priceField.text !== f.price) priceField.text = f.price
    }

    Component.onCompleted: {
        if (root.existing)
            vm.beginEdit(root.existing, root.codes)
        else
            vm.beginAdd(root.codes)
        root.syncFields()
    }

    ZorvelModalScaffold {
        id: scaffold
        anchors.fill: parent
        host: root.host
        title: vm.form.title
        actions: [
            ZorvelSoftButton {
                objectName: "currency-cancel"
                text: "取消"
                enabled: !vm.form.saving
                onClicked: root.host.close(false)
            },
            ZorvelFilledButton {
                objectName: "currency-save"
                text: vm.form.saving ? "保存中…" : "保存"
                enabled: !vm.form.saving
                onClicked: vm.save()
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 14

            ZorvelSelectField {
                objectName: "currency-preset"
                visible: !vm.form.editMode && vm.presets.length > 0
                enabled: !vm.form.saving
                Layout.fillWidth: true
                label: "选择预设币种"
                placeholder: "搜索或选择全球币种（如美元、土耳其里拉）"
                sheetTitle: "选择预设币种"
                searchable: true
                options: vm.presets
                value: vm.form.presetValue
                onChanged: v => { if (v !== null && v !== undefined) vm.pickPreset(v) }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
                    spacing: 6
                    Label { text: "代码（如 USD / TRY）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                    ZorvelTextField {
                        id: codeField
                        objectName: "currency-code"
                        Layout.fillWidth: true
                        readOnly: vm.form.editMode
                        enabled: !vm.form.saving
                        font.capitalization: Font.AllUppercase
                        inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                        onTextEdited: vm.editCode(text)
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    spacing: 6
                    Label { text: "符号（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                    ZorvelTextField {
                        id: symbolField
                        objectName: "currency-symbol"
                        Layout.fillWidth: true
                        enabled: !vm.form.saving
                        onTextEdited: vm.editSymbol(text)
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Label { text: "名称"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                ZorvelTextField {
                    id: nameField
                    objectName: "currency-name"
                    Layout.fillWidth: true
                    enabled: !vm.form.saving
                    onTextEdited: vm.editName(text)
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    objectName: "currency-price-label"
                    textFormat: Text.PlainText
                    text: vm.form.rateLabel
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        objectName: "currency-price-prefix"
                        textFormat: Text.PlainText
                        text: vm.form.pricePrefix
                        color: Theme.onSurface
                        font.pixelSize: 15
                    }
                    ZorvelTextField {
                        id: priceField
                        objectName: "currency-price"
                        Layout.fillWidth: true
                        enabled: !vm.form.saving
                        hasError: vm.form.errorText !== ""
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        onTextEdited: vm.editPrice(text)
                    }
                    Label { text: "CNY"; color: Theme.onSurface; font.pixelSize: 15 }
                }
                Label {
                    objectName: "currency-help"
                    visible: vm.form.helpText !== "" && vm.form.errorText === ""
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: vm.form.helpText
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "currency-error"
                    visible: vm.form.errorText !== ""
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: vm.form.errorText
                    color: Theme.error
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }

            ZorvelSoftButton {
                objectName: "currency-fetch-online-btn"
                compact: !Adaptive.isDesktop
                iconName: vm.form.fetching ? "" : "cloud_sync_rounded"
                text: "联网获取"
                enabled: !vm.form.fetching && !vm.form.saving
                onClicked: vm.fetchOnline()
                BusyIndicator {
                    visible: vm.form.fetching
                    running: visible
                    width: 18
                    height: 18
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    AdaptiveSheetOrDialog {
        id: prompt
        maxDialogWidth: 420
        dialogObjectName: "online_fetch_prompt"
        content: Component {
            ZorvelModalScaffold {
                id: promptBody
                property string question
                title: "自动联网获取汇率？"
                actions: [
                    ZorvelSoftButton {
                        objectName: "decline-online-fetch-save"
                        text: "手动填写"
                        onClicked: promptBody.host.close(false)
                    },
                    ZorvelFilledButton {
                        objectName: "confirm-online-fetch-save"
                        text: "联网获取并保存"
                        onClicked: promptBody.host.close(true)
                    }
                ]
                Label {
                    width: parent ? parent.width : 0
                    textFormat: Text.PlainText
                    text: promptBody.question
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                }
            }
        }
        onFinished: result => vm.answerOnlineFetch(result === true)
    }
}
