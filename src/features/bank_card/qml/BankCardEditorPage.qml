import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A new bank-card memo ("/bank-cards/new") or one to edit
// ("/bank-cards/:id/edit"): the card type, the bank and card name with its
// logo and colour, the number with its grouped preview, the holder, an
// optional linked account and a remark. Closes with the memo's id after a
// save; cannot be closed while saving.
FocusScope {
    id: page
    objectName: "bank_card_editor_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property int cardId: {
        const a = route && route.args ? route.args : ({})
        const n = a.id !== undefined ? parseInt(a.id, 10) : NaN
        return isNaN(n) ? -1 : n
    }

    BankCardEditorNotifier { // qmllint disable property
        id: vm
        cardId: page.cardId
        onSaved: id => page.closePage(id)
    }

    FormEditWatch {
        id: editWatch
        root: page
        ready: !vm.loading
    }
    function hasUnsavedChanges() { return editWatch.edited && !vm.saving }

    function closePage(result) {
        if (vm.saving && result === undefined) return
        if (route && route.isRouteLayer === true) { route.maybeClose(result); return }
        Router.pop(result)
    }
    function pickIcon() {
        picker.openForBankCard(vm.cardType, vm.pickerColor(), vm.pickerIconKey(), vm.nameText.trim())
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal && !vm.saving
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            ZorvelAppBar {
                Layout.fillWidth: true
                title: vm.title
                isModal: page.isModal
                showBack: !page.isModal && !vm.saving
                onBackRequested: page.closePage(undefined)
                onCloseRequested: page.closePage(undefined)
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                Flickable {
                    id: flick
                    anchors.fill: parent
                    visible: !vm.loading
                    contentHeight: form.implicitHeight + 32
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    ColumnLayout {
                        id: form
                        x: (flick.width - width) / 2
                        y: 12
                        width: Math.min(flick.width - 24, 640)
                        spacing: 12

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "卡片信息"
                            ZorvelSegmentedButton {
                                Layout.fillWidth: true
                                enabled: !vm.saving
                                value: vm.cardType
                                segments: [
                                    { value: BankCardTypes.debit, label: "储蓄卡", key: "bank_card_type_0" },
                                    { value: BankCardTypes.credit, label: "信用卡", key: "bank_card_type_1" }
                                ]
                                onActivated: v => vm.cardType = v
                            }
                            Label { text: "银行与卡片名称（如：招商银行储蓄卡）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                id: nameField
                                objectName: "bank_card_name_input"
                                Layout.fillWidth: true
                                maximumLength: 50
                                enabled: !vm.saving
                                text: vm.nameText
                                onTextEdited: vm.nameText = text
                            }
                            Label {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignRight
                                textFormat: Text.PlainText
                                text: nameField.length + "/50"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                            ZorvelFormTile {
                                objectName: "bank_card_icon_picker_trigger"
                                Layout.fillWidth: true
                                title: "银行行标"
                                subtitle: vm.logoSubtitle
                                tappable: !vm.saving
                                leadingItem: BankCardIconAvatar {
                                    size: 40
                                    metaText: vm.previewMeta
                                    bankName: vm.nameText.trim()
                                    cardKind: vm.cardType
                                }
                                trailingItem: ZorvelIcon {
                                    name: "chevron_right_rounded"
                                    color: Theme.onSurfaceVariant
                                    width: 22
                                    height: 22
                                }
                                onTapped: page.pickIcon()
                            }
                            Label { text: "银行卡号"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                id: numberField
                                objectName: "bank_card_no_input"
                                Layout.fillWidth: true
                                enabled: !vm.saving
                                text: vm.numberText
                                inputMethodHints: Qt.ImhDigitsOnly
                                placeholderText: "支持输入或粘贴带空格/连字符的卡号"
                                onTextEdited: {
                                    vm.numberText = text
                                    if (text !== vm.numberText) {
                                        const back = text.length - cursorPosition
                                        text = vm.numberText
                                        cursorPosition = Math.max(0, text.length - back)
                                    }
                                }
                            }
                            Label {
                                objectName: "editor_grouped_preview"
                                visible: vm.groupedPreview !== ""
                                textFormat: Text.PlainText
                                text: vm.groupedPreview
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 13
                                font.letterSpacing: 1
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "归属与备注"
                            Label { text: "持卡人（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                id: ownerField
                                objectName: "bank_card_owner_input"
                                Layout.fillWidth: true
                                maximumLength: 50
                                enabled: !vm.saving
                                text: vm.ownerText
                                onTextEdited: vm.ownerText = text
                            }
                            Label {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignRight
                                textFormat: Text.PlainText
                                text: ownerField.length + "/50"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                            ZorvelSelectField {
                                objectName: "bank_card_asset_dropdown"
                                Layout.fillWidth: true
                                enabled: !vm.saving
                                label: "关联资产账户（可选）"
                                sheetTitle: "关联资产账户"
                                value: vm.effectiveAccountId
                                options: vm.accountOptions
                                onChanged: v => vm.setLinkedAccountId(v === undefined || v === null ? -1 : v)
                            }
                            Label { text: "开户支行 / 备注（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                id: remarkField
                                objectName: "bank_card_remark_input"
                                Layout.fillWidth: true
                                maximumLength: 200
                                enabled: !vm.saving
                                text: vm.remarkText
                                onTextEdited: vm.remarkText = text
                            }
                            Label {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignRight
                                textFormat: Text.PlainText
                                text: remarkField.length + "/200"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                        }

                        Label {
                            objectName: "bank_card_form_error"
                            visible: vm.error !== ""
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: vm.error
                            color: Theme.error
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
            ZorvelFilledButton {
                objectName: "save_bank_card_button"
                Layout.fillWidth: true
                Layout.margins: 12
                text: vm.saving ? "保存中…" : "保存"
                enabled: !vm.saving && !vm.loading
                onClicked: vm.save()
            }
        }
    }

    AssetVisualPicker {
        id: picker
        onFinished: r => {
            if (!r) return
            editWatch.markEdited()
            vm.applyPickedVisual(r.colorHex || "", r.icon || "")
        }
    }
}
