import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A new account ("/assets/new", optional "?type=6" for a credit account) or
// an existing one ("/assets/:id/edit"): kind, name, look, balance (only
// when creating), currency, the billing and repayment card of a credit
// account, remark, the totals and default-account switches.
FocusScope {
    id: page
    objectName: "asset_editor_page"
    property var route
    // Set when the page is built directly (an embedded or pushed editor).
    property int assetIdArg: -1
    property int initialTypeArg: -1
    readonly property int assetId: assetIdArg >= 0 ? assetIdArg
                                   : route && route.args && route.args.id !== undefined ? Number(route.args.id) : -1
    readonly property int initialType: {
        if (initialTypeArg >= 0) return initialTypeArg
        const q = route && route.args ? route.args.type : undefined
        const n = q === undefined ? NaN : parseInt(q, 10)
        return isNaN(n) ? 0 : n
    }
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool isCredit: vm.type === AccountTypes.credit
    readonly property var visual: vm.currentVisual(nameField.text)

    AssetEditorNotifier { // qmllint disable property
        id: vm
        assetId: page.assetId
        initialType: page.initialType
        onSaved: page.closePage(true)
        onLoaded: form => {
            nameField.text = form.name
            remarkField.text = form.remark
            if (form.hasLimit) creditCard.limitText = form.limit
        }
    }

    // A closed form the user has changed is asked about first (the route's
    // discard question); the look chosen in the visual picker counts too.
    FormEditWatch {
        id: editWatch
        root: page
        ready: !vm.loading
    }
    function hasUnsavedChanges() { return editWatch.edited && !vm.saving }

    function closePage(result) {
        if (route && route.isRouteLayer === true) { route.maybeClose(result); return }
        Router.pop(result)
    }
    function save() {
        if (!vm.canSave) return
        const f = vm.newForm()
        f.name = nameField.text
        f.balance = balanceField.text
        f.limit = creditCard.limitText
        f.remark = remarkField.text
        vm.save(f)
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
                onBackRequested: if (!vm.saving) page.closePage(undefined)
                onCloseRequested: if (!vm.saving) page.closePage(undefined)
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                Flickable {
                    id: flick
                    objectName: "asset_editor_scroll"
                    anchors.fill: parent
                    visible: !vm.loading
                    contentHeight: form.implicitHeight + 32
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ColumnLayout {
                        id: form
                        x: (flick.width - width) / 2
                        y: 12
                        width: Math.min(flick.width - 24, 640)
                        spacing: 12
                        enabled: !vm.saving

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "基本信息"
                            ZorvelSegmentedButton {
                                objectName: "asset-kind-selector"
                                visible: !vm.editing
                                Layout.fillWidth: true
                                value: vm.type
                                keyPrefix: "asset-kind-"
                                segments: [{ value: 0, label: "普通账户", icon: "account_balance_wallet_outlined" },
                                           { value: 6, label: "信用账户", icon: "credit_card_outlined" }]
                                onActivated: v => vm.type = v
                            }
                            Label { text: "账户名称"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                id: nameField
                                objectName: "asset-name"
                                maximumLength: vm.nameLimit
                                Layout.fillWidth: true
                                placeholderText: page.isCredit ? "如：招行信用卡、花呗、白条" : "如：现金、招行储蓄卡、微信钱包、支付宝"
                            }
                            ZorvelFormTile {
                                objectName: "asset-visual-picker-trigger"
                                Layout.fillWidth: true
                                title: "账户图标与颜色"
                                subtitle: page.visual.subtitle
                                tappable: !vm.saving
                                leadingItem: AssetIconAvatar {
                                    size: 40
                                    iconKey: page.visual.key
                                    colorHex: page.visual.colorHex
                                    name: nameField.text.trim()
                                    accountType: vm.type
                                    subType: vm.subType >= 0 ? vm.subType : undefined
                                }
                                onTapped: visualPicker.openForAccount(vm.type, vm.pickerColor(nameField.text), page.visual.key,
                                                                      nameField.text.trim(), vm.subType >= 0 ? vm.subType : undefined)
                            }
                            RowLayout {
                                visible: vm.editing
                                Layout.fillWidth: true
                                Label { Layout.fillWidth: true; text: page.isCredit ? "当前欠款/溢存" : "当前余额"; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                                Label { objectName: "asset-balance"; text: vm.balanceText; color: Theme.onSurface; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                            }
                            Label {
                                visible: vm.editing
                                text: "请在账户详情中调整余额"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                            Label {
                                visible: !vm.editing
                                textFormat: Text.PlainText
                                text: page.isCredit ? "当前欠款" : "当前余额"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                            }
                            ZorvelTextField {
                                id: balanceField
                                objectName: "asset-balance-input"
                                visible: !vm.editing
                                Layout.fillWidth: true
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                validator: PlainAmountValidator {}
                                placeholderText: "0.00"
                            }
                            Label {
                                visible: !vm.editing && page.isCredit
                                text: "没有欠款就留空或填 0"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                            ZorvelSelectField {
                                objectName: "asset-currency"
                                Layout.fillWidth: true
                                label: "币种"
                                sheetTitle: "币种"
                                enabled: !vm.saving && vm.referenceReason === ""
                                value: vm.currency
                                options: vm.currencyOptions
                                onChanged: v => vm.currency = (v === undefined || v === null) ? "" : v
                            }
                            Label {
                                objectName: "asset-currency-locked-hint"
                                visible: vm.referenceReason !== ""
                                text: "该账户已有流水或计划关联记录，不能修改币种"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                        }

                        CreditSettingsCard {
                            id: creditCard
                            Layout.fillWidth: true
                            visible: page.isCredit
                            vm: vm
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "偏好与备注"
                            Label { text: "备注（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                id: remarkField
                                objectName: "asset-remark"
                                Layout.fillWidth: true
                            }
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                title: "计入总资产"
                                switchObjectName: "asset-counted-switch"
                                isOn: vm.counted
                                onSwitched: v => vm.counted = v
                            }
                            ZorvelSwitchRow {
                                objectName: "asset-default-account-row"
                                visible: vm.type !== AccountTypes.loan
                                enabled: !vm.saving && !vm.defaultBlocked
                                Layout.fillWidth: true
                                title: "设为默认账户"
                                subtitle: vm.defaultSubtitle
                                switchObjectName: "asset-default-account-switch"
                                isOn: vm.defaultOn
                                onSwitched: v => vm.toggleDefault(v)
                            }
                        }
                    }
                }
            }
            // The refusal shows above 保存, where the user just clicked.
            ZorvelFormFooter {
                Layout.fillWidth: true
                refusal: vm.error
                refusalObjectName: "asset-error"
                buttonObjectName: "asset-save"
                buttonText: vm.saving ? "保存中…" : "保存"
                buttonEnabled: vm.canSave
                onSaveClicked: page.save()
            }
        }
    }

    AssetVisualPicker {
        id: visualPicker
        onFinished: r => {
            if (!r)
                return
            editWatch.markEdited()
            vm.pickVisual(r.icon || "", r.colorHex || "")
        }
    }
}
