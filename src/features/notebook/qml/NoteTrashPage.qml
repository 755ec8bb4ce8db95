pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "便签回收站" ("/notes/trash"): the trashed notes, each restored or deleted
// for good, and the whole trash emptied; deleting asks first.
FocusScope {
    id: page
    objectName: "note_trash_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    // The question being asked: "empty", or the id of the note to delete.
    property var pending: null

    NoteTrashNotifier { // qmllint disable property
        id: vm
        onMessage: text => ShellMessages.showShort(text)
    }

    function askDelete(noteId) {
        page.pending = noteId
        confirm.ask("确认彻底删除？", vm.deletePrompt(noteId), "彻底删除")
    }
    function askEmpty() {
        page.pending = "empty"
        confirm.ask("确认清空回收站？", vm.emptyPrompt(), "清空")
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
                title: "便签回收站"
                isModal: page.isModal
                showBack: !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelSoftButton {
                        objectName: "empty_note_trash_button"
                        compact: true
                        iconName: "delete_forever"
                        text: "清空回收站"
                        enabled: vm.canEmpty
                        onClicked: page.askEmpty()
                    }
                ]
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                ZorvelErrorView {
                    anchors.centerIn: parent
                    visible: !vm.loading && vm.error !== ""
                    error: vm.error
                }
                ZorvelEmptyState {
                    objectName: "note_trash_empty_state"
                    visible: !vm.loading && vm.error === "" && vm.notes.count === 0
                    anchors.top: parent.top
                    anchors.topMargin: 32
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 24, 520)
                    iconName: "delete_outlined"
                    title: "回收站为空"
                    description: "移入回收站的便签会暂存于此，可随时恢复或彻底清理"
                }
                ListView {
                    id: list
                    anchors.fill: parent
                    anchors.topMargin: 8
                    visible: !vm.loading && vm.error === ""
                    clip: true
                    spacing: 10
                    model: vm.notes
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    bottomMargin: 16
                    delegate: Item {
                        id: row
                        required property int noteId
                        required property string displayTitle
                        required property string snippet
                        required property string timeText
                        width: list.width
                        height: trashCard.implicitHeight
                        TrashedNoteCard {
                            id: trashCard
                            x: (row.width - width) / 2
                            width: Math.min(row.width - 24, Adaptive.isDesktop ? 760 : 720)
                            noteId: row.noteId
                            displayTitle: row.displayTitle
                            snippet: row.snippet
                            timeText: row.timeText
                            onRestoreRequested: vm.restore(row.noteId)
                            onDeleteRequested: page.askDelete(row.noteId)
                        }
                    }
                }
            }
        }
    }

    ZorvelConfirm {
        id: confirm
        onAnswered: confirmed => {
            const target = page.pending
            page.pending = null
            if (!confirmed || target === null) return
            if (target === "empty") vm.emptyTrash()
            else vm.deletePermanently(target)
        }
    }
}
