import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The export tab: one card "导出范围与格式" with the book, the date range,
// the currency column and the encoding, what the CSV of that range leaves
// out, then the export saved through the save panel. Every control is disabled while an export runs.
Flickable {
    id: view
    objectName: "csv_export_body"
    readonly property var form: vm.form
    property bool pickingEnd: false

    contentHeight: body.implicitHeight + 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    CsvExportNotifier { // qmllint disable property
        id: vm
        objectName: "csv_export_vm"
        onMessage: text => ShellMessages.showShort(text)
    }
    ImportFileDialogs {
        chooser: vm.fileDialogs
        keyPrefix: "csv-export"
        saveTitle: "保存导出的 CSV"
    }

    ColumnLayout {
        id: body
        y: 12
        x: (view.width - width) / 2
        width: Math.min(view.width - 24, Adaptive.isDesktop ? 780 : 100000)
        spacing: 12

        ZorvelFormCard {
            Layout.fillWidth: true
            title: "导出范围与格式"

            ZorvelSelectField {
                objectName: "export_book_dropdown"
                enabled: !vm.busy
                label: "选择账本"
                placeholder: "选择导出账本"
                sheetTitle: "选择导出账本"
                value: view.form.bookId
                options: vm.books
                onChanged: v => vm.setBook(v)
            }
            ZorvelSwitchRow {
                switchObjectName: "export_date_filter_switch"
                enabled: !vm.busy
                title: "按日期范围筛选"
                subtitle: view.form.rangeSubtitle
                isOn: view.form.dateFilter
                onSwitched: v => vm.setDateFilter(v)
            }
            RowLayout {
                visible: view.form.dateFilter
                spacing: 8
                ZorvelSoftButton {
                    objectName: "export_start_date_button"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: !vm.busy
                    iconName: "calendar_today"
                    text: view.form.startLabel
                    onClicked: {
                        view.pickingEnd = false
                        datePicker.openDate(view.form.start, new Date(2000, 0, 1), new Date(2100, 11, 31))
                    }
                }
                ZorvelSoftButton {
                    objectName: "export_end_date_button"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: !vm.busy
                    iconName: "calendar_today"
                    text: view.form.endLabel
                    onClicked: {
                        view.pickingEnd = true
                        datePicker.openDate(view.form.end, new Date(2000, 0, 1), new Date(2100, 11, 31))
                    }
                }
            }
            ZorvelSwitchRow {
                switchObjectName: "export_include_currency_switch"
                enabled: !vm.busy
                title: "包含「币种」列"
                subtitle: "支持包含外币币种信息；关闭后导出不含币种列的精简表格"
                isOn: view.form.includeCurrency
                onSwitched: v => vm.setIncludeCurrency(v)
            }
            Label {
                text: "文件编码"
                font.pixelSize: 13
                color: Theme.onSurfaceVariant
            }
            ZorvelSegmentedButton {
                objectName: "export_encoding_selector"
                enabled: !vm.busy
                keyPrefix: "export_encoding_"
                value: view.form.utf8
                segments: [
                    { value: true, label: "UTF-8（推荐）", key: "export_encoding_utf8" },
                    { value: false, label: "GBK（旧版兼容）", key: "export_encoding_gbk" }
                ]
                onActivated: v => vm.setUtf8(v)
            }
            Rectangle {
                objectName: "export_unexported_banner"
                visible: view.form.unexportedText !== ""
                radius: 12
                color: Theme.alpha(Theme.secondary, 0.12)
                implicitHeight: unexportedLabel.implicitHeight + 20
                Label {
                    id: unexportedLabel
                    objectName: "export_unexported_text"
                    x: 12; y: 10
                    width: parent.width - 24
                    text: view.form.unexportedText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.onSurface
                }
            }
            ZorvelFilledButton {
                objectName: "confirm_csv_export_button"
                enabled: !vm.busy
                text: vm.busy ? "正在导出…" : "导出并保存 CSV"
                onClicked: vm.exportNow()
            }
        }
    }

    RecordDateTimeDialog {
        id: datePicker
        onFinished: r => {
            if (!r) return
            const d = r.dateTime
            const day = new Date(d.getFullYear(), d.getMonth(), d.getDate())
            if (view.pickingEnd) vm.setEnd(day)
            else vm.setStart(day)
        }
    }
}
