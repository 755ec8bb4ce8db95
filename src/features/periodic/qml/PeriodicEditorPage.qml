import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The periodic rule editor ("/periodic/new", "/periodic/:id/edit"): what
// each generated record carries, the repeat cycle, start, end and fixed
// time, remark, flags and tags. Saving closes with the rule id after the
// save and a catch-up.
FocusScope {
    id: page
    objectName: "periodic_editor_page"
    property var route
    readonly property int ruleId: route && route.args && route.args.id !== undefined ? Number(route.args.id) : -1
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property var f: vm.form
    readonly property bool transfer: f.recordType === PeriodicCodes.transfer
    property string picking: ""

    PeriodicEditorNotifier { // qmllint disable property
        id: vm
        ruleId: page.ruleId
        onSaved: id => page.closePage(id)
    }

    // Every change the user makes sets `edited`; a closed form with such
    // changes is asked about first (the route's discard question).
    property bool edited: false
    function hasUnsavedChanges() { return edited && !vm.saving }

    function closePage(result) {
        if (route && route.isRouteLayer === true) { route.maybeClose(result); return }
        Router.pop(result)
    }
    function dateOf(iso) { return iso ? new Date(iso + "T00:00:00") : null }
    function isoOf(d) { return d.getFullYear() + "-" + Kit.two(d.getMonth() + 1) + "-" + Kit.two(d.getDate()) }
    function amountFilter(text) {
        const m = /^\d*\.?\d{0,2}/.exec(text)
        return m ? m[0] : ""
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
                title: vm.editing ? "编辑周期记账" : "新建周期记账"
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
                            title: "账单信息"
                            ZorvelSegmentedButton {
                                Layout.fillWidth: true
                                keyPrefix: "periodic_type_"
                                value: page.f.recordType
                                segments: [{ value: PeriodicCodes.expense, label: "支出" }, { value: PeriodicCodes.income, label: "收入" }, { value: PeriodicCodes.transfer, label: "转账" }]
                                onActivated: v => { page.edited = true; vm.setRecordType(v) }
                            }
                            Label { text: "每期金额"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                objectName: "periodic_amount_input"
                                Layout.fillWidth: true
                                text: page.f.amountText
                                placeholderText: vm.currencyPrefix + " 0.00"
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                onTextEdited: { const t = page.amountFilter(text); if (t !== text) text = t; page.edited = true; vm.setAmountText(t) }
                            }
                            ZorvelSelectField {
                                objectName: "periodic_category_picker"
                                visible: !page.transfer
                                Layout.fillWidth: true
                                label: "分类"
                                sheetTitle: "分类"
                                searchable: true
                                placeholder: vm.categoryOptions.length > 0 ? "请选择分类" : "当前账本暂无可用分类"
                                enabled: vm.categoryOptions.length > 0
                                value: page.f.categoryId === undefined ? null : page.f.categoryId
                                options: vm.categoryOptions
                                onChanged: v => { page.edited = true; vm.setCategoryId(v) }
                            }
                            PeriodicAccountField {
                                visible: !page.transfer
                                Layout.fillWidth: true
                                vm: vm
                                key: "periodic_asset_picker"
                                label: "关联账户"
                                allowNone: true
                                selectedId: page.f.accountId
                                onPicked: id => { page.edited = true; vm.setAccountId(id) }
                            }
                            Label {
                                visible: page.transfer && vm.pickerAccountCount < 2
                                Layout.fillWidth: true
                                text: "周期转账至少需要两个启用状态的账户。"
                                color: Theme.error
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                            }
                            PeriodicAccountField {
                                visible: page.transfer
                                Layout.fillWidth: true
                                vm: vm
                                key: "periodic_from_asset_picker"
                                label: "转出账户"
                                hint: "请选择转出账户"
                                selectedId: page.f.sourceId
                                onPicked: id => { page.edited = true; vm.setSourceId(id) }
                            }
                            PeriodicAccountField {
                                visible: page.transfer
                                Layout.fillWidth: true
                                vm: vm
                                key: "periodic_to_asset_picker"
                                label: "转入账户"
                                hint: "请选择转入账户"
                                selectedId: page.f.targetId
                                onPicked: id => { page.edited = true; vm.setTargetId(id) }
                            }
                            Label { visible: page.transfer; text: "转账手续费（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                objectName: "periodic_fee_input"
                                visible: page.transfer
                                Layout.fillWidth: true
                                text: page.f.feeText
                                placeholderText: "¥ 0.00"
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                onTextEdited: { const t = page.amountFilter(text); if (t !== text) text = t; page.edited = true; vm.setFeeText(t) }
                            }
                            ZorvelSwitchRow {
                                visible: page.transfer
                                Layout.fillWidth: true
                                title: "手续费由转入账户承担"
                                switchObjectName: "periodic_fee_from_target_switch"
                                isOn: page.f.feeFromTarget === true
                                onSwitched: v => { page.edited = true; vm.setFeeFromTarget(v) }
                            }
                        }

                        PeriodicScheduleCards {
                            Layout.fillWidth: true
                            vm: vm
                            form: page.f
                            onPickStart: {
                                page.picking = "start"
                                datePicker.openDate(page.dateOf(page.f.startDate) || page.dateOf(page.f.today),
                                                    new Date(2000, 0, 1), new Date(2100, 0, 1))
                            }
                            onPickEnd: {
                                page.picking = "end"
                                const base = page.dateOf(page.f.startDate) || page.dateOf(page.f.today)
                                const end = page.dateOf(page.f.endDate)
                                datePicker.openDate(end && end >= base ? end : base,
                                                    page.dateOf(page.f.startDate) || new Date(2000, 0, 1), new Date(2100, 0, 1))
                            }
                            onPickTime: {
                                page.picking = "time"
                                datePicker.openTime(page.f.hour, page.f.minute)
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "备注与统计"
                            Label { text: "备注"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                objectName: "periodic_remark_input"
                                Layout.fillWidth: true
                                maximumLength: 200
                                text: page.f.remark
                                onTextEdited: { page.edited = true; vm.setRemark(text) }
                            }
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                title: "不计入收支"
                                switchObjectName: "periodic_exclude_exin_switch"
                                isOn: page.f.excludeExIn === true
                                onSwitched: v => { page.edited = true; vm.setExcludeExIn(v) }
                            }
                            ZorvelSwitchRow {
                                Layout.fillWidth: true
                                title: "不计入预算"
                                switchObjectName: "periodic_exclude_budget_switch"
                                isOn: page.f.excludeBudget === true
                                onSwitched: v => { page.edited = true; vm.setExcludeBudget(v) }
                            }
                            ZorvelMultiSelectField {
                                objectName: "periodic_tags_picker"
                                visible: vm.tagOptions.length > 0
                                Layout.fillWidth: true
                                label: "标签"
                                placeholder: "不选标签"
                                values: page.f.tags
                                options: vm.tagOptions
                                onChanged: v => { page.edited = true; vm.setTags(v) }
                            }
                        }
                    }
                }
            }
            // The refusal shows above 保存, where the user just clicked.
            ZorvelFormFooter {
                Layout.fillWidth: true
                refusal: vm.error
                refusalObjectName: "periodic_form_error"
                buttonObjectName: "save_periodic_button"
                buttonText: vm.saving ? "保存中…" : "保存"
                buttonEnabled: !vm.loading && !vm.saving
                onSaveClicked: vm.save()
            }
        }
    }

    RecordDateTimeDialog {
        id: datePicker
        onFinished: r => {
            if (!r) return
            const d = r.dateTime
            if (page.picking === "time") {
                page.edited = true
                vm.setTime(d.getHours(), d.getMinutes())
            } else {
                page.edited = true
                if (page.picking === "end") vm.setEndDate(page.isoOf(d))
                else vm.setStartDate(page.isoOf(d))
            }
        }
    }
}
