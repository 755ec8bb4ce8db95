import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The category scheme transfer ("/categories/transfer?bookId=&tab="): three
// tabs ("本地导入导出", "跨账本复制", "分类迁移") over the books, the banner
// of the last success, and every control disabled while an operation runs.
FocusScope {
    id: page
    objectName: "category_transfer_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property var args: route && route.args ? route.args : ({})

    CategoryTransferNotifier { // qmllint disable property
        id: vm
        onMessage: text => ShellMessages.showShort(text)
    }
    // The file dialogs the view model asks for; every way a dialog ends
    // answers it (a dialog that could not be created answers unavailable).
    Connections {
        target: vm.fileDialogs
        function onSaveRequested(nameFilters, suggestedFile) {
            saveDialog.nameFilters = nameFilters
            saveDialog.selectedFile = suggestedFile
            saveDialog.open()
            if (!saveDialog.visible)
                vm.fileDialogs.unavailable()
        }
        function onOpenRequested(nameFilters, folder) {
            openDialog.currentFolder = folder
            openDialog.nameFilters = nameFilters.length > 0 ? nameFilters : ["所有文件 (*)"]
            openDialog.open()
            if (!openDialog.visible)
                vm.fileDialogs.unavailable()
        }
        function onDirectoryRequested(initialFolder) { vm.fileDialogs.unavailable() }
    }
    ZorvelFileDialog {
        id: saveDialog
        objectName: "cat-export-save-dialog"
        title: "导出分类方案"
        fileMode: ZorvelFileDialog.SaveFile
        acceptLabel: "保存"
        rejectLabel: "取消"
        defaultSuffix: "json"
        onAccepted: vm.fileDialogs.chosen(selectedFile)
        onRejected: vm.fileDialogs.dismissed()
    }
    ZorvelFileDialog {
        id: openDialog
        objectName: "cat-import-open-dialog"
        title: "选择分类方案文件"
        fileMode: ZorvelFileDialog.OpenFile
        acceptLabel: "打开"
        rejectLabel: "取消"
        onAccepted: vm.fileDialogs.chosen(selectedFile)
        onRejected: vm.fileDialogs.dismissed()
    }
    Component.onDestruction: {
        saveDialog.close()
        openDialog.close()
    }

    Component.onCompleted: vm.openWith(page.args.bookId !== undefined ? String(page.args.bookId) : "",
                                       page.args.tab !== undefined ? String(page.args.tab) : "")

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
                title: "分类导入导出与迁移"
                isModal: page.isModal
                showBack: !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
            }

            ZorvelSegmentedButton {
                objectName: "cat-transfer-tabs"
                Layout.fillWidth: true
                Layout.maximumWidth: Adaptive.isDesktop ? 800 : 100000
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.topMargin: 4
                keyPrefix: "cat-transfer-tab-"
                value: vm.tab
                segments: [
                    { value: TransferTabs.importExport, label: "本地导入导出", key: "cat-transfer-tab-json" },
                    { value: TransferTabs.copy, label: "跨账本复制", key: "cat-transfer-tab-copy" },
                    { value: TransferTabs.migrate, label: "分类迁移", key: "cat-transfer-tab-migrate" }
                ]
                onActivated: v => vm.tab = v
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading { anchors.centerIn: parent; visible: vm.booksLoading }
                ZorvelErrorView {
                    anchors.fill: parent
                    visible: !vm.booksLoading && vm.booksError !== ""
                    error: vm.booksError
                    onRetry: vm.retry()
                }
                Label {
                    objectName: "cat-transfer-no-books"
                    anchors.centerIn: parent
                    visible: !vm.booksLoading && vm.booksError === "" && vm.books.length === 0
                    text: "暂无可用账本"
                    color: Theme.onSurfaceVariant
                }

                Flickable {
                    id: flick
                    anchors.fill: parent
                    visible: !vm.booksLoading && vm.booksError === "" && vm.books.length > 0
                    contentHeight: body.implicitHeight + 32
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    ColumnLayout {
                        id: body
                        y: 12
                        x: (flick.width - width) / 2
                        width: Math.min(flick.width - 24, Adaptive.isDesktop ? 800 : 100000)
                        spacing: 12

                        Rectangle {
                            objectName: "cat-transfer-status-banner"
                            visible: vm.statusMessage !== ""
                            Layout.fillWidth: true
                            radius: 14
                            color: Theme.alpha(Theme.primary, 0.10)
                            implicitHeight: bannerRow.implicitHeight + 16
                            RowLayout {
                                id: bannerRow
                                anchors.fill: parent
                                anchors.leftMargin: 14
                                anchors.rightMargin: 6
                                spacing: 10
                                ZorvelIcon { name: "check_circle_rounded"; color: Theme.primary; implicitWidth: 20; implicitHeight: 20 }
                                Label {
                                    objectName: "cat-transfer-status-text"
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: vm.statusMessage
                                    wrapMode: Text.Wrap
                                    color: Theme.onSurface
                                    font.pixelSize: 13
                                }
                                ZorvelTextButton {
                                    objectName: "cat-transfer-status-dismiss"
                                    text: "知道了"
                                    onClicked: vm.clearStatus()
                                }
                            }
                        }

                        TransferJsonTab {
                            visible: vm.tab === TransferTabs.importExport
                            Layout.fillWidth: true
                            vm: vm
                        }
                        TransferCopyTab {
                            visible: vm.tab === TransferTabs.copy
                            Layout.fillWidth: true
                            vm: vm
                        }
                        TransferMigrateTab {
                            visible: vm.tab === TransferTabs.migrate
                            Layout.fillWidth: true
                            vm: vm
                        }
                    }
                }
            }
        }
    }
}
