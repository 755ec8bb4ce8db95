import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "多维筛选" of the category statistics: books, accounts and tags to count,
// and whether bills left out of the budget count. Every change applies at
// once; "重置" restores the default and keeps the sheet open. A list that
// fails to load shows its failure in place of its own field only.
Item {
    id: root
    property var vm
    readonly property var options: vm ? vm.filterOptions : ({})
    readonly property var current: vm ? vm.filter : ({})

    function open() { modal.open({}) }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 480
        dialogObjectName: "category-stats-filter-dialog"
        content: Component {
            ZorvelModalScaffold {
                id: filterBody
                objectName: "category-stats-filter-sheet"
                property var host
                title: "多维筛选"
                actions: [
                    ZorvelSoftButton {
                        objectName: "category-stats-filter-reset"
                        text: "重置"
                        onClicked: root.vm.resetFilter() // qmllint disable unqualified
                    },
                    ZorvelFilledButton {
                        objectName: "category-stats-filter-done"
                        text: "完成筛选"
                        onClicked: filterBody.host.close(undefined)
                    }
                ]

                ColumnLayout {
                    width: parent.width
                    spacing: 14
                    ZorvelSettingsCard {
                        Layout.fillWidth: true
                        ZorvelSwitchRow {
                            Layout.fillWidth: true
                            title: "包含不计入预算账单"
                            switchObjectName: "filter-include-exclude-budget-switch"
                            isOn: !!root.current.includeExcludeBudget // qmllint disable unqualified
                            onSwitched: (v) => root.vm.setIncludeExcludeBudget(v)
                        }
                    }
                    Repeater {
                        model: [{ key: "books", label: "账本选择", objectName: "category-stats-filter-books" },
                                { key: "assets", label: "账户选择", objectName: "category-stats-filter-assets" },
                                { key: "tags", label: "标签选择", objectName: "category-stats-filter-tags" }]
                        ColumnLayout {
                            id: fieldColumn
                            required property var modelData
                            readonly property var state: root.options[modelData.key] || ({ options: [], loading: true, error: "" }) // qmllint disable unqualified
                            Layout.fillWidth: true
                            spacing: 4
                            ZorvelMultiSelectField {
                                objectName: fieldColumn.modelData.objectName
                                Layout.fillWidth: true
                                visible: fieldColumn.state.error === ""
                                label: fieldColumn.modelData.label
                                placeholder: "全部"
                                options: fieldColumn.state.options
                                values: root.current[fieldColumn.modelData.key] || [] // qmllint disable unqualified
                                onChanged: (values) => {
                                    if (fieldColumn.modelData.key === "books") root.vm.setFilterBooks(values)
                                    else if (fieldColumn.modelData.key === "assets") root.vm.setFilterAssets(values)
                                    else root.vm.setFilterTags(values)
                                }
                            }
                            ProgressBar {
                                Layout.fillWidth: true
                                visible: fieldColumn.state.loading
                                indeterminate: true
                            }
                            Label {
                                objectName: fieldColumn.modelData.objectName + "-error"
                                visible: fieldColumn.state.error !== ""
                                textFormat: Text.PlainText
                                text: fieldColumn.state.error
                                color: Theme.error
                            }
                        }
                    }
                }
            }
        }
    }
}
