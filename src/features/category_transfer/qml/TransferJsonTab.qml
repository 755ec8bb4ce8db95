import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The import and export tab: the book with its overview (the counts follow
// "导出时包含已隐藏分类"), the export through the save dialog (and, off the
// desktop, the system share, disabled with its reason where it is not
// offered) and the import of a picked pack after a confirmation.
ColumnLayout {
    id: tab
    property CategoryTransferNotifier vm: null
    readonly property var tabState: vm ? vm.json : null
    spacing: 12

    TransferSectionCard {
        Layout.fillWidth: true
        ZorvelSelectField {
            objectName: "cat-json-book-dropdown"
            Layout.fillWidth: true
            enabled: !tab.vm.busy
            label: "选择操作账本"
            sheetTitle: "选择操作账本"
            value: tab.tabState ? tab.tabState.bookId : -1
            options: tab.vm.books
            onChanged: v => tab.vm.setJsonBook(v)
        }
        ProgressBar {
            visible: !!tab.tabState && tab.tabState.overviewLoading
            Layout.fillWidth: true
            indeterminate: true
        }
        Label {
            visible: !!tab.tabState && tab.tabState.overviewError !== ""
            textFormat: Text.PlainText
            text: tab.tabState ? tab.tabState.overviewError : ""
            color: Theme.error
        }
        ColumnLayout {
            visible: !!tab.tabState && !tab.tabState.overviewLoading && tab.tabState.overviewError === ""
            spacing: 4
            Label { objectName: "cat-json-overview-title"; text: tab.tabState ? tab.tabState.overviewTitle : ""; font.pixelSize: 14; font.weight: Font.DemiBold; color: Theme.onSurface; textFormat: Text.PlainText }
            Label { objectName: "cat-json-overview-expense"; text: tab.tabState ? tab.tabState.expenseLine : ""; font.pixelSize: 13; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
            Label { objectName: "cat-json-overview-income"; text: tab.tabState ? tab.tabState.incomeLine : ""; font.pixelSize: 13; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
        }
    }

    TransferSectionCard {
        Layout.fillWidth: true
        title: "导出分类方案"
        ZorvelSwitchRow {
            Layout.fillWidth: true
            switchObjectName: "cat-json-include-hidden"
            enabled: !tab.vm.busy
            title: "导出时包含已隐藏分类"
            isOn: !!tab.tabState && tab.tabState.includeHidden
            onSwitched: v => tab.vm.setExportIncludeHidden(v)
        }
        GridLayout {
            id: exportButtons
            Layout.fillWidth: true
            // Side by side from 460 pixels of card, else stacked.
            columns: Adaptive.isDesktop || width < 460 ? 1 : 2
            columnSpacing: 8
            rowSpacing: 8
            ZorvelSoftButton {
                objectName: "cat-export-save-btn"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: !tab.vm.busy
                iconName: "download_rounded"
                text: "导出分类方案为 JSON 文件"
                onClicked: tab.vm.exportSave()
            }
            ZorvelSoftButton {
                objectName: "cat-export-share-btn"
                visible: !Adaptive.isDesktop
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: !tab.vm.busy && !!tab.tabState && tab.tabState.shareAvailable
                iconName: "share_rounded"
                text: tab.tabState ? tab.tabState.shareLabel : ""
                onClicked: tab.vm.exportShare()
            }
        }
    }

    TransferSectionCard {
        Layout.fillWidth: true
        title: "从本地导入分类方案"
        Label {
            Layout.fillWidth: true
            text: "支持导入Brisaleth导出的两级分类 .json 文件。同名同类型分类将自动复用合并，不会产生重复分类。"
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.onSurfaceVariant
        }
        ZorvelSoftButton {
            objectName: "cat-import-pick-btn"
            Layout.fillWidth: true
            enabled: !tab.vm.busy
            iconName: "upload_rounded"
            text: tab.tabState ? tab.tabState.importLabel : ""
            onClicked: tab.vm.pickImport()
        }
    }

    ZorvelConfirm {
        id: importConfirm
        dialogObjectName: "cat-import-confirm"
        onAnswered: ok => { if (ok) tab.vm.confirmImport(); else tab.vm.cancelImport() }
    }
    Connections {
        target: tab.vm
        function onImportConfirmRequested(text) { importConfirm.ask("确认导入分类方案", text, "确认导入") }
    }
}
