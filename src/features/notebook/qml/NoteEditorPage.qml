import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A new note ("/notes/new") or one to edit ("/notes/:id/edit"): title and
// body, saved with "保存便签"; an edited note can also go to the trash. The
// page cannot be left while a write runs.
FocusScope {
    id: page
    objectName: "note_editor_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property int noteId: {
        const n = route && route.args && route.args.id !== undefined ? parseInt(route.args.id, 10) : NaN
        return isNaN(n) ? -1 : n
    }

    NoteEditorNotifier { // qmllint disable property
        id: vm
        noteId: page.noteId
        onClosed: page.closePage()
    }

    // The route refuses to close the page while a write runs.
    readonly property bool canPop: !vm.saving
    function closePage() {
        if (route && route.isRouteLayer === true) { route.maybeClose(undefined); return }
        Router.pop(undefined)
    }
    function leave() { if (!vm.saving) page.closePage() }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal && !vm.saving
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            ZorvelAppBar {
                Layout.fillWidth: true
                title: vm.editing ? "编辑便签" : "新建便签"
                isModal: page.isModal
                showBack: !page.isModal && !vm.saving
                onBackRequested: page.leave()
                onCloseRequested: page.leave()
                actions: [
                    ZorvelIconButton {
                        objectName: "editor_trash_note"
                        visible: vm.editing
                        enabled: !vm.saving && !vm.loading
                        iconName: "delete_outlined"
                        tip: "移入回收站"
                        onClicked: vm.moveToTrash()
                    }
                ]
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                Flickable {
                    id: flick
                    anchors.fill: parent
                    visible: !vm.loading
                    contentHeight: form.implicitHeight + 32
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    ColumnLayout {
                        id: form
                        x: (flick.width - width) / 2
                        y: 12
                        width: Math.min(flick.width - 24, 640)
                        spacing: 12

                        Rectangle {
                            visible: vm.error !== ""
                            Layout.fillWidth: true
                            implicitHeight: errorText.implicitHeight + 20
                            radius: 12
                            color: Theme.errorContainer
                            Label {
                                id: errorText
                                objectName: "note_editor_error"
                                anchors.fill: parent
                                anchors.margins: 10
                                textFormat: Text.PlainText
                                text: vm.error
                                wrapMode: Text.Wrap
                                color: Theme.onErrorContainer
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            Label { text: "标题（可选）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                objectName: "note_title_input"
                                Layout.fillWidth: true
                                enabled: !vm.saving
                                text: vm.title
                                maximumLength: vm.titleLimit
                                placeholderText: "输入便签标题…"
                                onTextEdited: vm.title = text
                            }
                            Label {
                                Layout.alignment: Qt.AlignRight
                                textFormat: Text.PlainText
                                text: vm.title.length + " / " + vm.titleLimit
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                            Label { text: "便签正文"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            TextArea {
                                id: bodyField
                                objectName: "note_content_input"
                                Layout.fillWidth: true
                                // At least eight lines shown.
                                implicitHeight: Math.max(8 * 22, contentHeight) + topPadding + bottomPadding
                                enabled: !vm.saving
                                text: vm.body
                                wrapMode: TextEdit.Wrap
                                font.pixelSize: 15
                                placeholderText: "写下备忘、清单或灵感…"
                                color: Theme.onSurface
                                placeholderTextColor: Theme.onSurfaceVariant
                                selectionColor: Theme.alpha(Theme.primary, 0.3)
                                leftPadding: 14
                                rightPadding: 14
                                topPadding: 10
                                bottomPadding: 10
                                onTextChanged: if (activeFocus) vm.body = text
                                background: Rectangle {
                                    radius: 12
                                    color: Theme.nestedSurfaceColor
                                    border.width: bodyField.activeFocus ? 1.2 : 0
                                    border.color: Theme.alpha(Theme.primary, 0.65)
                                }
                            }
                            Label {
                                visible: vm.timesText !== ""
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: vm.timesText
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
            Rectangle {
                visible: !vm.loading
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.outlineVariant
                opacity: 0.6
            }
            ZorvelFilledButton {
                objectName: "save_note_button"
                visible: !vm.loading
                Layout.fillWidth: true
                Layout.margins: 12
                text: vm.saving ? "保存中…" : "保存便签"
                enabled: !vm.saving
                onClicked: vm.save()
            }
        }
    }
}
