import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The record search ("/search"): a keyword over the remarks, a filter panel
// (type, dates, account, category, tags, amount bounds), the totals of every
// match and the matches by day, 50 more at a time.
FocusScope {
    id: page
    objectName: "search-page"
    property var route

    SearchNotifier { id: vm } // qmllint disable property

    Component.onCompleted: if (Adaptive.isDesktop) keywordField.forceActiveFocus()

    Keys.onEscapePressed: (event) => {
        if (page.route && page.route.isTop === false) { event.accepted = false; return }
        if (keywordField.text !== "") { keywordField.text = ""; event.accepted = true; return }
        if (Router.canPop()) { Router.pop(); event.accepted = true; return }
        event.accepted = false
    }

    property bool panelOpen: false

    Rectangle { anchors.fill: parent; color: Theme.surface }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            Layout.leftMargin: 8
            Layout.rightMargin: 12
            spacing: 6
            ZorvelIconButton {
                objectName: "page-back-button"
                iconName: "chevron_left_rounded"
                tip: "返回"
                visible: Router.canPop()
                onClicked: Router.pop()
            }
            ZorvelSearchInput {
                id: keywordField
                objectName: "search-keyword-field"
                Layout.fillWidth: true
                placeholderText: "搜索备注关键词…"
                onTextChanged: vm.keyword = text
            }
            ZorvelIconButton {
                objectName: "search-batch-action"
                iconName: "checklist_rounded"
                tip: "批量操作"
                onClicked: Router.push("/records/batch?bookId=" + vm.bookId)
            }
            ZorvelIconButton {
                objectName: "search-filter-toggle"
                iconName: page.panelOpen ? "filter_list_off_rounded" : "filter_list_rounded"
                tip: page.panelOpen ? "收起筛选" : "展开筛选"
                highlighted: page.panelOpen
                onClicked: page.panelOpen = !page.panelOpen
                Rectangle {
                    objectName: "search-filter-dot"
                    visible: vm.hasActiveFilters
                    width: 8; height: 8; radius: 4
                    color: Theme.error
                    x: parent.width - 11; y: 5
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: Adaptive.isDesktop ? 920 : 100000
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 10

            Rectangle {
                objectName: "search-filter-panel"
                visible: page.panelOpen
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(panelColumn.implicitHeight + 24, Adaptive.isDesktop ? 360 : 300)
                radius: 16
                color: Theme.cardColor
                Flickable {
                    anchors.fill: parent
                    anchors.margins: 12
                    clip: true
                    contentHeight: panelColumn.implicitHeight
                    ColumnLayout {
                        id: panelColumn
                        width: parent.width
                        spacing: 10
                        TabBar {
                            objectName: "search-type-segmented"
                            Layout.fillWidth: true
                            currentIndex: vm.recordType === undefined || vm.recordType === null ? 0 : vm.recordType + 1
                            Repeater {
                                model: ["全部", "支出", "收入", "转账"]
                                TabButton {
                                    required property string modelData
                                    required property int index
                                    text: modelData
                                    onClicked: vm.recordType = index === 0 ? null : index - 1 // qmllint disable unqualified
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Label { text: "时间："; color: Theme.onSurfaceVariant }
                            ZorvelSoftButton {
                                objectName: "search-date-range"
                                compact: true
                                text: vm.startDate === undefined && vm.endDate === undefined ? "选择日期范围"
                                      : (vm.startDate ? Kit.formatDate(vm.startDate) : "不限") + " ~ " + (vm.endDate ? Kit.formatDate(vm.endDate) : "不限")
                            }
                            ZorvelIconButton {
                                visible: vm.startDate !== undefined || vm.endDate !== undefined
                                size: 28; glyphSize: 16
                                iconName: "close_rounded"
                                tip: "清除日期"
                                onClicked: { vm.startDate = null; vm.endDate = null }
                            }
                            Item { Layout.fillWidth: true }
                        }
                        // Two equal halves. A field shell's implicit width
                        // follows the width it is given, so the row does not
                        // size the fields by it (that laid the row out again
                        // and again).
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            ZorvelSelectField {
                                objectName: "search-account-field"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                label: "账户"
                                options: vm.accountOptions
                                value: vm.accountId
                                onChanged: (v) => vm.accountId = v
                            }
                            ZorvelSelectField {
                                objectName: "search-category-field"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                label: "分类"
                                options: vm.categoryOptions
                                value: vm.categoryId
                                onChanged: (v) => vm.categoryId = v
                            }
                        }
                        ZorvelMultiSelectField {
                            objectName: "search-tags-field"
                            Layout.fillWidth: true
                            visible: vm.tagOptions.length > 0
                            label: "标签"
                            placeholder: "所有标签"
                            options: vm.tagOptions
                            values: vm.tagIds
                            onChanged: (v) => vm.tagIds = v
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Label { text: "金额："; color: Theme.onSurfaceVariant }
                            ZorvelTextField {
                                id: minField
                                objectName: "search-min-amount"
                                Layout.fillWidth: true
                                placeholderText: "¥ 最低金额"
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                text: vm.minimumText
                                onTextEdited: vm.minimumText = text
                            }
                            Label { text: "~"; color: Theme.onSurfaceVariant }
                            ZorvelTextField {
                                objectName: "search-max-amount"
                                Layout.fillWidth: true
                                placeholderText: "¥ 最高金额"
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                text: vm.maximumText
                                onTextEdited: vm.maximumText = text
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Item { Layout.fillWidth: true }
                            ZorvelSoftButton {
                                objectName: "search-reset-filters"
                                compact: true
                                text: "重置筛选"
                                onClicked: { keywordField.text = ""; vm.resetFilters() }
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "search-summary-bar"
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                radius: 16
                color: Theme.cardColor
                // Each figure shrinks to fit its third, then elides.
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 12
                    // The columns are made once; their texts follow the figures by name.
                    Repeater {
                        model: [
                            { label: "支出", key: "search-sum-expense", figure: "expenseText", color: Theme.dark ? "#E57373" : "#D32F2F" },
                            { label: "收入", key: "search-sum-income", figure: "incomeText", color: Theme.dark ? "#81C784" : "#388E3C" },
                            { label: "结余", key: "search-sum-balance", figure: "balanceText", color: Theme.onSurface }
                        ]
                        ColumnLayout {
                            id: entryColumn
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            spacing: 2
                            Label { text: entryColumn.modelData.label; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                            Label {
                                objectName: entryColumn.modelData.key
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: "¥" + vm[modelData.figure] // qmllint disable unqualified
                                font.pixelSize: 14
                                font.weight: Font.Bold
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 9
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: entryColumn.modelData.color
                            }
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                ZorvelErrorView { anchors.fill: parent; visible: vm.errorMessage !== ""; error: vm.errorMessage }
                Label {
                    objectName: "search-empty"
                    anchors.centerIn: parent
                    visible: !vm.loading && vm.errorMessage === "" && vm.recordCount === 0
                    text: "未找到符合条件的账单"
                    color: Theme.onSurfaceVariant
                }
                ListView {
                    id: results
                    objectName: "search-results"
                    anchors.fill: parent
                    visible: !vm.loading && vm.errorMessage === "" && vm.recordCount > 0
                    clip: true
                    model: vm.days // qmllint disable type
                    ScrollBar.vertical: ScrollBar {}
                    // One delegate per entry in sight: a day's header or one
                    // of its records, each a slice of the day's card.
                    delegate: Item {
                        id: entry
                        required property int index
                        required property bool isHeader
                        required property var day
                        required property var expenseMinor
                        required property var incomeMinor
                        required property var record
                        required property bool lastOfDay
                        readonly property real gap: isHeader && index > 0 ? 12 : 0
                        width: results.width // qmllint disable unqualified
                        height: gap + (slot.item ? slot.item.height : 0) // qmllint disable type
                        Loader {
                            id: slot
                            y: entry.gap
                            width: entry.width
                            sourceComponent: entry.isHeader ? dayHeader : recordRow
                        }
                        Component {
                            id: dayHeader
                            ZorvelDayCardSlice {
                                objectName: "daily-card-" + head.dateText
                                roundTop: true
                                height: head.height
                                ZorvelDailyCardHeader {
                                    id: head
                                    x: 16
                                    width: parent.width - 32
                                    day: entry.day // qmllint disable unqualified
                                    expenseMinor: entry.expenseMinor // qmllint disable unqualified
                                    incomeMinor: entry.incomeMinor // qmllint disable unqualified
                                }
                            }
                        }
                        Component {
                            id: recordRow
                            ZorvelDayCardSlice {
                                roundBottom: entry.lastOfDay // qmllint disable unqualified
                                height: rowItem.implicitHeight + (roundBottom ? 6 : 0)
                                HomeRecordRow {
                                    id: rowItem
                                    objectName: "search-record-" + record.recordId
                                    width: parent.width
                                    height: implicitHeight
                                    record: entry.record // qmllint disable unqualified
                                    onOpenRequested: Router.push("/record/" + entry.record.recordId) // qmllint disable unqualified
                                }
                            }
                        }
                    }
                    footer: Item {
                        width: results.width // qmllint disable unqualified
                        height: loadMore.visible ? loadMore.height + 44 : 32
                        ZorvelSoftButton {
                            id: loadMore
                            objectName: "search-load-more"
                            visible: vm.showLoadMore // qmllint disable unqualified
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 12
                            text: "加载更多"
                            onClicked: vm.loadMore() // qmllint disable unqualified
                        }
                    }
                }
            }
        }
    }
}
