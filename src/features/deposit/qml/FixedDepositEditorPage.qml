import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A new fixed deposit ("/deposits/new", optional assetId), an active one
// ("/deposits/:assetId/:index/edit") or the remark of a settled one. The
// maturity and the expected income follow the deposit date, term, principal
// and rate until the user sets them by hand.
FocusScope {
    id: page
    objectName: "fixed_deposit_editor_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property var args: route && route.args ? route.args : ({})
    function intArg(name) {
        const n = args[name] !== undefined ? parseInt(args[name], 10) : NaN
        return isNaN(n) ? -1 : n
    }
    readonly property bool editingRoute: args.index !== undefined
    property bool pickingDue: false

    FixedDepositEditorNotifier { // qmllint disable property
        id: vm
        editHostId: page.editingRoute ? page.intArg("assetId") : -1
        editIndex: page.editingRoute ? page.intArg("index") : -1
        preselectedHostId: page.editingRoute ? -1 : page.intArg("assetId")
        onSaved: page.closePage(true)
    }

    // A closed form the user has changed is asked about first (the route's
    // discard question).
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

                        ZorvelCard {
                            objectName: "deposit_settled_note"
                            visible: vm.settled
                            Layout.fillWidth: true
                            Label {
                                width: parent.width
                                text: "该笔定期存款已到期结清，仅支持修改备注（将同步更新关联流水备注）。"
                                wrapMode: Text.Wrap
                                color: Theme.onSurfaceVariant
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "存单信息"
                            ZorvelAccountSelectField {
                                objectName: "deposit_host_asset_dropdown"
                                Layout.fillWidth: true
                                label: "定存宿主账户"
                                noneLabel: vm.hostPlaceholder
                                assets: vm.hostOptions
                                assetId: vm.hostId >= 0 ? vm.hostId : null
                                enabled: vm.hostSelectable
                                onChanged: id => { if (id !== null && id !== undefined) vm.hostId = id }
                            }
                            ZorvelSelectField {
                                objectName: "deposit_currency_dropdown"
                                Layout.fillWidth: true
                                label: "定存币种"
                                sheetTitle: "定存币种"
                                enabled: vm.formEnabled
                                value: vm.currency
                                options: vm.currencyOptions
                                onChanged: v => vm.currency = (v === undefined || v === null) ? "" : v
                            }
                            Label { text: "定存本金"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                objectName: "deposit_principal_input"
                                Layout.fillWidth: true
                                enabled: vm.formEnabled
                                text: vm.principalText
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                validator: RegularExpressionValidator { regularExpression: /\d*\.?\d{0,2}/ }
                                placeholderText: "0.00"
                                onTextEdited: vm.principalText = text
                            }
                            Label { text: "年化利率（%）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                objectName: "deposit_rate_input"
                                Layout.fillWidth: true
                                enabled: vm.formEnabled
                                text: vm.rateText
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                validator: RegularExpressionValidator { regularExpression: /\d*\.?\d{0,8}/ }
                                onTextEdited: vm.rateText = text
                            }
                            Label { text: "存期"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                ZorvelTextField {
                                    objectName: "deposit_period_count_input"
                                    Layout.fillWidth: true
                                    enabled: vm.formEnabled
                                    text: vm.countText
                                    inputMethodHints: Qt.ImhDigitsOnly
                                    validator: RegularExpressionValidator { regularExpression: /\d*/ }
                                    onTextEdited: vm.countText = text
                                }
                                ZorvelSegmentedButton {
                                    objectName: "deposit_period_unit_selector"
                                    Layout.preferredWidth: 180
                                    enabled: vm.formEnabled
                                    keyPrefix: "deposit_period_unit_"
                                    value: vm.periodUnit
                                    segments: [{ value: DepositCodes.months, label: "按月" }, { value: DepositCodes.years, label: "按年" }]
                                    onActivated: v => vm.periodUnit = v
                                }
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "期限与预期收益"
                            ZorvelDateFormField {
                                objectName: "deposit_date_tile"
                                Layout.fillWidth: true
                                label: "存入日期"
                                placeholder: "请选择存入日期"
                                enabled: vm.formEnabled
                                value: vm.depositDateText
                                onTapped: {
                                    page.pickingDue = false
                                    datePicker.openDate(new Date(vm.depositDatePickerInitial()), new Date(2000, 0, 1), new Date(2100, 0, 1))
                                }
                            }
                            ZorvelDateFormField {
                                objectName: "deposit_due_date_tile"
                                Layout.fillWidth: true
                                label: "到期日期"
                                placeholder: "选择存入日期后自动推算"
                                enabled: vm.formEnabled
                                value: vm.dueDateText
                                onTapped: {
                                    page.pickingDue = true
                                    datePicker.openDate(new Date(vm.dueDatePickerInitial()), new Date(2000, 0, 1), new Date(2150, 0, 1))
                                }
                            }
                            Label {
                                visible: vm.dueDateText !== ""
                                text: "已按存期自动推算，可点击修改"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                            Label { text: "预期总收益"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                objectName: "deposit_expected_income_input"
                                Layout.fillWidth: true
                                enabled: vm.formEnabled
                                text: vm.incomeText
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                validator: RegularExpressionValidator { regularExpression: /\d*\.?\d{0,2}/ }
                                onTextEdited: vm.incomeText = text
                            }
                            Label {
                                text: "按单利自动计算，支持手动修改覆盖"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "资金来源与备注"
                            ZorvelSelectField {
                                objectName: "deposit_from_asset_dropdown"
                                Layout.fillWidth: true
                                label: "本金转出账户（可选）"
                                sheetTitle: "本金转出账户"
                                enabled: vm.formEnabled
                                value: vm.shownSourceId
                                options: vm.sourceOptions
                                onChanged: v => vm.sourceId = (v === undefined || v === null) ? -1 : v
                            }
                            ZorvelSwitchRow {
                                visible: vm.shownSourceId === -1
                                Layout.fillWidth: true
                                enabled: vm.formEnabled
                                title: "直接增加宿主账户余额"
                                subtitle: "不选转出账户时，将本金计入宿主账户余额"
                                switchObjectName: "deposit_update_balance_switch"
                                isOn: vm.addToBalance
                                onSwitched: v => vm.addToBalance = v
                            }
                            ZorvelSwitchRow {
                                visible: vm.shownSourceId === -1 && vm.addToBalance
                                Layout.fillWidth: true
                                enabled: vm.formEnabled
                                title: "生成平账调整记录（推荐）"
                                subtitle: "避免账户对账出现无单据差额"
                                switchObjectName: "deposit_record_adjust_switch"
                                isOn: vm.recordAdjust
                                onSwitched: v => vm.recordAdjust = v
                            }
                            Label { text: "备注（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                objectName: "deposit_remark_input"
                                Layout.fillWidth: true
                                enabled: !vm.saving
                                text: vm.remarkText
                                onTextEdited: vm.remarkText = text
                            }
                        }

                        Label {
                            objectName: "deposit_editor_error"
                            visible: vm.error !== ""
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: vm.error
                            wrapMode: Text.Wrap
                            color: Theme.error
                        }
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.outlineVariant; opacity: 0.6 }
            ZorvelFilledButton {
                objectName: "deposit_save_button"
                Layout.fillWidth: true
                Layout.margins: 12
                text: vm.saving ? "保存中…" : "保存"
                enabled: !vm.saving && !vm.loading
                onClicked: vm.save()
            }
        }
    }

    RecordDateTimeDialog {
        id: datePicker
        onFinished: r => {
            if (!r) return
            const d = r.dateTime
            if (page.pickingDue) vm.pickDueDay(d.getFullYear(), d.getMonth() + 1, d.getDate())
            else vm.pickDepositDay(d.getFullYear(), d.getMonth() + 1, d.getDate())
        }
    }
}
