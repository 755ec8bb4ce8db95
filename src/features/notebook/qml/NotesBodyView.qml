pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The notes tab of the hub: the search field and the active notes. The hub
// calls openEditor(noteId) and openTrash(); both open a route (a dialog in
// the desktop layout, a pushed page otherwise).
Item {
    id: body
    objectName: "notes_body_view"

    function open(location) {
        if (Adaptive.isDesktop) Router.openDialog(location)
        else Router.push(location)
    }
    function openEditor(noteId) {
        open(noteId === undefined || noteId === null || noteId < 0 ? "/notes/new" : "/notes/" + noteId + "/edit")
    }
    function openTrash() { open("/notes/trash") }

    NotesBodyNotifier { // qmllint disable property
        id: vm
        onMessage: text => ShellMessages.showShort(text)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        ZorvelSearchInput {
            id: search
            objectName: "note_search_input"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            Layout.preferredWidth: Math.min(body.width - 24, Adaptive.isDesktop ? 800 : 720)
            placeholderText: "搜索便签标题或正文…"
            text: vm.searchText
            clearButtonShown: false
            rightPadding: vm.clearShown ? 12 + 28 : 12
            onTextEdited: vm.searchText = text
            ZorvelIconButton {
                objectName: "clear_note_search_button"
                visible: vm.clearShown
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                size: 28
                glyphSize: 18
                iconName: "clear"
                tip: "清除搜索"
                onClicked: vm.clearSearch()
            }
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
                objectName: vm.searching ? "notes_search_empty_state" : "notes_empty_state"
                visible: !vm.loading && vm.error === "" && vm.notes.count === 0
                anchors.top: parent.top
                anchors.topMargin: 24
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 24, 560)
                iconName: vm.searching ? "search_off" : "sticky_note_2_outlined"
                title: vm.searching ? "未找到匹配的便签" : "还没有便签"
                description: vm.searching ? "换个关键词试试，或清空搜索查看全部便签" : "随手记录账务备忘、购物清单或日常灵感"
            }

            ListView {
                id: list
                objectName: "notes_list"
                anchors.fill: parent
                visible: !vm.loading && vm.error === ""
                clip: true
                spacing: 10
                model: vm.notes
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                bottomMargin: Adaptive.isDesktop ? 16 : 88
                delegate: Item {
                    id: row
                    required property int noteId
                    required property string displayTitle
                    required property string snippet
                    required property string timeText
                    width: list.width
                    height: noteCard.implicitHeight
                    NoteCard {
                        id: noteCard
                        x: (row.width - width) / 2
                        width: Math.min(row.width - 24, Adaptive.isDesktop ? 800 : 720)
                        noteId: row.noteId
                        displayTitle: row.displayTitle
                        snippet: row.snippet
                        timeText: row.timeText
                        onTapped: body.openEditor(row.noteId)
                        onTrashRequested: vm.moveToTrash(row.noteId)
                    }
                }
            }
        }
    }
}
