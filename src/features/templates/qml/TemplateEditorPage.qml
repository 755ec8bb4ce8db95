import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A new bill template ("/templates/new?bookId=&type=") or one to edit
// ("/templates/:id/edit"): the type grid, name, book, amount and currency;
// the category and account (a transfer: both accounts, the fee and who
// bears it); the remark with the frequent-remark chips, instant saving, the
// two exclusions and the tags. Closes with the template's id after a save;
// cannot be closed while saving.
FocusScope {
    id: page
    objectName: "template_editor_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    // The route refuses to close the page while it saves.
    readonly property bool canPop: !vm.saving
    function argOf(name) {
        const a = route && route.args ? route.args : ({})
        const n = a[name] !== undefined ? parseInt(a[name], 10) : NaN
        return isNaN(n) ? -1 : n
    }

    readonly property var typeTiles: [
        { code: RecordTypes.expense, label: "支出" }, { code: RecordTypes.income, label: "收入" },
        { code: RecordTypes.transfer, label: "转账" }, { code: RecordTypes.reimbursableExpense, label: "报销" },
        { code: RecordTypes.advanceExpense, label: "预支" }, { code: RecordTypes.advanceIncome, label: "预收" }
    ]

    TemplateEditorNotifier { // qmllint disable property
        id: vm
        templateId: page.argOf("id")
        presetBookId: page.argOf("bookId")
        presetType: page.argOf("type")
        onSaved: id => page.closePage(id)
    }

    function closePage(result) {
        if (vm.saving && result === undefined) return
        if (route && route.isRouteLayer === true) { route.maybeClose(result); return }
        Router.pop(result)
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
                        enabled: !vm.saving

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "基本设置"
                            GridLayout {
                                Layout.fillWidth: true
                                columns: 3
                                rowSpacing: 8
                                columnSpacing: 8
                                Repeater {
                                    model: page.typeTiles
                                    AbstractButton {
                                        id: tile
                                        required property var modelData
                                        readonly property bool current: vm.type === modelData.code // qmllint disable unqualified
                                        objectName: "template_type_" + modelData.code
                                        Layout.fillWidth: true
                                        implicitHeight: 40
                                        hoverEnabled: true
                                        onClicked: vm.chooseType(modelData.code) // qmllint disable unqualified
                                        background: Rectangle {
                                            radius: 12
                                            color: tile.current ? Theme.softButtonFill
                                                 : (tile.hovered ? Theme.alpha(Theme.onSurface, 0.06) : Theme.nestedSurfaceColor)
                                            border.width: tile.current ? 1 : 0
                                            border.color: Theme.alpha(Theme.primary, 0.4)
                                        }
                                        contentItem: Label {
                                            textFormat: Text.PlainText
                                            text: tile.modelData.label
                                            horizontalAlignment: Text.AlignHCenter
                                            verticalAlignment: Text.AlignVCenter
                                            font.pixelSize: 14
                                            font.weight: tile.current ? Font.DemiBold : Font.Normal
                                            color: tile.current ? Theme.primary : Theme.onSurface
                                        }
                                    }
                                }
                            }
                            Label { text: "模板名称（可选，如：早餐地铁）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                id: nameField
                                objectName: "template_name_input"
                                Layout.fillWidth: true
                                maximumLength: 50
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
                            ZorvelSelectField {
                                objectName: "template_book_dropdown"
                                Layout.fillWidth: true
                                visible: vm.bookOptions.length > 0 && vm.shownBookId >= 0
                                label: "所属账本"
                                sheetTitle: "所属账本"
                                value: vm.shownBookId
                                options: vm.bookOptions
                                onChanged: v => { if (v !== null && v !== undefined) vm.chooseBook(v) }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 10
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 4
                                    Label { text: "预设金额"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                                    RowLayout {
                                        Layout.fillWidth: true
                                        spacing: 6
                                        Label {
                                            objectName: "template_amount_prefix"
                                            textFormat: Text.PlainText
                                            text: vm.shownCurrency + " "
                                            color: Theme.onSurfaceVariant
                                            font.pixelSize: 15
                                        }
                                        ZorvelTextField {
                                            objectName: "template_amount_input"
                                            Layout.fillWidth: true
                                            text: vm.amountText
                                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                                            validator: PlainAmountValidator {}
                                            placeholderText: "0.00"
                                            onTextEdited: vm.amountText = text
                                        }
                                    }
                                }
                                ZorvelSelectField {
                                    objectName: "template_currency_dropdown"
                                    visible: vm.showCurrencySelect
                                    Layout.preferredWidth: 120
                                    Layout.alignment: Qt.AlignBottom
                                    label: "币种"
                                    sheetTitle: "币种"
                                    value: vm.currencySelectValue
                                    options: vm.currencyOptions
                                    onChanged: v => { if (v) vm.chooseCurrency(v) }
                                }
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            visible: !vm.transfer
                            title: "分类与账户"
                            ZorvelSelectField {
                                objectName: "template_category_picker"
                                Layout.fillWidth: true
                                searchable: true
                                label: "分类"
                                sheetTitle: "选择分类"
                                value: vm.shownCategoryId
                                options: vm.categoryOptions
                                onChanged: v => vm.chooseCategory(v === null || v === undefined ? -1 : v)
                            }
                            ZorvelAccountSelectField {
                                objectName: "template_asset_dropdown"
                                Layout.fillWidth: true
                                label: "关联账户"
                                allowNone: true
                                noneLabel: "不选账户"
                                assets: vm.accountEntries
                                assetId: vm.shownAssetId >= 0 ? vm.shownAssetId : null
                                onChanged: id => vm.chooseAccount(id === null || id === undefined ? -1 : id)
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            visible: vm.transfer
                            title: "转账账户与手续费"
                            ZorvelAccountSelectField {
                                objectName: "template_from_asset_dropdown"
                                Layout.fillWidth: true
                                label: "转出账户"
                                noneLabel: "请选择转出账户"
                                assets: vm.fromAccountEntries
                                assetId: vm.shownFromAssetId >= 0 ? vm.shownFromAssetId : null
                                onChanged: id => { if (id !== null && id !== undefined) vm.chooseFromAccount(id) }
                            }
                            ZorvelAccountSelectField {
                                objectName: "template_to_asset_dropdown"
                                Layout.fillWidth: true
                                label: "转入账户"
                                noneLabel: "请选择转入账户"
                                assets: vm.toAccountEntries
                                assetId: vm.shownToAssetId >= 0 ? vm.shownToAssetId : null
                                onChanged: id => { if (id !== null && id !== undefined) vm.chooseToAccount(id) }
                            }
                            Label { text: "手续费（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                Label { text: "¥ "; color: Theme.onSurfaceVariant; font.pixelSize: 15 }
                                ZorvelTextField {
                                    objectName: "template_fee_input"
                                    Layout.fillWidth: true
                                    text: vm.feeText
                                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                                    validator: PlainAmountValidator {}
                                    placeholderText: "0.00"
                                    onTextEdited: vm.feeText = text
                                }
                            }
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                leftPadding: 0
                                rightPadding: 0
                                title: "手续费由转入账户承担"
                                switchObjectName: "template_fee_side_switch"
                                isOn: vm.feeFromTarget
                                onSwitched: v => vm.feeFromTarget = v
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "备注与选项"
                            Label { text: "预设备注"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                id: remarkField
                                objectName: "template_remark_input"
                                Layout.fillWidth: true
                                maximumLength: 200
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
                            FrequentRemarkChips {
                                Layout.fillWidth: true
                                visible: !vm.transfer && vm.remarkChips.length > 0
                                chips: vm.remarkChips
                                chipsEnabled: !vm.saving
                                onChosen: text => vm.chooseRemark(text)
                            }
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                leftPadding: 0
                                rightPadding: 0
                                objectName: "template_autosave_tile"
                                title: "点击模板直接生成账单（秒记）"
                                subtitle: "开启后点击快捷模板立即入账；关闭则仅预填记账表单"
                                switchObjectName: "template_autosave_switch"
                                isOn: vm.autoSave
                                onSwitched: v => vm.autoSave = v
                            }
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                leftPadding: 0
                                rightPadding: 0
                                visible: !vm.transfer
                                title: "不计入收支"
                                switchObjectName: "template_exclude_ex_in_switch"
                                isOn: vm.excludeExIn
                                onSwitched: v => vm.excludeExIn = v
                            }
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                leftPadding: 0
                                rightPadding: 0
                                visible: !vm.transfer
                                title: "不计入预算"
                                switchObjectName: "template_exclude_budget_switch"
                                isOn: vm.excludeBudget
                                onSwitched: v => vm.excludeBudget = v
                            }
                            ZorvelMultiSelectField {
                                objectName: "template_tags_picker"
                                Layout.fillWidth: true
                                visible: vm.tagOptions.length > 0
                                label: "标签"
                                placeholder: "不选标签"
                                values: vm.tagIds
                                options: vm.tagOptions
                                onChanged: v => vm.chooseTags(v)
                            }
                        }

                        Label {
                            objectName: "template_form_error"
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
                objectName: "save_template_button"
                Layout.fillWidth: true
                Layout.maximumWidth: 640
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: 12
                text: vm.saving ? "保存中…" : "保存模板"
                enabled: !vm.saving && !vm.loading
                onClicked: vm.save()
            }
        }
    }
}
