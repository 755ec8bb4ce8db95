import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The tags ("/tags"): the group cards with their sub-tags, then the
// standalone tags, hidden ones included; each with the count of the current
// book's records carrying it. The handle (a long press on narrow windows)
// reorders within one list; the menus hide, open the statistics, edit and
// delete; "新建标签" and a group's "添加子标签" open the tag form. A tap opens
// the tag's statistics, the chart button the rankings; shown as a modal
// these open as modals above it. Every write goes through the view model;
// refusals show as a brief message.
FocusScope {
    id: page
    objectName: "tags_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    property var menuRow: null
    // The form's use: the edited tag ("" for a new one) and the parent of
    // a new sub-tag ("" for a top-level one).
    property string editId: ""
    property string addParent: ""
    property string pendingDelete: ""
    // The view model as the group cards see it (their own `vm` property
    // would shadow the id).
    readonly property TagsNotifier notifier: vm

    TagsNotifier { // qmllint disable property
        id: vm
        onMessage: text => ShellMessages.showShort(text)
    }

    function openStatsAt(location) {
        if (page.isModal) Router.openDialog(location)
        else Router.push(location)
    }
    function openTagStats(tagId) { page.openStatsAt("/stats/tag/" + encodeURIComponent(tagId)) }
    function openRankings() { page.openStatsAt("/stats/tags") }
    function openAdd(parentId) {
        page.editId = ""
        page.addParent = parentId
        editor.open({ configuredTitle: "", parentTagId: parentId, groupOption: parentId === "",
                      initialName: "", initialColor: "", nameKey: "tag-name", submitKey: "tag-save",
                      submitLabel: "创建" })
    }
    function openEdit(row) {
        page.editId = row.id
        page.addParent = ""
        editor.open({ configuredTitle: vm.editTitle(row.id), parentTagId: "", groupOption: false,
                      initialName: row.name, initialColor: row.colorText, nameKey: "edit-tag-name",
                      submitKey: "edit-tag-save", submitLabel: "保存" })
    }
    function askDelete(row) {
        const prompt = vm.deletePrompt(row.id)
        page.pendingDelete = row.id
        confirm.ask(prompt.title, prompt.question, "删除")
    }
    function openMenu(row, anchor) {
        page.menuRow = row
        tagMenu.popup(anchor, 0, anchor.height)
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
                title: "标签管理"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelIconButton {
                        objectName: "tags-stats-btn"
                        iconName: "bar_chart_rounded"
                        tip: "标签统计排行"
                        onClicked: page.openRankings()
                    },
                    ZorvelSoftButton {
                        objectName: "add-tag"
                        visible: Adaptive.isDesktop
                        compact: true
                        iconName: "add"
                        text: "新建标签"
                        onClicked: page.openAdd("")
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
                    objectName: "tags-empty"
                    anchors.centerIn: parent
                    visible: vm.empty
                    iconName: "label_outlined"
                    title: "还没有标签"
                    description: "创建标签或标签组，按项目、出行或成员灵活归集账单"
                }

                Flickable {
                    id: flick
                    anchors.fill: parent
                    visible: !vm.loading && vm.errorMessage === "" && !vm.empty
                    contentHeight: Math.max(height + 1, sections.implicitHeight + 12 + (Adaptive.isDesktop ? 16 : 96))
                    interactive: !groupList.dragging && !soloList.dragging
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    Column {
                        id: sections
                        y: 12
                        x: (flick.width - width) / 2
                        width: Math.min(flick.width - 24, Adaptive.isDesktop ? 820 : 100000)
                        spacing: 8

                        ZorvelReorderableList {
                            id: groupList
                            objectName: "tags-groups-reorder-sliver"
                            visible: vm.groups.length > 0
                            width: parent.width
                            spacing: 8
                            model: vm.groups
                            onMoved: (from, to) => vm.moveGroup(from, to)
                            delegate: TagGroupCard {
                                required property var modelData
                                required property int index
                                width: groupList.width // qmllint disable unqualified
                                block: modelData
                                rowIndex: index
                                reorderList: groupList // qmllint disable unqualified
                                vm: page.notifier // qmllint disable unqualified
                                onOpenStats: tagId => page.openTagStats(tagId) // qmllint disable unqualified
                                onAddChild: groupId => page.openAdd(groupId) // qmllint disable unqualified
                                onMenuRequested: (row, anchor) => page.openMenu(row, anchor) // qmllint disable unqualified
                            }
                        }

                        Rectangle {
                            objectName: "tags-standalone-card"
                            visible: vm.standalone.length > 0
                            width: parent.width
                            height: soloColumn.implicitHeight + 8
                            color: Theme.cardColor
                            radius: 16

                            Column {
                                id: soloColumn
                                y: 4
                                width: parent.width
                                Label {
                                    objectName: "tags-standalone-heading"
                                    visible: vm.groups.length > 0
                                    x: 16
                                    topPadding: 8
                                    bottomPadding: 12
                                    text: "独立标签"
                                    font.pixelSize: 12
                                    font.weight: Font.Medium
                                    color: Theme.onSurfaceVariant
                                }
                                ZorvelReorderableList {
                                    id: soloList
                                    objectName: "tags-standalone-reorder-sliver"
                                    width: parent.width
                                    model: vm.standalone
                                    onMoved: (from, to) => vm.moveStandalone(from, to)
                                    delegate: TagRowItem {
                                        required property var modelData
                                        required property int index
                                        objectName: "tag-solo-item-" + modelData.id
                                        width: soloList.width // qmllint disable unqualified
                                        row: modelData
                                        rowIndex: index
                                        reorderList: soloList // qmllint disable unqualified
                                        onTapped: page.openTagStats(modelData.id) // qmllint disable unqualified
                                        onMenuRequested: anchor => page.openMenu(modelData, anchor) // qmllint disable unqualified
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ZorvelFilledButton {
        objectName: "add-tag"
        visible: !Adaptive.isDesktop
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "新建标签"
        onClicked: page.openAdd("")
    }

    ZorvelMenu {
        id: tagMenu
        ZorvelMenuItem {
            objectName: page.menuRow ? "hide-tag-" + page.menuRow.id : ""
            text: page.menuRow && page.menuRow.hidden ? "取消隐藏" : "隐藏"
            onTriggered: vm.toggleHide(page.menuRow.id)
        }
        ZorvelMenuItem {
            objectName: "tag-stats"
            text: "查看账单与统计"
            onTriggered: page.openTagStats(page.menuRow.id)
        }
        ZorvelMenuItem {
            objectName: "tag-edit"
            text: "编辑"
            onTriggered: page.openEdit(page.menuRow)
        }
        ZorvelMenuItem {
            objectName: "tag-delete"
            text: "删除"
            onTriggered: page.askDelete(page.menuRow)
        }
    }

    AdaptiveSheetOrDialog {
        id: editor
        dialogObjectName: "tag-form-dialog"
        content: Component { TagFormBody {} }
        onFinished: result => {
            if (!result) return
            if (page.editId === "") vm.addTag(page.addParent, result)
            else vm.editTag(page.editId, result)
        }
    }

    ZorvelConfirm {
        id: confirm
        dialogObjectName: "tag-delete-confirm"
        onAnswered: confirmed => {
            const id = page.pendingDelete
            page.pendingDelete = ""
            if (confirmed && id !== "") vm.deleteTag(id)
        }
    }
}
