import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The import tab: the introduction with the file and template buttons, the
// loading line while a preview runs, the error card, the banner of the last
// import and the preview card (with the currencies that lack a rate and the
// way to the currency screen, and the error card of a refused commit).
Flickable {
    id: tab
    property CsvImportNotifier vm: null
    readonly property var state: vm ? vm.preview : null

    contentHeight: body.implicitHeight + 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: body
        y: 12
        x: (tab.width - width) / 2
        width: Math.min(tab.width - 24, Adaptive.isDesktop ? 780 : 100000)
        spacing: 12

        ZorvelFormCard {
            Layout.fillWidth: true
            title: "微信支付、支付宝与标准 CSV / Excel 账单导入"
            Label {
                text: "支持 .csv、.xlsx、.xls、.zip 格式（单文件最大 64MB），自动兼容常见表格编码及内嵌或压缩包中的账单图片。导入后可在「导入批次」中随时一键撤销整个批次。"
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Theme.onSurfaceVariant
            }
            GridLayout {
                columns: width < 420 ? 1 : 2
                columnSpacing: 8
                rowSpacing: 8
                ZorvelFilledButton {
                    objectName: "pick_import_file_button"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: !tab.vm.busy
                    text: "选择账单文件"
                    onClicked: tab.vm.pickFile()
                }
                ZorvelSoftButton {
                    objectName: "export_template_v3_button"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: !tab.vm.busy
                    iconName: "download_rounded"
                    text: "下载标准模板"
                    onClicked: tab.vm.downloadTemplate()
                }
            }
        }

        // Shown once a preview has taken a moment: a quick one ends without
        // the indicator's frames drawn in its way.
        ZorvelLoading {
            objectName: "import_preview_loading"
            Layout.alignment: Qt.AlignHCenter
            visible: tab.vm.previewing && loadingDelay.elapsed
        }
        Timer {
            id: loadingDelay
            property bool elapsed: false
            interval: 300
            running: tab.vm.previewing
            onRunningChanged: loadingDelay.elapsed = false
            onTriggered: loadingDelay.elapsed = true
        }

        Rectangle {
            objectName: "import_error_banner"
            visible: tab.vm.errorMessage !== ""
            Layout.fillWidth: true
            radius: 14
            color: Theme.alpha(Theme.error, 0.10)
            implicitHeight: errorRow.implicitHeight + 20
            RowLayout {
                id: errorRow
                anchors.fill: parent
                anchors.margins: 10
                anchors.leftMargin: 14
                spacing: 10
                ZorvelIcon { name: "error_outline"; color: Theme.error; implicitWidth: 20; implicitHeight: 20 }
                Label {
                    objectName: "import_error_text"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: tab.vm.errorMessage
                    wrapMode: Text.Wrap
                    color: Theme.error
                    font.pixelSize: 13
                }
            }
        }

        Rectangle {
            objectName: "import_success_banner"
            visible: tab.vm.successMessage !== ""
            Layout.fillWidth: true
            radius: 14
            color: Theme.alpha(Theme.primary, 0.10)
            implicitHeight: successRow.implicitHeight + 16
            RowLayout {
                id: successRow
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 6
                spacing: 8
                ZorvelIcon { name: "check_circle_rounded"; color: Theme.primary; implicitWidth: 20; implicitHeight: 20 }
                Label {
                    objectName: "import_success_text"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: tab.vm.successMessage
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                    font.pixelSize: 13
                }
                ZorvelTextButton {
                    objectName: "open_import_batch_button"
                    text: "查看本批明细"
                    onClicked: {
                        const location = "/import/batches/" + tab.vm.successBatchId
                        tab.vm.dismissSuccess()
                        if (Adaptive.isDesktop) Router.openDialog(location)
                        else Router.push(location)
                    }
                }
                ZorvelTextButton {
                    objectName: "dismiss_import_success_button"
                    text: "知道了"
                    onClicked: tab.vm.dismissSuccess()
                }
            }
        }

        ZorvelFormCard {
            objectName: "import_preview_card"
            visible: !!tab.state && tab.state.shown
            Layout.fillWidth: true
            title: tab.state ? tab.state.title : ""
            subtitle: tab.state ? tab.state.fileLine : ""

            Flow {
                spacing: 8
                ZorvelChip { objectName: "import_valid_chip"; text: "有效账单 " + (tab.state ? tab.state.validCount : 0) + " 条"; checkable: false }
                ZorvelChip { objectName: "import_failed_chip"; text: "失败行 " + (tab.state ? tab.state.failedCount : 0) + " 条"; checkable: false }
                ZorvelChip {
                    objectName: "import_blank_chip"
                    visible: !!tab.state && tab.state.blankCount > 0
                    text: "空行 " + (tab.state ? tab.state.blankCount : 0) + " 行"
                    checkable: false
                }
            }
            Rectangle {
                objectName: "duplicate_hint_banner"
                visible: !!tab.state && tab.state.duplicateHint !== ""
                radius: 12
                color: Theme.alpha(Theme.secondary, 0.12)
                implicitHeight: dupText.implicitHeight + 20
                Label {
                    id: dupText
                    x: 12; y: 10
                    width: parent.width - 24
                    textFormat: Text.PlainText
                    text: tab.state ? tab.state.duplicateHint : ""
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.onSurface
                }
            }
            Rectangle {
                objectName: "unknown_assets_banner"
                visible: !!tab.state && tab.state.unmatchedText !== ""
                radius: 12
                color: Theme.alpha(Theme.error, 0.08)
                implicitHeight: unknownText.implicitHeight + 20
                Label {
                    id: unknownText
                    objectName: "unknown_assets_text"
                    x: 12; y: 10
                    width: parent.width - 24
                    textFormat: Text.PlainText
                    text: tab.state ? tab.state.unmatchedText : ""
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.onSurface
                }
            }
            Rectangle {
                objectName: "cut_remarks_banner"
                visible: !!tab.state && tab.state.cutRemarksHint !== ""
                radius: 12
                color: Theme.alpha(Theme.secondary, 0.12)
                implicitHeight: cutText.implicitHeight + 20
                Label {
                    id: cutText
                    objectName: "cut_remarks_text"
                    x: 12; y: 10
                    width: parent.width - 24
                    text: tab.state ? tab.state.cutRemarksHint : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.onSurface
                }
            }
            Rectangle {
                objectName: "missing_rates_banner"
                visible: !!tab.state && tab.state.missingRatesText !== ""
                radius: 12
                color: Theme.alpha(Theme.error, 0.08)
                implicitHeight: ratesColumn.implicitHeight + 20
                ColumnLayout {
                    id: ratesColumn
                    x: 12; y: 10
                    width: parent.width - 24
                    spacing: 6
                    Label {
                        objectName: "missing_rates_text"
                        Layout.fillWidth: true
                        text: tab.state ? tab.state.missingRatesText : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: Theme.onSurface
                    }
                    ZorvelSoftButton {
                        objectName: "open_currencies_button"
                        iconName: "currency_exchange"
                        text: "前往维护汇率"
                        enabled: !tab.vm.busy
                        onClicked: {
                            if (Adaptive.isDesktop) Router.openDialog("/currencies")
                            else Router.push("/currencies")
                        }
                    }
                }
            }
            ZorvelSelectField {
                objectName: "import_target_book_dropdown"
                visible: !!tab.state && tab.state.showBookChoice
                enabled: !tab.vm.busy
                label: tab.state ? tab.state.bookLabel : ""
                placeholder: "选择目标账本"
                sheetTitle: "选择目标账本"
                value: tab.state ? tab.state.bookId : -1
                options: tab.vm.books
                onChanged: v => tab.vm.chooseBook(v)
            }
            ZorvelSwitchRow {
                switchObjectName: "auto_create_accounts_switch"
                enabled: !tab.vm.busy
                title: "自动创建缺失账户"
                subtitle: "开启后自动新建未匹配的资金/信用账户，并智能匹配银行图标与币种"
                isOn: !!tab.state && tab.state.autoCreateAccounts
                onSwitched: v => tab.vm.setAutoCreateAccounts(v)
            }
            ZorvelSwitchRow {
                visible: !!tab.state && tab.state.hasBookColumn
                switchObjectName: "restore_file_books_switch"
                enabled: !tab.vm.busy
                title: "按文件内「账本」列还原"
                subtitle: "开启后按每行账本名归入对应账本（不存在时自动新建）；关闭则全部导入所选目标账本"
                isOn: !!tab.state && tab.state.restoreFileBooks
                onSwitched: v => tab.vm.setRestoreFileBooks(v)
            }
            Column {
                objectName: "import_fail_rows_section"
                visible: !!tab.state && tab.state.failedCount > 0
                spacing: 4
                Label {
                    textFormat: Text.PlainText
                    text: tab.state ? tab.state.failedHeading : ""
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
                Repeater {
                    model: tab.vm.failedRows
                    delegate: Label {
                        required property int index
                        required property string line
                        objectName: "import_fail_row_" + index
                        width: parent ? parent.width : 0
                        textFormat: Text.PlainText
                        text: line
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                }
            }
            Rectangle {
                objectName: "import_commit_error_card"
                visible: !!tab.state && tab.state.commitError !== ""
                radius: 12
                color: Theme.alpha(Theme.error, 0.10)
                implicitHeight: commitErrorRow.implicitHeight + 20
                RowLayout {
                    id: commitErrorRow
                    x: 12; y: 10
                    width: parent.width - 24
                    spacing: 10
                    ZorvelIcon { name: "error_outline"; color: Theme.error; implicitWidth: 20; implicitHeight: 20 }
                    Label {
                        objectName: "import_commit_error_text"
                        Layout.fillWidth: true
                        text: tab.state ? tab.state.commitError : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.error
                        font.pixelSize: 13
                    }
                }
            }
            ZorvelFilledButton {
                objectName: "confirm_import_button"
                enabled: !!tab.state && tab.state.canConfirm
                text: tab.vm.committing ? "正在导入…" : (tab.state ? tab.state.confirmLabel : "")
                onClicked: tab.vm.confirmImport()
            }
        }
    }
}
