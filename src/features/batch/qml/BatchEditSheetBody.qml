pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The patch sheet of the batch edit screen: category, account, book, date,
// tags to add and remove and the two exclusion flags for the ticked records.
// It writes nothing: "确认修改" closes the modal with true when the choices
// change something (the screen then sends the sheet's patch); "取消" and the
// close button close it with nothing.
FocusScope {
    id: body
    property var host
    property BatchEditSheetNotifier sheet
    property bool pickerOpen: false
    readonly property bool dialogForm: host ? host.isDialog : true

    implicitHeight: pickerOpen ? picker.implicitHeight : header.implicitHeight + form.implicitHeight + buttons.implicitHeight + 48

    Keys.onEscapePressed: (event) => {
        if (body.pickerOpen) { body.pickerOpen = false; event.accepted = true } else event.accepted = false
    }

    function submit() {
        if (!body.sheet.hasChanges()) {
            snack.show("请至少选择一项要修改的内容")
            return
        }
        body.host.close(true)
    }

    RecordDateTimePickerBody {
        id: picker
        objectName: "batch-date-picker"
        visible: body.pickerOpen
        anchors.fill: parent
        title: "选择目标日期"
        selectionMode: DateTimePickerState.DateOnly
        initial: body.sheet ? body.sheet.targetDate : new Date()
        firstDate: new Date(2000, 0, 1)
        lastDate: new Date(2100, 0, 1)
        initialDateWheelStyle: false
        initialTimeDialStyle: false
        onConfirmed: (result) => { body.sheet.chooseDate(result.dateTime); body.pickerOpen = false }
        onCancelled: body.pickerOpen = false
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 14
        anchors.bottomMargin: 16
        visible: !body.pickerOpen
        spacing: 8

        RowLayout {
            id: header
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 12
            Label {
                Layout.fillWidth: true
                objectName: "batch-sheet-title"
                textFormat: Text.PlainText
                text: "批量修改 " + (body.sheet ? body.sheet.recordCount : 0) + " 笔账单"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            ZorvelCloseButton {
                visible: body.dialogForm
                onClicked: body.host.close(undefined)
            }
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: form.implicitHeight
            contentHeight: form.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: form
                width: flick.width
                spacing: 4

                ZorvelSwitchRow {
                    Layout.fillWidth: true
                    title: "统一修改分类"
                    subtitle: body.sheet.categorySubtitle
                    switchObjectName: "batch-toggle-category"
                    isOn: body.sheet.categoryOn
                    enabled: body.sheet.categoryEnabled
                    onSwitched: (v) => body.sheet.setCategoryOn(v)
                }
                ZorvelSelectField {
                    objectName: "batch-target-category"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    visible: body.sheet.categoryOn && body.sheet.categoryOptions.length > 0
                    label: "目标分类"
                    searchable: true
                    options: body.sheet.categoryOptions
                    value: body.sheet.category
                    onChanged: (v) => body.sheet.chooseCategory(v)
                }

                ZorvelSwitchRow {
                    Layout.fillWidth: true
                    title: "统一修改账户"
                    subtitle: body.sheet.accountAllowed ? "" : "所选账单包含转账或借贷记录，不可统一改账户"
                    switchObjectName: "batch-toggle-asset"
                    isOn: body.sheet.accountOn
                    enabled: body.sheet.accountAllowed
                    onSwitched: (v) => body.sheet.setAccountOn(v)
                }
                ZorvelSelectField {
                    objectName: "batch-target-asset"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    visible: body.sheet.accountOn
                    label: "目标资金账户"
                    options: body.sheet.accountOptions
                    value: body.sheet.account // qmllint disable type
                    onChanged: (v) => body.sheet.chooseAccount(v)
                }

                ZorvelSwitchRow {
                    Layout.fillWidth: true
                    visible: body.sheet.hasOtherBooks
                    title: "移动到其他账本"
                    subtitle: "自动同步子单并映射目标账本同名分类"
                    switchObjectName: "batch-toggle-book"
                    isOn: body.sheet.bookOn
                    onSwitched: (v) => body.sheet.setBookOn(v)
                }
                ZorvelSelectField {
                    objectName: "batch-target-book"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    visible: body.sheet.bookOn && body.sheet.book !== undefined
                    label: "目标账本"
                    options: body.sheet.bookOptions
                    value: body.sheet.book
                    onChanged: (v) => body.sheet.chooseBook(v)
                }

                ZorvelSwitchRow {
                    Layout.fillWidth: true
                    title: "统一修改日期"
                    subtitle: "保留每笔账单原有的时分秒"
                    switchObjectName: "batch-toggle-date"
                    isOn: body.sheet.dateOn
                    onSwitched: (v) => body.sheet.setDateOn(v)
                }
                ZorvelSoftButton {
                    objectName: "batch-pick-date-btn"
                    Layout.leftMargin: 16
                    visible: body.sheet.dateOn
                    iconName: "calendar_month_outlined"
                    text: "目标日期：" + body.sheet.targetDateText
                    onClicked: body.pickerOpen = true
                }

                ZorvelMultiSelectField {
                    objectName: "batch-add-tags-picker"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 6
                    visible: body.sheet.addTagOptions.length > 0
                    label: "增加标签"
                    placeholder: "不增加"
                    options: body.sheet.addTagOptions
                    values: body.sheet.addTags
                    onChanged: (v) => body.sheet.chooseAddTags(v)
                }
                ZorvelMultiSelectField {
                    objectName: "batch-remove-tags-picker"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    visible: body.sheet.removeTagOptions.length > 0
                    label: "移除标签"
                    placeholder: "不移除"
                    options: body.sheet.removeTagOptions
                    values: body.sheet.removeTags
                    onChanged: (v) => body.sheet.chooseRemoveTags(v)
                }

                Repeater {
                    model: [
                        { key: "batch-exclude-budget-row", label: "不计入预算", field: "excludeBudget" },
                        { key: "batch-exclude-exin-row", label: "不计入收支", field: "excludeExIn" }
                    ]
                    delegate: RowLayout {
                        id: triRow
                        required property var modelData
                        objectName: modelData.key
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 4
                        spacing: 12
                        readonly property var current: body.sheet[modelData.field]
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: triRow.modelData.label
                            font.pixelSize: 15
                            color: Theme.onSurface
                        }
                        ZorvelSegmentedButton {
                            Layout.preferredWidth: Adaptive.isDesktop ? 240 : 200
                            keyPrefix: triRow.modelData.key + "-"
                            segments: [
                                { value: "keep", label: "不改" },
                                { value: "on", label: "开启" },
                                { value: "off", label: "关闭" }
                            ]
                            value: triRow.current === undefined || triRow.current === null ? "keep"
                                   : triRow.current ? "on" : "off"
                            onActivated: (v) => body.sheet[triRow.modelData.field] = v === "keep" ? null : v === "on"
                        }
                    }
                }
            }
        }

        RowLayout {
            id: buttons
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 4
            spacing: 10
            Item { Layout.fillWidth: true }
            ZorvelTextButton {
                objectName: "batch-cancel-edit-btn"
                text: "取消"
                onClicked: body.host.close(undefined)
            }
            ZorvelFilledButton {
                objectName: "batch-apply-edit-btn"
                text: "确认修改"
                onClicked: body.submit()
            }
        }
    }

    // Above the button row, which it would otherwise cover.
    ZorvelSnackBar { id: snack; anchors.bottomMargin: 72 }
}
