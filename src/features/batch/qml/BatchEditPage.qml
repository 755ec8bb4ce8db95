pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// Batch management of one book's records ("/records/batch", optional query
// "bookId"): search, tick, tick all, invert, then delete the ticked records
// in one write or change them together through the patch sheet.
FocusScope {
    id: page
    objectName: "batch-edit-page"
    property var route
    // Set by hosts that embed the page (the desktop workspace), with the
    // workspace's module target.
    property bool embedded: false
    property var moduleTarget: ({})

    BatchEditNotifier { // qmllint disable property
        id: vm
        initialBookId: page.route && page.route.args ? page.route.args.bookId : null
        onMessage: (text) => snack.show(text)
    }

    Keys.onEscapePressed: (event) => {
        if (page.route && page.route.isTop === false) { event.accepted = false; return }
        if (searchField.text !== "") { searchField.text = ""; event.accepted = true; return }
        if (!page.embedded && Router.canPop()) { Router.pop(); event.accepted = true; return }
        event.accepted = false
    }

    function openEdit() {
        if (vm.selectedCount === 0 || vm.busy)
            return
        const refusal = vm.editRefusal()
        if (refusal !== "") {
            snack.show(refusal)
            return
        }
        const sheet = vm.openSheet()
        if (!sheet)
            return
        sheetModal.sheet = sheet
        sheetModal.open({ sheet: sheet })
    }

    function openDelete() {
        if (vm.selectedCount === 0 || vm.busy)
            return
        const refusal = vm.deleteRefusal()
        if (refusal !== "") {
            snack.show(refusal)
            return
        }
        confirm.ask("确认批量删除", vm.deleteQuestion(), "确认删除")
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ZorvelAppBar {
            Layout.fillWidth: true
            title: "账单批量管理"
            isModal: page.route ? page.route.modal === true : false
            showBack: !page.embedded && Router.canPop()
            onBackRequested: Router.pop()
            onCloseRequested: Router.pop()
            actions: [
                Item {
                    visible: vm.bookName !== ""
                    implicitWidth: pill.implicitWidth + 12
                    implicitHeight: pill.implicitHeight
                    ZorvelTopBarPill {
                        id: pill
                        objectName: "batch-book-dropdown"
                        label: vm.bookName
                        highlighted: vm.bookHighlighted
                        onClicked: if (!vm.busy) bookPicker.choose(vm.bookId, vm.bookOptions, "切换账本", false)
                    }
                }
            ]
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
            ZorvelErrorView {
                anchors.fill: parent
                visible: vm.errorMessage !== ""
                error: vm.errorMessage
            }
            Label {
                anchors.centerIn: parent
                visible: !vm.loading && vm.errorMessage === "" && !vm.hasBooks
                text: "暂无账本"
                color: Theme.onSurfaceVariant
            }

            ColumnLayout {
                id: body
                visible: !vm.loading && vm.errorMessage === "" && vm.hasBooks
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Adaptive.isDesktop ? Math.min(820, parent.width) : parent.width
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 8
                    spacing: 8
                    ZorvelSearchInput {
                        id: searchField
                        objectName: "batch-search-input"
                        Layout.fillWidth: true
                        placeholderText: "搜索分类、备注、账户或金额"
                        topPadding: Adaptive.isDesktop ? 10 : 7
                        bottomPadding: Adaptive.isDesktop ? 10 : 7
                        onTextChanged: vm.searchText = text
                    }
                    ZorvelSoftButton {
                        objectName: "batch-select-all"
                        text: "全选"
                        compact: !Adaptive.isDesktop
                        enabled: !vm.busy && vm.rowCount > 0
                        onClicked: vm.tickAll()
                    }
                    ZorvelSoftButton {
                        objectName: "batch-invert-select"
                        text: "反选"
                        compact: !Adaptive.isDesktop
                        enabled: !vm.busy && vm.rowCount > 0
                        onClicked: vm.invert()
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ZorvelEmptyState {
                        anchors.centerIn: parent
                        width: parent.width
                        visible: vm.rowCount === 0
                        iconName: "checklist_rounded"
                        title: "当前条件下暂无可操作的账单"
                        description: "切换账本或调整搜索关键词后再试"
                    }
                    ListView {
                        id: list
                        objectName: "batch-record-list"
                        anchors.fill: parent
                        visible: vm.rowCount > 0
                        clip: true
                        spacing: 8
                        topMargin: 4
                        bottomMargin: 12
                        model: vm.rows
                        ScrollBar.vertical: ScrollBar {}
                        delegate: BatchRecordCard {
                            id: recordCard
                            x: 16
                            width: list.width - 32
                            ticked: vm.selectedIds.indexOf(recordCard.record.recordId) >= 0
                            enabled: !vm.busy
                            onToggled: (on) => vm.setTicked(recordCard.record.recordId, on)
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 64
                    color: Theme.cardColor
                    radius: Adaptive.isDesktop ? 16 : 0
                    Layout.bottomMargin: Adaptive.isDesktop ? 12 : 0
                    Layout.leftMargin: Adaptive.isDesktop ? 16 : 0
                    Layout.rightMargin: Adaptive.isDesktop ? 16 : 0
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 12
                        spacing: 8
                        Label {
                            objectName: "batch-selected-count"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: "已选 " + vm.selectedCount + " 笔"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                        }
                        ZorvelSoftButton {
                            objectName: "batch-delete-btn"
                            iconName: "delete_outlined"
                            text: "批量删除"
                            enabled: !vm.busy && vm.selectedCount > 0
                            onClicked: page.openDelete()
                        }
                        ZorvelSoftButton {
                            objectName: "batch-open-edit-btn"
                            iconName: "edit_outlined"
                            text: "批量修改"
                            enabled: !vm.busy && vm.selectedCount > 0
                            onClicked: page.openEdit()
                        }
                    }
                }
            }
        }
    }

    ZorvelSelectSheet {
        id: bookPicker
        onPicked: (value) => vm.chooseBook(value)
    }

    ZorvelConfirm {
        id: confirm
        onAnswered: (ok) => { if (ok) vm.deleteSelected() }
    }

    AdaptiveSheetOrDialog {
        id: sheetModal
        maxDialogWidth: 520
        maxDialogHeight: 680
        sheetMaxHeightRatio: 1.0
        dialogObjectName: "batch-edit-sheet-dialog"
        content: Component { BatchEditSheetBody {} }
        // The sheet state of the opening in progress.
        property var sheet: null
        onFinished: (result) => {
            const s = sheet
            sheet = null
            if (result === true && s)
                vm.applySheet(s)
            else if (s)
                vm.closeSheet(s)
        }
    }

    ZorvelSnackBar { id: snack }
}
