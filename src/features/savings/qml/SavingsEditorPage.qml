import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A new savings plan ("/savings/new") or one to edit ("/savings/:id/edit"):
// the classic templates (new plans only), the plan type, name, dates, cycle
// and amounts with the live preview of the periods and target, the accounts,
// book, auto-save and remark. Closes with the plan's id after a save.
FocusScope {
    id: page
    objectName: "savings_editor_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property int planId: {
        const a = route && route.args ? route.args : ({})
        const n = a.id !== undefined ? parseInt(a.id, 10) : NaN
        return isNaN(n) ? -1 : n
    }
    readonly property bool free: vm.planType === SavingsCodes.free
    readonly property bool busy: vm.saving
    property bool pickingEnd: false

    SavingsEditorNotifier { // qmllint disable property
        id: vm
        planId: page.planId
        onSaved: id => page.closePage(id)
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
    function pickDate(end) {
        page.pickingEnd = end
        datePicker.openDate(new Date(vm.pickerInitial(!end)), new Date(2000, 0, 1), new Date(2100, 11, 31))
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
                visible: !(vm.loading && !Adaptive.isDesktop && !page.isModal)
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

                        Rectangle {
                            visible: vm.error !== ""
                            Layout.fillWidth: true
                            radius: 8
                            color: Theme.errorContainer
                            implicitHeight: errorText.implicitHeight + 16
                            Label {
                                id: errorText
                                objectName: "savings_editor_error"
                                x: 12
                                width: parent.width - 24
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: vm.error
                                color: Theme.onErrorContainer
                                wrapMode: Text.Wrap
                            }
                        }

                        ZorvelFormCard {
                            visible: !vm.editing
                            Layout.fillWidth: true
                            title: "经典模板"
                            Flow {
                                Layout.fillWidth: true
                                spacing: 8
                                ZorvelChip {
                                    objectName: "template_365_days"
                                    checkable: false
                                    enabled: !page.busy
                                    iconName: "bolt_rounded"
                                    text: "365天存钱（66795.00）"
                                    onClicked: vm.applyDays365Template()
                                }
                                ZorvelChip {
                                    objectName: "template_52_weeks"
                                    checkable: false
                                    enabled: !page.busy
                                    iconName: "date_range_rounded"
                                    text: "52周存钱（13780.00）"
                                    onClicked: vm.applyWeeks52Template()
                                }
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "计划方案"
                            Flow {
                                Layout.fillWidth: true
                                spacing: 8
                                Repeater {
                                    model: [{ v: SavingsCodes.incremental, t: "递增计划" }, { v: SavingsCodes.fixed, t: "定额计划" }, { v: SavingsCodes.free, t: "自由计划" }]
                                    ZorvelChip {
                                        required property var modelData
                                        objectName: "plan_type_" + modelData.v
                                        checkable: false
                                        checked: vm.planType === modelData.v // qmllint disable unqualified
                                        enabled: !page.busy // qmllint disable unqualified
                                        text: modelData.t
                                        onClicked: vm.planType = modelData.v // qmllint disable unqualified
                                    }
                                }
                            }
                            Label { text: "计划名称"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                objectName: "savings_name_input"
                                maximumLength: vm.nameLimit
                                Layout.fillWidth: true
                                enabled: !page.busy
                                text: vm.nameText
                                placeholderText: "例如：旅行基金、365天存钱"
                                onTextEdited: vm.nameText = text
                            }

                            Label { visible: page.free; text: "目标总金额"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            RowLayout {
                                visible: page.free
                                Layout.fillWidth: true
                                spacing: 6
                                Label { text: vm.symbol; color: Theme.onSurfaceVariant; font.pixelSize: 15; textFormat: Text.PlainText }
                                ZorvelTextField {
                                    objectName: "savings_custom_target_input"
                                    Layout.fillWidth: true
                                    enabled: !page.busy
                                    text: vm.targetText
                                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                                    placeholderText: "0.00"
                                    onTextEdited: vm.targetText = text
                                }
                            }

                            Label { visible: !page.free; text: "存钱周期"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            Flow {
                                visible: !page.free
                                Layout.fillWidth: true
                                spacing: 8
                                Repeater {
                                    model: [{ v: SavingsCodes.daily, t: "每日" }, { v: SavingsCodes.weekly, t: "每周" }, { v: SavingsCodes.monthly, t: "每月" }, { v: SavingsCodes.yearly, t: "每年" }]
                                    ZorvelChip {
                                        required property var modelData
                                        objectName: "cycle_type_" + modelData.v
                                        checkable: false
                                        checked: vm.cycleType === modelData.v // qmllint disable unqualified
                                        enabled: !page.busy // qmllint disable unqualified
                                        text: modelData.t
                                        onClicked: vm.cycleType = modelData.v // qmllint disable unqualified
                                    }
                                }
                            }

                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 12
                                ZorvelDateFormField {
                                    objectName: "pick_start_date_button"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    label: "开始日期"
                                    placeholder: "请选择"
                                    enabled: !page.busy
                                    value: vm.startDateText
                                    onTapped: page.pickDate(false)
                                }
                                ZorvelDateFormField {
                                    objectName: "pick_end_date_button"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    label: page.free ? "截止日期（可选）" : "结束日期"
                                    placeholder: page.free ? "未设置" : "请选择"
                                    enabled: !page.busy
                                    value: vm.endDateText
                                    onTapped: page.pickDate(true)
                                }
                            }
                            ZorvelTextButton {
                                objectName: "clear_savings_end_date"
                                visible: page.free && vm.endDateText !== ""
                                enabled: !page.busy
                                compact: true
                                text: "清除截止日期"
                                onClicked: vm.clearEnd()
                            }

                            Label {
                                visible: !page.free
                                textFormat: Text.PlainText
                                text: vm.planType === SavingsCodes.incremental ? "首期存入金额" : "每期定额金额"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                            }
                            RowLayout {
                                visible: !page.free
                                Layout.fillWidth: true
                                spacing: 6
                                Label { text: vm.symbol; color: Theme.onSurfaceVariant; font.pixelSize: 15; textFormat: Text.PlainText }
                                ZorvelTextField {
                                    objectName: "savings_start_money_input"
                                    Layout.fillWidth: true
                                    enabled: !page.busy
                                    text: vm.startAmountText
                                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                                    onTextEdited: vm.startAmountText = text
                                }
                            }
                            Label { visible: vm.planType === SavingsCodes.incremental; text: "每期递增金额"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            RowLayout {
                                visible: vm.planType === SavingsCodes.incremental
                                Layout.fillWidth: true
                                spacing: 6
                                Label { text: vm.symbol; color: Theme.onSurfaceVariant; font.pixelSize: 15; textFormat: Text.PlainText }
                                ZorvelTextField {
                                    objectName: "savings_incremental_input"
                                    Layout.fillWidth: true
                                    enabled: !page.busy
                                    text: vm.incrementText
                                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                                    onTextEdited: vm.incrementText = text
                                }
                            }

                            Rectangle {
                                objectName: "savings_target_preview"
                                visible: !page.free
                                Layout.fillWidth: true
                                radius: 10
                                color: Theme.surfaceContainer
                                implicitHeight: previewRow.implicitHeight + 20
                                RowLayout {
                                    id: previewRow
                                    x: 12
                                    width: parent.width - 24
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 8
                                    Label {
                                        objectName: "savings_preview_count_text"
                                        textFormat: Text.PlainText
                                        text: vm.previewReady ? vm.previewCountText : "选择起止日期后自动计算"
                                        color: Theme.onSurfaceVariant
                                        font.pixelSize: 13
                                    }
                                    Label {
                                        objectName: "savings_preview_target_text"
                                        visible: vm.previewReady
                                        Layout.fillWidth: true
                                        horizontalAlignment: Text.AlignRight
                                        textFormat: Text.PlainText
                                        text: vm.previewTargetText
                                        color: Theme.primary
                                        font.pixelSize: 15
                                        font.weight: Font.DemiBold
                                        fontSizeMode: Text.HorizontalFit
                                        minimumPixelSize: 10
                                    }
                                }
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "账户与备注"
                            ZorvelAccountSelectField {
                                objectName: "savings_from_asset_dropdown"
                                Layout.fillWidth: true
                                enabled: !page.busy
                                label: "转出扣款账户（可选）"
                                allowNone: true
                                noneLabel: "不绑定转出账户"
                                assets: vm.fromOptions
                                assetId: vm.effectiveFromId >= 0 ? vm.effectiveFromId : null
                                onChanged: id => vm.fromId = (id === null || id === undefined) ? -1 : id
                            }
                            ZorvelAccountSelectField {
                                objectName: "savings_to_asset_dropdown"
                                Layout.fillWidth: true
                                enabled: !page.busy
                                label: "转入存钱账户（可选）"
                                allowNone: true
                                noneLabel: "不绑定转入账户"
                                assets: vm.toOptions
                                assetId: vm.effectiveToId >= 0 ? vm.effectiveToId : null
                                onChanged: id => vm.toId = (id === null || id === undefined) ? -1 : id
                            }
                            Label {
                                objectName: "savings_locked_currency_note"
                                visible: vm.editing && vm.lockedCurrency !== ""
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: "编辑计划时币种已锁定为 " + vm.lockedCurrency
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                            ZorvelSelectField {
                                objectName: "savings_book_dropdown"
                                visible: vm.bookOptions.length > 0
                                Layout.fillWidth: true
                                enabled: !page.busy
                                label: "转账入账账本"
                                sheetTitle: "转账入账账本"
                                value: vm.effectiveBookId
                                options: vm.bookOptions
                                onChanged: v => vm.bookId = (v === undefined || v === null) ? -1 : v
                            }
                            ZorvelSwitchRow {
                                visible: !page.free
                                Layout.fillWidth: true
                                enabled: !page.busy
                                title: "自动存钱"
                                subtitle: "到达应存日期时自动打卡并生成转账流水"
                                switchObjectName: "savings_auto_plan_switch"
                                isOn: vm.autoPlan
                                onSwitched: v => vm.autoPlan = v
                            }
                            Label { text: "备注（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                objectName: "savings_remark_input"
                                Layout.fillWidth: true
                                enabled: !page.busy
                                text: vm.remarkText
                                onTextEdited: vm.remarkText = text
                            }
                        }
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.outlineVariant; opacity: 0.6 }
            ZorvelFilledButton {
                objectName: "save_savings_plan_button"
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
            if (page.pickingEnd) vm.pickEnd(d.getFullYear(), d.getMonth() + 1, d.getDate())
            else vm.pickStart(d.getFullYear(), d.getMonth() + 1, d.getDate())
        }
    }
}
