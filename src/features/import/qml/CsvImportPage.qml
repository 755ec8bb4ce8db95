import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The bill import and export page ("/import/csv?tab=", "/export/csv",
// "/import/batches"): the tabs "账单导入", "账单导出" and "导入批次",
// centred at 780 pixels on a desktop.
FocusScope {
    id: page
    objectName: "csv_import_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property var args: route && route.args ? route.args : ({})
    readonly property string path: route && route.location ? String(route.location).split("?")[0] : ""
    // In the hub's workspace: the module target's tab.
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property string requestedTab: embedded
        ? (moduleTarget && moduleTarget.importTab !== undefined ? String(moduleTarget.importTab) : "")
        : (args.tab !== undefined ? String(args.tab) : "")
    onRequestedTabChanged: vm.openWith(page.embedded ? "" : page.path, page.requestedTab)

    CsvImportNotifier { // qmllint disable property
        id: vm
        objectName: "csv_import_vm"
        onMessage: text => ShellMessages.showShort(text)
    }
    ImportFileDialogs {
        chooser: vm.fileDialogs
        keyPrefix: "csv-import"
        saveTitle: "保存导入模板"
        openTitle: "选择账单文件"
    }

    Component.onCompleted: vm.openWith(page.embedded ? "" : page.path, page.requestedTab)

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ZorvelAppBar {
                Layout.fillWidth: true
                title: "账单导入与导出"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
            }

            ZorvelSegmentedButton {
                objectName: "csv_tabs"
                Layout.fillWidth: true
                Layout.maximumWidth: Adaptive.isDesktop ? 780 : 100000
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.topMargin: 4
                keyPrefix: "csv_tab_"
                value: vm.tab
                segments: [
                    { value: ImportTabs.importFile, label: "账单导入", key: "csv_tab_import" },
                    { value: ImportTabs.exportFile, label: "账单导出", key: "csv_tab_export" },
                    { value: ImportTabs.batches, label: "导入批次", key: "csv_tab_batches" }
                ]
                onActivated: v => vm.tab = v
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                CsvImportTab {
                    anchors.fill: parent
                    visible: vm.tab === ImportTabs.importFile
                    vm: vm
                }
                CsvExportBodyView {
                    anchors.fill: parent
                    visible: vm.tab === ImportTabs.exportFile
                }
                ImportBatchesBodyView {
                    anchors.fill: parent
                    visible: vm.tab === ImportTabs.batches
                }
            }
        }
    }
}
