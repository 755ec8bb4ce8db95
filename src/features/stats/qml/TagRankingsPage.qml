import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "标签统计" ("/stats/tags", or a centred modal from the tag management):
// the deduplicated total of one period's tagged bills for expense or
// income, the ranking of the tags (optionally by tag group) and, on wide
// windows, the tag donut. The period is shared with the tag detail.
FocusScope {
    id: page
    objectName: "tag-rankings-page"
    property var route
    readonly property bool isModal: !!route && route.centeredModal
    readonly property bool split: Adaptive.isExpandedWorkspace && width >= 820
    readonly property color accent: rankingsVm.bucket === StatBuckets.income ? Theme.primary : Theme.error

    TagRankingsNotifier { id: rankingsVm } // qmllint disable property

    // Opened with an old offset: back to the current period of the mode.
    Component.onCompleted: Qt.callLater(() => rankingsVm.resetOffsetOnOpen()) // qmllint disable type

    Rectangle { anchors.fill: parent; color: Theme.surface }

    function openTags() {
        if (page.isModal && page.route)
            page.route.maybeClose()
        else
            Router.push("/tags")
    }
    function openTag(tagId) {
        if (page.route && page.route.openedAsDialog === true)
            Router.openDialog("/stats/tag/" + encodeURIComponent(tagId))
        else
            Router.push("/stats/tag/" + tagId)
    }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal
        route: page.route
        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ZorvelAppBar {
                Layout.fillWidth: true
                title: "标签统计"
                isModal: page.isModal
                showBack: !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: page.route.maybeClose()
                actions: [
                    ZorvelIconButton {
                        objectName: "tag-rankings-open-tags-btn"
                        iconName: "local_offer_rounded"
                        tip: "标签管理"
                        onClicked: page.openTags()
                    }
                ]
            }

            RowLayout {
                visible: page.split
                Layout.fillWidth: true
                Layout.maximumWidth: 1360
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 8
                spacing: 16
                Loader { active: page.split; Layout.preferredWidth: 210; sourceComponent: bucketSwitch }
                Loader {
                    active: page.split
                    Layout.fillWidth: true
                    sourceComponent: Component { TagPeriodSelectorBar { vm: rankingsVm; compactDesktop: true; onPickPeriod: pickers.choose() } } // qmllint disable unqualified
                }
            }

            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: page.split ? splitBody : columnBody
            }
        }
    }

    Component {
        id: bucketSwitch
        ZorvelSegmentedButton {
            objectName: "tag-rankings-bucket-switch"
            keyPrefix: "tag-rankings-bucket-"
            segments: [{ value: "expense", label: "支出", icon: "arrow_upward_rounded" },
                       { value: "income", label: "收入", icon: "arrow_downward_rounded" }]
            value: rankingsVm.bucket === StatBuckets.income ? "income" : "expense" // qmllint disable unqualified
            onActivated: (v) => rankingsVm.bucket = (v === "income" ? StatBuckets.income : StatBuckets.expense)
        }
    }

    Component {
        id: stateView
        Item {
            implicitHeight: 200
            ZorvelLoading { anchors.centerIn: parent; visible: rankingsVm.loading } // qmllint disable unqualified
            ZorvelErrorView { anchors.fill: parent; visible: rankingsVm.error !== ""; error: rankingsVm.error } // qmllint disable unqualified
        }
    }

    Component {
        id: summaryCard
        Rectangle {
            radius: 16
            color: Theme.tonalCardColor
            implicitHeight: 92
            RowLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label { text: rankingsVm.view.totalLabel || ""; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText } // qmllint disable unqualified
                    Label {
                        objectName: "tag-rankings-total-amount"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: rankingsVm.view.totalText || "" // qmllint disable unqualified
                        font.pixelSize: 26
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 14
                        color: page.accent // qmllint disable unqualified
                    }
                }
                ColumnLayout {
                    spacing: 4
                    Label {
                        objectName: "tag-rankings-total-count"
                        Layout.alignment: Qt.AlignRight
                        textFormat: Text.PlainText
                        text: rankingsVm.view.countText || "" // qmllint disable unqualified
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                    Label {
                        Layout.alignment: Qt.AlignRight
                        textFormat: Text.PlainText
                        text: rankingsVm.view.activeText || "" // qmllint disable unqualified
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }

    Component {
        id: rollupHeader
        RowLayout {
            spacing: 12
            Label {
                objectName: "tag-rankings-list-title"
                Layout.fillWidth: true
                text: "标签排行榜"
                font.pixelSize: 15
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            ZorvelSegmentedButton {
                objectName: "tag-rankings-rollup-switch"
                visible: !!rankingsVm.view.hasGroups // qmllint disable unqualified
                keyPrefix: "tag-rankings-rollup-"
                segments: [{ value: false, label: "按标签" }, { value: true, label: "按标签组" }]
                value: rankingsVm.rollup // qmllint disable unqualified
                onActivated: (v) => rankingsVm.rollup = v
            }
        }
    }

    Component {
        id: rankingsCard
        Rectangle {
            radius: 16
            color: Theme.tonalCardColor
            implicitHeight: (rows.count > 0 ? list.implicitHeight : empty.implicitHeight) + 16
            readonly property StatsRowsModel rows: rankingsVm.rows // qmllint disable unqualified
            ColumnLayout {
                id: list
                visible: parent.rows.count > 0
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                spacing: 2
                Repeater {
                    model: list.parent.rows // qmllint disable type
                    TagRankingRow {
                        required property var row
                        Layout.fillWidth: true
                        item: row
                        fallbackColor: page.accent // qmllint disable unqualified
                        onClicked: page.openTag(row.tagId) // qmllint disable unqualified
                    }
                }
            }
            ZorvelEmptyState {
                id: empty
                visible: parent.rows.count === 0
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                iconName: "label_outlined"
                title: rankingsVm.view.emptyText || "" // qmllint disable unqualified
                action: ZorvelSoftButton {
                    objectName: "tag-rankings-manage-tags-btn"
                    iconName: "local_offer_rounded"
                    text: "去管理标签"
                    onClicked: page.openTags() // qmllint disable unqualified
                }
            }
        }
    }

    Component {
        id: columnBody
        Flickable {
            id: flick
            objectName: "tag-rankings-list"
            clip: true
            contentHeight: col.implicitHeight + 32
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: col
                width: Math.min(flick.width - 32, Adaptive.isDesktop ? 760 : 100000)
                x: (flick.width - width) / 2
                y: 8
                spacing: 12
                TagPeriodSelectorBar { Layout.fillWidth: true; vm: rankingsVm; onPickPeriod: pickers.choose() } // qmllint disable unqualified
                Loader { Layout.fillWidth: true; sourceComponent: bucketSwitch } // qmllint disable unqualified
                Loader { Layout.fillWidth: true; active: rankingsVm.loading || rankingsVm.error !== ""; visible: active; sourceComponent: stateView } // qmllint disable unqualified
                Loader { Layout.fillWidth: true; active: !!rankingsVm.view.totalText; visible: active; sourceComponent: summaryCard } // qmllint disable unqualified
                Loader { Layout.fillWidth: true; active: !!rankingsVm.view.hasGroups; visible: active; sourceComponent: rollupHeader } // qmllint disable unqualified
                Loader { Layout.fillWidth: true; active: !!rankingsVm.view.totalText; visible: active; sourceComponent: rankingsCard } // qmllint disable unqualified
            }
        }
    }

    Component {
        id: splitBody
        Item {
            Loader {
                anchors.fill: parent
                active: rankingsVm.loading || rankingsVm.error !== "" // qmllint disable unqualified
                sourceComponent: stateView // qmllint disable unqualified
            }
            RowLayout {
                objectName: "tag-rankings-desktop-split"
                visible: !!rankingsVm.view.totalText // qmllint disable unqualified
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 32, 1360)
                height: parent.height
                spacing: 0
                Flickable {
                    id: left
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    Layout.preferredWidth: 44
                    clip: true
                    contentHeight: leftCol.implicitHeight + 24
                    ScrollBar.vertical: ScrollBar {}
                    ColumnLayout {
                        id: leftCol
                        width: left.width - 16
                        spacing: 12
                        Loader { Layout.fillWidth: true; sourceComponent: summaryCard } // qmllint disable unqualified
                        TagProportionCard { Layout.fillWidth: true; donut: rankingsVm.view.donut } // qmllint disable unqualified
                    }
                }
                Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.outlineVariant }
                Flickable {
                    id: right
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    Layout.preferredWidth: 56
                    clip: true
                    contentHeight: rightCol.implicitHeight + 24
                    ScrollBar.vertical: ScrollBar {}
                    ColumnLayout {
                        id: rightCol
                        x: 16
                        width: right.width - 16
                        spacing: 12
                        Loader { Layout.fillWidth: true; sourceComponent: rollupHeader } // qmllint disable unqualified
                        Loader { Layout.fillWidth: true; sourceComponent: rankingsCard } // qmllint disable unqualified
                    }
                }
            }
        }
    }

    TagPeriodPickers { id: pickers; vm: rankingsVm }
}
