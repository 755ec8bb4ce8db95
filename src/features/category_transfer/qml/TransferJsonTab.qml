import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The import and export tab: the book with its overview (the counts follow
// "导出时包含已隐藏分类").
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
            text: tab.tabState ? tab.tabState.overviewError : ""
            color: Theme.error
        }
        ColumnLayout {
            visible: !!tab.tabState && !tab.tabState.overviewLoading && tab.tabState.overviewError === ""
            spacing: 4
            Label { objectName: "cat-json-overview-title"; text: tab.tabState ? tab.tabState.overviewTitle : ""; font.pixelSize: 14; font.weight: Font.DemiBold; color: Theme.onSurface }
            Label { objectName: "cat-json-overview-expense"; text: tab.tabState ? tab.tabState.expenseLine : ""; font.pixelSize: 13; color: Theme.onSurfaceVariant }
            Label { objectName: "cat-json-overview-income"; text: tab.tabState ? tab.tabState.incomeLine : ""; font.pixelSize: 13; color: Theme.onSurfaceVariant }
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
    }
}
