import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A new loan ("/debts/new", optional subType 99 or 100) or the descriptive
// data of an existing one ("/debts/:id/edit"): direction, name, principal,
// currency, funding account and its own amount (only while the account's
// currency differs from the loan's), books, dates, the counted switch and
// the remark.
FocusScope {
    id: page
    objectName: "debt_editor_page"
    property var route
    readonly property int debtId: route && route.args && route.args.id !== undefined ? Number(route.args.id) : -1
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool editing: debtId >= 0

    property int subType: {
        const q = route && route.args ? route.args.subType : undefined
        const n = q === undefined ? NaN : parseInt(q, 10)
        return n === DebtCodes.borrowed ? DebtCodes.borrowed : DebtCodes.lent
    }
    property string currency: ""
    property int fundingId: -1
    property var bookIds: []
    // A new loan starts today unless another day is picked; an edit takes
    // the stored day.
    property var startDate: editing ? null : (() => { const d = new Date(); return new Date(d.getFullYear(), d.getMonth(), d.getDate()) })()
    property var endDate: null
    property bool counted: true
    property bool pickingEnd: false

    readonly property bool borrowed: subType === DebtCodes.borrowed
    readonly property string loanCurrency: currency === "" ? "CNY" : currency.trim().toUpperCase()
    readonly property string fundingCurrency: vm.fundingCurrencyOf(fundingId)
    readonly property bool fundingAmountShown: !editing && fundingId !== -1 && fundingCurrency !== loanCurrency
    readonly property bool busy: vm.loading || vm.saving

    DebtEditorNotifier { // qmllint disable property
        id: vm
        debtId: page.debtId
        onSaved: page.closePage(true)
        onInitialChanged: page.fill(vm.initial)
    }
    Connections {
        target: vm // qmllint disable type
        function onStatusChanged() { page.seedBooks() }
        function onOptionsChanged() { page.seedBooks() }
    }
    // A new loan starts in the current book once it is known.
    function seedBooks() {
        if (!page.editing && page.bookIds.length === 0 && !vm.loading) page.bookIds = [vm.currentBookId]
    }

    function fill(v) {
        if (!v) return
        subType = v.subType
        nameField.text = v.name
        remarkField.text = v.remark
        currency = v.currency || ""
        counted = v.counted
        bookIds = v.bookIds
        startDate = v.startMs >= 0 ? new Date(v.startMs) : null
        endDate = v.endMs >= 0 ? new Date(v.endMs) : null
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
    function dayMs(d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime() }
    function save() {
        if (busy) return
        const v = vm.newForm()
        v.subType = subType
        v.name = nameField.text
        v.principal = principalField.text
        v.currency = currency
        v.fundingId = fundingId
        v.bookIds = bookIds
        v.endMs = endDate ? dayMs(endDate) : -1
        v.counted = counted
        v.remark = remarkField.text
        // A hidden funding-amount field never sends what it still holds.
        v.fundingAmount = fundingAmountShown ? fundingAmountField.text : ""
        v.startMs = startDate ? dayMs(startDate) : -1
        vm.save(v)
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
                title: page.editing ? "编辑借贷" : "新建借贷"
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
                                objectName: "debt_direction_selector"
                                visible: !page.editing
                                Layout.fillWidth: true
                                value: page.subType
                                keyPrefix: "debt_direction_"
                                segments: [{ value: DebtCodes.lent, label: "借出（应收）", icon: "call_made_rounded" },
                                           { value: DebtCodes.borrowed, label: "借入（应付）", icon: "call_received_rounded" }]
                                onActivated: v => page.subType = v
                            }
                            RowLayout {
                                visible: page.editing
                                Layout.fillWidth: true
                                Label { Layout.fillWidth: true; text: "借贷方向"; color: Theme.onSurfaceVariant }
                                Label { objectName: "debt_direction_row"; text: page.borrowed ? "借入（应付）" : "借出（应收）"; color: Theme.onSurface; textFormat: Text.PlainText }
                            }
                            Label { text: page.borrowed ? "债权人 / 借入方名称" : "借款人 / 借出对象名称"; color: Theme.onSurfaceVariant; font.pixelSize: 12; textFormat: Text.PlainText }
                            ZorvelTextField {
                                id: nameField
                                objectName: "debt_name_input"
                                maximumLength: vm.nameLimit
                                Layout.fillWidth: true
                                placeholderText: "如：张三、朋友周转"
                            }
                            Label {
                                visible: !page.editing
                                textFormat: Text.PlainText
                                text: (page.borrowed ? "借入总本金 (" : "借出总本金 (") + page.loanCurrency + ")"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                            }
                            ZorvelTextField {
                                id: principalField
                                objectName: "debt_principal_input"
                                visible: !page.editing
                                Layout.fillWidth: true
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                validator: PlainAmountValidator {}
                                placeholderText: "0.00"
                            }
                            ZorvelSelectField {
                                objectName: "debt_currency_selector"
                                visible: !page.editing && (vm.currencies.length > 0 || (page.currency !== "" && page.loanCurrency !== "CNY"))
                                Layout.fillWidth: true
                                label: "借贷币种"
                                sheetTitle: "借贷币种"
                                value: page.currency === "" ? null : page.currency
                                options: {
                                    const out = [{ value: null, label: "默认本位币 (CNY)" }]
                                    const listed = vm.currencies.some(c => c.value === page.loanCurrency)
                                    if (page.currency !== "" && page.loanCurrency !== "CNY" && !listed)
                                        out.push({ value: page.currency, label: page.loanCurrency })
                                    return out.concat(Array.from(vm.currencies))
                                }
                                onChanged: v => page.currency = (v === undefined || v === null) ? "" : v
                            }
                            ZorvelSelectField {
                                objectName: "debt_funding_selector"
                                visible: !page.editing
                                Layout.fillWidth: true
                                label: page.borrowed ? "收款资金账户（可选）" : "付款资金账户（可选）"
                                sheetTitle: label
                                value: page.fundingId
                                options: [{ value: -1, label: "不关联资金账户", tileKey: "debt_funding_option_none" }].concat(Array.from(vm.fundingAccounts)) // qmllint disable type
                                onChanged: v => page.fundingId = (v === undefined || v === null) ? -1 : v
                            }
                            Label {
                                visible: page.fundingAmountShown
                                textFormat: Text.PlainText
                                text: "资金账户实际变动金额 (" + page.fundingCurrency + ")"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                            }
                            ZorvelTextField {
                                id: fundingAmountField
                                objectName: "debt_funding_amount_input"
                                visible: page.fundingAmountShown
                                Layout.fillWidth: true
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                validator: PlainAmountValidator {}
                                placeholderText: "0.00"
                            }
                            Label {
                                visible: page.fundingAmountShown
                                text: "留空按汇率自动折算"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "账本与日期"
                            ZorvelMultiSelectField {
                                objectName: "debt_books_picker"
                                Layout.fillWidth: true
                                label: "关联账本"
                                placeholder: "请选择账本"
                                enabled: !vm.saving && vm.books.length > 0
                                values: page.bookIds
                                options: vm.books
                                // At least one book stays selected.
                                onChanged: v => { if (v && v.length > 0) page.bookIds = v }
                            }
                            ZorvelDateFormField {
                                objectName: "debt_start_date_tile"
                                Layout.fillWidth: true
                                label: "借款日期"
                                placeholder: "请选择借款日期"
                                value: page.startDate ? Kit.formatDate(page.startDate) : ""
                                onTapped: {
                                    page.pickingEnd = false
                                    datePicker.openDate(page.startDate || new Date(), new Date(2000, 0, 1), new Date(2100, 0, 1))
                                }
                            }
                            ZorvelDateFormField {
                                objectName: "debt_end_date_tile"
                                Layout.fillWidth: true
                                label: "到期日期（可选）"
                                placeholder: "未设置"
                                clearable: true
                                clearObjectName: "clear_debt_end_date"
                                clearTooltip: "清除到期日期"
                                value: page.endDate ? Kit.formatDate(page.endDate) : ""
                                onCleared: page.endDate = null
                                onTapped: {
                                    page.pickingEnd = true
                                    datePicker.openDate(page.endDate || page.startDate || new Date(),
                                                        page.startDate || new Date(2000, 0, 1), new Date(2100, 0, 1))
                                }
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "统计与备注"
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                title: page.borrowed ? "计入总负债" : "计入总资产"
                                subtitle: "关闭后不计入净资产与借贷顶部汇总"
                                switchObjectName: "debt_counted_switch"
                                isOn: page.counted
                                onSwitched: v => page.counted = v
                            }
                            Label { text: "备注（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                id: remarkField
                                objectName: "debt_remark_input"
                                Layout.fillWidth: true
                            }
                        }
                    }
                }
            }
            // The refusal shows above 保存, where the user just clicked.
            ZorvelFormFooter {
                Layout.fillWidth: true
                refusal: vm.error
                refusalObjectName: "debt_editor_error"
                buttonObjectName: "save_debt_button"
                buttonText: vm.saving ? "保存中…" : "保存"
                buttonEnabled: !page.busy
                onSaveClicked: page.save()
            }
        }
    }

    RecordDateTimeDialog {
        id: datePicker
        onFinished: r => {
            if (!r) return
            const d = r.dateTime
            const day = new Date(d.getFullYear(), d.getMonth(), d.getDate())
            if (page.pickingEnd) {
                page.endDate = day
            } else {
                page.startDate = day
                if (page.endDate && page.endDate < day) page.endDate = day
            }
        }
    }
}
