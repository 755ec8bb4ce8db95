import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The account books ("/books"): one card per book with its start day, the
// current one marked "当前"; a tap or "切到此本" makes a book current, the
// menu edits or deletes it, the handle (a long press on narrow windows)
// reorders. "新建账本" opens the editor. Every write goes through the view
// model; refusals show as a brief message.
FocusScope {
    id: page
    objectName: "books_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    property var menuBook: null
    property int pendingDelete: -1
    // The editor's use: the id of the edited book, -1 for a new one.
    property int editing: -1

    BooksNotifier { // qmllint disable property
        id: vm
        onMessage: text => ShellMessages.showShort(text)
    }

    function openNew() {
        page.editing = -1
        editor.open({ title: "新建账本", confirmLabel: "创建", nameKey: "book-name", dayKey: "book-start-day",
                      saveKey: "book-save", initialName: "", initialDay: 1 })
    }
    function openEdit(book) {
        page.editing = book.id
        editor.open({ title: "编辑“" + book.name + "”", confirmLabel: "保存", nameKey: "edit-book-name",
                      dayKey: "edit-book-start-day", saveKey: "edit-book-save", initialName: book.name,
                      initialDay: book.startDay })
    }
    function askDelete(book) {
        page.pendingDelete = book.id
        confirm.ask("删除账本", vm.deleteQuestion(book.id), "删除")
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
                title: "账本管理"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelSoftButton {
                        objectName: "add-book"
                        visible: Adaptive.isDesktop
                        compact: true
                        iconName: "add"
                        text: "新建账本"
                        onClicked: page.openNew()
                    }
                ]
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
                ZorvelEmptyState {
                    objectName: "books-empty"
                    anchors.centerIn: parent
                    visible: !vm.loading && vm.errorMessage === "" && vm.rows.length === 0
                    iconName: "book_outlined"
                    title: "暂无账本"
                    description: "按生活、旅行或专项创建独立账本，清晰分开管理收支"
                }

                Flickable {
                    id: flick
                    anchors.fill: parent
                    visible: !vm.loading && vm.errorMessage === "" && vm.rows.length > 0
                    contentHeight: list.implicitHeight + 24 + (Adaptive.isDesktop ? 0 : 96)
                    interactive: !list.dragging
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    ZorvelReorderableList {
                        id: list
                        objectName: "books-reorder"
                        y: 12
                        x: (flick.width - width) / 2
                        width: Math.min(flick.width - 24, Adaptive.isDesktop ? 820 : 100000)
                        spacing: 8
                        model: vm.rows
                        onMoved: (from, to) => vm.moveBook(from, to)
                        delegate: BookRowCard {
                            required property var modelData
                            required property int index
                            width: list.width // qmllint disable unqualified
                            book: modelData
                            rowIndex: index
                            reorderList: list // qmllint disable unqualified
                            onActivated: { if (!modelData.current) vm.setCurrentBook(modelData.id) } // qmllint disable unqualified
                            onMenuRequested: anchor => { // qmllint disable unqualified
                                page.menuBook = modelData // qmllint disable unqualified
                                bookMenu.popup(anchor, 0, anchor.height) // qmllint disable unqualified
                            }
                        }
                    }
                }
            }
        }
    }

    ZorvelFilledButton {
        objectName: "add-book"
        visible: !Adaptive.isDesktop
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "新建账本"
        onClicked: page.openNew()
    }

    ZorvelMenu {
        id: bookMenu
        ZorvelMenuItem {
            objectName: page.menuBook ? "book-set-current-" + page.menuBook.id : ""
            text: "切到此本"
            visible: !!page.menuBook && !page.menuBook.current
            height: visible ? implicitHeight : 0
            onTriggered: vm.setCurrentBook(page.menuBook.id)
        }
        ZorvelMenuItem {
            objectName: "book-edit"
            text: "编辑"
            onTriggered: page.openEdit(page.menuBook)
        }
        ZorvelMenuItem {
            objectName: "book-delete"
            text: "删除"
            onTriggered: page.askDelete(page.menuBook)
        }
    }

    AdaptiveSheetOrDialog {
        id: editor
        dialogObjectName: "book-editor-dialog"
        content: Component { BookEditorBody {} }
        onFinished: result => {
            if (!result) return
            if (page.editing < 0) vm.addBook(result.name, result.day)
            else vm.editBook(page.editing, result.name, result.day)
        }
    }

    ZorvelConfirm {
        id: confirm
        dialogObjectName: "book-delete-confirm"
        onAnswered: confirmed => {
            const id = page.pendingDelete
            page.pendingDelete = -1
            if (confirmed && id >= 0) vm.deleteBook(id)
        }
    }
}
