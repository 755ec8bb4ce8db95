import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The frequent remarks tab: the feature switch, the category filter and
// the search, and the remarks with their category and use count; a tap or
// the edit button opens the remark dialog, delete asks first.
Item {
    id: view
    objectName: "remarks_body_view"
    // The page's category argument (-999: none).
    property int initialFilter: -999
    property int pendingDelete: -1

    RemarksNotifier { // qmllint disable property
        id: vm
        initialFilter: view.initialFilter
        onMessage: text => { ShellMessages.clearAll(); ShellMessages.showShort(text) }
    }

    // "新增备注": a new remark under the filter's category.
    function openCreateDialog() { openEditor(null) }
    function openEditor(remark) {
        editor.open({ remark: remark, categories: vm.dialogCategories, defaultCategoryId: vm.defaultCategoryId })
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10

        Rectangle {
            objectName: "remarks-feature-toggle"
            Layout.fillWidth: true
            Layout.maximumWidth: Adaptive.isDesktop ? 800 : 720
            Layout.alignment: Qt.AlignHCenter
            radius: 16
            color: vm.featureEnabled ? Theme.primaryContainer : Theme.cardColor
            implicitHeight: featureRow.implicitHeight + 8
            RowLayout {
                id: featureRow
                anchors.fill: parent
                anchors.leftMargin: 14
                spacing: 0
                ZorvelIcon {
                    name: "chat_bubble_rounded"
                    color: vm.featureEnabled ? Theme.primary : Theme.onSurfaceVariant
                    width: 22
                    height: 22
                }
                ZorvelSwitchRow {
                    Layout.fillWidth: true
                    title: "记一笔备注联想与词频统计"
                    switchObjectName: "remarks_feature_switch"
                    enabled: !vm.busy
                    isOn: vm.featureEnabled
                    onSwitched: v => vm.toggleFeature(v)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: Adaptive.isDesktop ? 800 : 720
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            ZorvelSelectField {
                objectName: "remarks_category_filter"
                Layout.preferredWidth: Math.min(220, view.width * 0.4)
                label: "筛选分类"
                sheetTitle: "筛选分类"
                value: vm.shownFilter
                options: vm.filterOptions
                onChanged: v => { if (v !== null && v !== undefined) vm.chooseFilter(v) }
            }
            ZorvelTextField {
                id: searchField
                objectName: "remarks_search_input"
                Layout.fillWidth: true
                placeholderText: "搜索备注"
                leftPadding: 36
                rightPadding: vm.query !== "" ? 36 : 12
                onTextChanged: vm.query = text
                ZorvelIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    color: Theme.onSurfaceVariant
                    width: 18
                    height: 18
                }
                ZorvelIconButton {
                    objectName: "remarks_search_clear"
                    visible: vm.query !== ""
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "close_rounded"
                    tip: "清除"
                    onClicked: searchField.text = ""
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: Adaptive.isDesktop ? 800 : 720
            Layout.alignment: Qt.AlignHCenter

            ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
            ZorvelErrorView {
                anchors.fill: parent
                visible: !vm.loading && vm.errorMessage !== ""
                error: vm.errorMessage
                onRetry: vm.retry()
            }
            ZorvelEmptyState {
                objectName: "remarks_empty_state"
                anchors.centerIn: parent
                visible: !vm.loading && vm.errorMessage === "" && vm.remarks.length === 0
                iconName: vm.query !== "" ? "search_off" : "chat_bubble_rounded"
                title: vm.query !== "" ? "未找到匹配的常用备注" : "暂无常用备注"
                description: vm.query !== "" ? "" : "添加常用备注后，记账时可直接点选联想，减少重复输入"
            }
            ListView {
                id: remarkList
                anchors.fill: parent
                visible: !vm.loading && vm.errorMessage === "" && vm.remarks.length > 0
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                model: vm.remarks
                footer: Item { width: 1; height: Adaptive.isDesktop ? 16 : 88 }
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    objectName: "remark_item_" + modelData.id
                    width: remarkList.width // qmllint disable unqualified
                    padding: 12
                    leftPadding: 16
                    background: Rectangle { radius: 14; color: row.hovered ? Theme.alpha(Theme.onSurface, 0.04) : Theme.cardColor }
                    onClicked: view.openEditor(modelData) // qmllint disable unqualified
                    contentItem: RowLayout { // qmllint disable deferred-property-id
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: row.modelData.content
                                elide: Text.ElideRight
                                font.pixelSize: 15
                                color: Theme.onSurface
                            }
                            Label {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: row.modelData.subtitle
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                color: Theme.onSurfaceVariant
                            }
                        }
                        ZorvelIconButton {
                            objectName: "edit_remark_" + row.modelData.id
                            iconName: "edit_outlined"
                            tip: "编辑"
                            onClicked: view.openEditor(row.modelData) // qmllint disable unqualified
                        }
                        ZorvelIconButton {
                            objectName: "delete_remark_" + row.modelData.id
                            iconName: "delete_outlined"
                            tip: "删除"
                            onClicked: { // qmllint disable unqualified
                                view.pendingDelete = row.modelData.id // qmllint disable unqualified
                                confirm.ask("确认删除常用备注？", vm.deleteQuestion(row.modelData.id), "删除") // qmllint disable unqualified
                            }
                        }
                    }
                }
            }
        }
    }

    AdaptiveSheetOrDialog {
        id: editor
        maxDialogWidth: 460
        dialogObjectName: "remark_edit_dialog"
        content: Component { RemarkEditDialog {} }
        onFinished: result => {
            if (result && result.saved) {
                vm.dialogSaved()
                ShellMessages.clearAll()
                ShellMessages.showShort(result.created ? "已添加常用备注" : "已更新常用备注")
            }
        }
    }

    ZorvelConfirm {
        id: confirm
        dialogObjectName: "remark-delete-confirm"
        onAnswered: confirmed => {
            const id = view.pendingDelete
            view.pendingDelete = -1
            if (confirmed && id >= 0) vm.deleteRemark(id)
        }
    }
}
