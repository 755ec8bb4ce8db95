import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The categories of the current book ("/categories"): expense and income on
// two tabs, each top-level category a card with its sub-categories under it
// (folded by a tap on a parent that has any), reordered within one list by
// the handle (a long press on narrow windows). The menus add a
// sub-category, hide, edit and delete; a deletion of a referenced category
// asks for the target its data moves to. "导入/迁移" opens the transfer page.
FocusScope {
    id: page
    objectName: "categories_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    // The tab's category type: expense or income.
    property int tab: RecordTypes.expense
    property var menuRow: null
    // The editor's use: the category edited (-1 new), the parent of a new
    // sub-category (-1 top level) and the type.
    property int editId: -1
    property int editParent: -1
    property int editType: 0
    property int pendingDelete: -1

    CategoriesNotifier { // qmllint disable property
        id: vm
        onMessage: text => ShellMessages.showShort(text)
        onConfirmDelete: (id, question) => {
            page.pendingDelete = id
            confirm.ask("删除分类", question, "删除")
        }
        onMigrationNeeded: dialog => migration.open({ setup: dialog })
    }

    function openAdd(parentRow) {
        page.editId = -1
        page.editType = parentRow ? parentRow.type : page.tab
        page.editParent = parentRow ? parentRow.id : -1
        editor.open({ title: parentRow ? "新建二级分类" : "新建分类", confirmLabel: "创建", nameKey: "category-name",
                      saveKey: "category-save", categoryType: page.editType, initialName: "", initialIcon: "",
                      initialColor: parentRow ? parentRow.avatarColor : "",
                      parentName: parentRow ? parentRow.name : "", vm: vm })
    }
    function openEdit(row) {
        page.editId = row.id
        page.editType = row.type
        page.editParent = row.parentId
        editor.open({ title: "编辑分类“" + row.name + "”", confirmLabel: "保存", nameKey: "edit-category-name",
                      saveKey: "edit-category-save", categoryType: row.type, initialName: row.name,
                      initialIcon: row.icon, initialColor: row.colorHex, parentName: row.parentName, vm: vm })
    }
    function openTransfer() {
        const location = "/categories/transfer?bookId=" + vm.bookId
        if (!Adaptive.isDesktop && !page.isModal) Router.push(location)
        else Router.openDialog(location)
    }
    function openMenu(row, anchor) {
        page.menuRow = row
        categoryMenu.popup(anchor, 0, anchor.height)
    }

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
                title: "分类管理"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelSoftButton {
                        objectName: "categories-transfer-action"
                        compact: true
                        iconName: "import_export_rounded"
                        text: "导入/迁移"
                        onClicked: page.openTransfer()
                    },
                    ZorvelSoftButton {
                        objectName: "add-category"
                        visible: Adaptive.isDesktop
                        compact: true
                        iconName: "add"
                        text: "新建一级分类"
                        onClicked: page.openAdd(null)
                    }
                ]
            }

            ZorvelSegmentedButton {
                objectName: "categories-tabs"
                Layout.fillWidth: true
                Layout.maximumWidth: Adaptive.isDesktop ? 820 : 100000
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.topMargin: 4
                keyPrefix: "categories-tab-"
                value: page.tab
                segments: [ { value: RecordTypes.expense, label: "支出分类" }, { value: RecordTypes.income, label: "收入分类" } ]
                onActivated: v => page.tab = v
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                ZorvelErrorView {
                    anchors.fill: parent
                    visible: !vm.loading && vm.errorMessage !== ""
                    error: vm.errorMessage
                    onRetry: vm.retry()
                }
                CategoryTabList {
                    anchors.fill: parent
                    visible: !vm.loading && vm.errorMessage === "" && page.tab === RecordTypes.expense
                    objectName: "categories-list-0"
                    blocks: vm.expenseBlocks
                    scope: vm.expenseScope
                    vm: vm
                    onMenuRequested: (row, anchor) => page.openMenu(row, anchor)
                }
                CategoryTabList {
                    anchors.fill: parent
                    visible: !vm.loading && vm.errorMessage === "" && page.tab === RecordTypes.income
                    objectName: "categories-list-1"
                    blocks: vm.incomeBlocks
                    scope: vm.incomeScope
                    vm: vm
                    onMenuRequested: (row, anchor) => page.openMenu(row, anchor)
                }
            }
        }
    }

    ZorvelFilledButton {
        objectName: "add-category"
        visible: !Adaptive.isDesktop
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "新建一级分类"
        onClicked: page.openAdd(null)
    }

    ZorvelMenu {
        id: categoryMenu
        ZorvelMenuItem {
            objectName: page.menuRow ? "add-subcat-" + page.menuRow.id : ""
            text: "添加子分类"
            visible: !!page.menuRow && page.menuRow.parentId === -1
            height: visible ? implicitHeight : 0
            onTriggered: page.openAdd(page.menuRow)
        }
        ZorvelMenuItem {
            objectName: page.menuRow ? "hide-cat-" + page.menuRow.id : ""
            text: page.menuRow && page.menuRow.hidden ? "取消隐藏" : "隐藏"
            onTriggered: vm.toggleHidden(page.menuRow.id)
        }
        ZorvelMenuItem {
            objectName: "category-edit"
            text: "编辑"
            onTriggered: page.openEdit(page.menuRow)
        }
        ZorvelMenuItem {
            objectName: "category-delete"
            text: "删除"
            onTriggered: vm.requestDelete(page.menuRow.id)
        }
    }

    AdaptiveSheetOrDialog {
        id: editor
        dialogObjectName: "category-editor-dialog"
        content: Component { CategoryEditorBody {} }
        onFinished: result => {
            if (!result) return
            if (page.editId < 0) vm.addCategory(page.editType, page.editParent, result.name, result.icon, result.colorHex)
            else vm.editCategory(page.editId, result.name, result.icon, result.colorHex)
        }
    }

    AdaptiveSheetOrDialog {
        id: migration
        dialogObjectName: "category-migration-dialog"
        content: Component { CategoryMigrationBody {} }
        onFinished: result => {
            if (result && result.categoryId !== undefined) vm.deleteCategory(result.categoryId, result.targetId)
        }
    }

    ZorvelConfirm {
        id: confirm
        dialogObjectName: "category-delete-confirm"
        onAnswered: confirmed => {
            const id = page.pendingDelete
            page.pendingDelete = -1
            if (confirmed && id >= 0) vm.deleteCategory(id, -1)
        }
    }
}
