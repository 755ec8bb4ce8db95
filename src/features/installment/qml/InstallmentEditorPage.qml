import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A new instalment plan ("/installments/new") with its live schedule preview,
// or the editable data of an existing one ("/installments/:id/edit"): name,
// book, category, credit-limit options, statistics switches and tags; the
// amounts, periods, rules, account and first date of a plan stay as created.
FocusScope {
    id: page
    objectName: "installment_editor_page"
    property var route
    readonly property int planId: route && route.args && route.args.id !== undefined ? Number(route.args.id) : -1
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool editing: planId > 0

    property int bookId: -1
    property int catId: -1
    property int accountId: -1
    property int feeWay: InstallmentCodes.feeSpread
    property int rounding: InstallmentCodes.halfUpMinor
    property int remainder: InstallmentCodes.remainderFirst
    property var startDate: null
    property bool catchUpNow: false
    property bool cb: true
    property bool ci: false
    property bool excludeBudget: false
    property bool excludeExIn: false
    property var tagIds: []

    // vm.accounts: re-read when the accounts change.
    readonly property var account: vm.accounts && vm.accountInfo(accountId)
    readonly property var previewData: editing || !vm.accounts ? null : vm.preview(principalField.text, periodsField.text, feeField.text,
                                                                   feeWay, rounding, remainder,
                                                                   startDate ? startDate.getTime() : 0, accountId)
    readonly property bool startDue: {
        if (!startDate) return false
        const now = new Date()
        return startDate.getTime() <= new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime()
    }

    InstallmentEditorNotifier { // qmllint disable property
        id: vm
        planId: page.planId
        onSaved: id => page.closePage(id)
        onInitialChanged: page.fill(vm.initial)
    }
    Connections {
        target: vm // qmllint disable type
        function onProgressChanged() {
            if (!page.editing && page.bookId < 0 && !vm.loading) page.bookId = vm.currentBookId
        }
        function onListsChanged() {
            if (!page.editing && page.bookId < 0 && !vm.loading) page.bookId = vm.currentBookId
        }
    }

    function fill(v) {
        if (!v) return
        nameField.text = v.name
        bookId = v.bookId
        catId = v.catId
        accountId = v.accountId
        cb = v.cb
        ci = v.ci
        excludeBudget = v.excludeBudget
        excludeExIn = v.excludeExIn
        tagIds = v.tags
    }
    // A closed form the user has changed is asked about first (the route's
    // discard question).
    FormEditWatch {
        id: editWatch
        root: page
        ready: !vm.loading
    }
    function hasUnsavedChanges() { return editWatch.edited && !vm.busy }

    function closePage(result) {
        if (route && route.isRouteLayer === true) { route.maybeClose(result); return }
        Router.pop(result)
    }
    function save() {
        if (vm.busy || vm.loading) return
        const f = vm.newForm()
        f.name = nameField.text
        f.principal = principalField.text
        f.periods = periodsField.text
        f.fee = feeField.text
        f.feeWay = feeWay
        f.rounding = rounding
        f.remainder = remainder
        f.accountId = accountId
        f.startMs = startDate ? startDate.getTime() : 0
        f.bookId = bookId
        f.catId = catId
        f.cb = cb
        f.ci = ci
        f.excludeBudget = excludeBudget
        f.excludeExIn = excludeExIn
        f.tags = tagIds
        f.catchUpNow = catchUpNow
        vm.save(f)
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal && !vm.busy
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            ZorvelAppBar {
                Layout.fillWidth: true
                title: page.editing ? "编辑分期信息" : "新建分期"
                isModal: page.isModal
                showBack: !page.isModal && !vm.busy
                onBackRequested: if (!vm.busy) page.closePage(undefined)
                onCloseRequested: if (!vm.busy) page.closePage(undefined)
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
                        enabled: !vm.busy

                        Rectangle {
                            objectName: "installment_editor_error"
                            Layout.fillWidth: true
                            visible: vm.error !== ""
                            implicitHeight: errorLabel.implicitHeight + 20
                            radius: 10
                            color: Theme.errorContainer
                            Label {
                                id: errorLabel
                                anchors.fill: parent
                                anchors.margins: 10
                                textFormat: Text.PlainText
                                text: vm.error
                                color: Theme.onErrorContainer
                                wrapMode: Text.Wrap
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "基本信息"
                            Label { text: "分期名称"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                id: nameField
                                objectName: "installment_name_input"
                                Layout.fillWidth: true
                                placeholderText: "例如：笔记本电脑、账单分期"
                                maximumLength: vm.nameLimit
                            }
                            RowLayout {
                                visible: !page.editing
                                Layout.fillWidth: true
                                spacing: 12
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 2
                                    spacing: 4
                                    Label { text: "分期总本金"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                                    ZorvelTextField {
                                        id: principalField
                                        objectName: "installment_principal_input"
                                        Layout.fillWidth: true
                                        placeholderText: "0.00"
                                        leftPadding: 14 + principalPrefix.implicitWidth + 2
                                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                                        validator: PlainAmountValidator {}
                                        Label {
                                            id: principalPrefix
                                            x: 14
                                            anchors.verticalCenter: parent.verticalCenter
                                            textFormat: Text.PlainText
                                            text: page.account.prefix || "¥ "
                                            color: Theme.onSurfaceVariant
                                        }
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    spacing: 4
                                    Label { text: "分期期数"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                                    ZorvelTextField {
                                        id: periodsField
                                        objectName: "installment_periods_input"
                                        Layout.fillWidth: true
                                        text: "6"
                                        rightPadding: 14 + periodsSuffix.implicitWidth + 2
                                        inputMethodHints: Qt.ImhDigitsOnly
                                        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,4}/ }
                                        Label {
                                            id: periodsSuffix
                                            anchors.right: parent.right
                                            anchors.rightMargin: 14
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: "期"
                                            color: Theme.onSurfaceVariant
                                        }
                                    }
                                }
                            }
                            Label { visible: !page.editing; text: "总手续费（选填）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                id: feeField
                                objectName: "installment_charge_input"
                                visible: !page.editing
                                Layout.fillWidth: true
                                placeholderText: "0.00"
                                leftPadding: 14 + feePrefix.implicitWidth + 2
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                validator: PlainAmountValidator {}
                                Label {
                                    id: feePrefix
                                    x: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.PlainText
                                    text: page.account.prefix || "¥ "
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            visible: !page.editing
                            title: "分期规则与扣款"
                            ZorvelSelectField {
                                objectName: "installment_charge_way_dropdown"
                                Layout.fillWidth: true
                                label: "手续费收取方式"
                                sheetTitle: label
                                value: page.feeWay
                                options: [{ value: InstallmentCodes.feeFirstPeriod, label: "首期全额收取" },
                                          { value: InstallmentCodes.feeSpread, label: "每期均摊收取" },
                                          { value: InstallmentCodes.feeLastPeriod, label: "末期全额收取" }]
                                onChanged: v => page.feeWay = v
                            }
                            ZorvelSelectField {
                                objectName: "installment_cal_way_dropdown"
                                Layout.fillWidth: true
                                label: "每期金额取舍方式"
                                sheetTitle: label
                                value: page.rounding
                                options: [{ value: InstallmentCodes.halfUpMinor, label: "保留两位小数（四舍五入）" },
                                          { value: InstallmentCodes.floorMinor, label: "保留两位小数（舍去余数）" },
                                          { value: InstallmentCodes.halfUpWhole, label: "取整（四舍五入）" },
                                          { value: InstallmentCodes.floorWhole, label: "取整（舍去余数）" }]
                                onChanged: v => page.rounding = v
                            }
                            ZorvelSelectField {
                                objectName: "installment_remainder_dropdown"
                                Layout.fillWidth: true
                                label: "除不尽余数归属"
                                sheetTitle: label
                                value: page.remainder
                                options: [{ value: InstallmentCodes.remainderFirst, label: "计入首期" }, { value: InstallmentCodes.remainderLast, label: "计入末期" }]
                                onChanged: v => page.remainder = v
                            }
                            ZorvelAccountSelectField {
                                objectName: "installment_asset_dropdown"
                                Layout.fillWidth: true
                                label: "扣款账户"
                                enabled: vm.accounts.length > 0
                                noneLabel: vm.accounts.length > 0 ? "请选择扣款账户" : "暂无可用扣款账户"
                                assets: vm.accounts
                                assetId: vm.accounts.some(a => a.id === page.accountId) ? page.accountId : null // qmllint disable type
                                onChanged: id => { if (id !== null && id !== undefined) page.accountId = id }
                            }
                            ZorvelDateFormField {
                                objectName: "installment_start_date_tile"
                                Layout.fillWidth: true
                                label: "首期入账日期"
                                placeholder: "请选择首期入账日期"
                                value: page.startDate ? Kit.formatDate(page.startDate) : ""
                                onTapped: datePicker.openDate(page.startDate || new Date(), new Date(2000, 0, 1), new Date(2100, 11, 31))
                            }
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                visible: page.startDue
                                title: "已到期期次立即自动入账"
                                subtitle: "开启后保存时自动补记首期及之前已到期账单"
                                switchObjectName: "installment_catchup_now_switch"
                                isOn: page.catchUpNow
                                onSwitched: v => page.catchUpNow = v
                            }
                        }

                        ZorvelFormCard {
                            objectName: "installment_readonly_summary_card"
                            Layout.fillWidth: true
                            visible: page.editing && vm.planLoaded
                            title: "分期计划参数（不可修改已创建本金与期数）"
                            Label {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: vm.planLoaded ? vm.readonlySummary().amounts : "" // qmllint disable type
                                color: Theme.onSurface
                                wrapMode: Text.Wrap
                            }
                            Label {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: vm.planLoaded ? vm.readonlySummary().account : "" // qmllint disable type
                                color: Theme.onSurfaceVariant
                                wrapMode: Text.Wrap
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "账本与分类"
                            ZorvelSelectField {
                                objectName: "installment_book_dropdown"
                                visible: vm.books.length > 1
                                Layout.fillWidth: true
                                label: "所属账本"
                                sheetTitle: label
                                value: vm.books.some(b => b.value === page.bookId) ? page.bookId : (vm.books.length ? vm.books[0].value : null) // qmllint disable type
                                options: vm.books
                                onChanged: v => { if (v !== page.bookId) { page.bookId = v; page.catId = -1 } }
                            }
                            ZorvelSelectField {
                                objectName: "installment_category_dropdown"
                                Layout.fillWidth: true
                                label: "支出分类"
                                sheetTitle: label
                                searchable: true
                                readonly property var categoryList: { vm.accounts; vm.books; return vm.categoryOptions(page.bookId, page.catId) }
                                value: categoryList.some(c => c.value === page.catId) ? page.catId : -1
                                options: categoryList
                                onChanged: v => page.catId = (v === undefined || v === null) ? -1 : v
                            }
                        }

                        ZorvelFormCard {
                            objectName: "installment_credit_options_card"
                            Layout.fillWidth: true
                            visible: page.account.credit === true
                            title: "信用额度占用"
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                title: "未入账本金占用信用额度"
                                subtitle: "计入信用卡待还总负债与已用额度"
                                switchObjectName: "installment_cb_switch"
                                isOn: page.cb
                                onSwitched: v => page.cb = v
                            }
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                title: "未入账手续费占用信用额度"
                                subtitle: "开启后未入账手续费一并计入待还负债"
                                switchObjectName: "installment_ci_switch"
                                isOn: page.ci
                                onSwitched: v => page.ci = v
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "统计与标签"
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                title: "不计入预算"
                                switchObjectName: "installment_exclude_budget_switch"
                                isOn: page.excludeBudget
                                onSwitched: v => page.excludeBudget = v
                            }
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                title: "不计入收支统计"
                                switchObjectName: "installment_exclude_exin_switch"
                                isOn: page.excludeExIn
                                onSwitched: v => page.excludeExIn = v
                            }
                            ZorvelMultiSelectField {
                                objectName: "installment_tags_picker"
                                readonly property var offered: vm.tags.filter(t => !t.hidden || page.tagIds.indexOf(t.value) >= 0) // qmllint disable type
                                visible: offered.length > 0
                                Layout.fillWidth: true
                                label: "标签"
                                placeholder: "不选标签"
                                values: page.tagIds
                                options: offered
                                onChanged: v => page.tagIds = v
                            }
                        }

                        ZorvelCard {
                            objectName: "installment_preview_card"
                            Layout.fillWidth: true
                            visible: !!page.previewData && page.previewData.shown
                            ColumnLayout {
                                width: parent.width
                                spacing: 8
                                Label {
                                    textFormat: Text.PlainText
                                    text: page.previewData ? page.previewData.title : ""
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: Theme.onSurface
                                }
                                Repeater {
                                    model: page.previewData ? page.previewData.rowLabels : []
                                    RowLayout {
                                        id: entryRow
                                        required property string modelData
                                        required property int index
                                        objectName: "installment_preview_row_" + index
                                        Layout.fillWidth: true
                                        Label { Layout.fillWidth: true; text: entryRow.modelData; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                                        Label { text: page.previewData ? page.previewData.rowAmounts[entryRow.index] : ""; color: Theme.onSurface; textFormat: Text.PlainText } // qmllint disable unqualified
                                    }
                                }
                                Label {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: page.previewData ? page.previewData.total : ""
                                    color: Theme.onSurface
                                    font.weight: Font.DemiBold
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.outlineVariant; opacity: 0.6 }
            ZorvelFilledButton {
                objectName: "save_installment_button"
                Layout.fillWidth: true
                Layout.margins: 12
                text: vm.busy ? "保存中…" : "保存"
                enabled: !vm.busy && !vm.loading && (!page.editing || vm.planLoaded)
                onClicked: page.save()
            }
        }
    }

    RecordDateTimeDialog {
        id: datePicker
        onFinished: r => {
            if (!r) return
            const d = r.dateTime
            page.startDate = new Date(d.getFullYear(), d.getMonth(), d.getDate())
        }
    }
}
