import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One tag's statistics ("/stats/tag/:id", or a centred modal): the group
// badge or parent chip, the shared period, the totals, the child tags of a
// group, the category composition and the bills by day. Two columns from
// 820 wide on an expanded workspace.
FocusScope {
    id: page
    objectName: "tag-detail-stats-page"
    property var route
    readonly property bool isModal: !!route && route.centeredModal
    readonly property string tagId: route && route.args ? String(route.args.id) : ""
    readonly property bool split: Adaptive.isExpandedWorkspace && width >= 820
    // The last loaded content: it stays while the page switches to the
    // spinner or the error view, so the outgoing content never reads an
    // empty value.
    property tagDetailView view
    readonly property bool loaded: !!detailVm.view.title // qmllint disable type
    readonly property color incomeGreen: Theme.dark ? "#81C784" : "#388E3C"

    TagDetailStatsNotifier { // qmllint disable property
        id: detailVm
        tagId: page.tagId
        onViewChanged: if (view.title) page.view = view
        Component.onCompleted: if (view.title) page.view = view // qmllint disable type
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    function openTag(id) {
        if (page.route && page.route.openedAsDialog === true)
            Router.openDialog("/stats/tag/" + encodeURIComponent(id))
        else
            Router.push("/stats/tag/" + id)
    }
    function openRecord(recordId) {
        if (page.route && page.route.openedAsDialog === true)
            Router.openDialog("/record/" + encodeURIComponent(recordId))
        else
            Router.push("/record/" + recordId)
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
                title: page.loaded ? page.view.title : "标签统计详情"
                titleDotColor: page.loaded ? TagColor.colorOr(page.view.color, Theme.primary) : "transparent"
                isModal: page.isModal
                showBack: !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: page.route.maybeClose()
            }
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: !page.loaded || !page.view.title ? stateView : page.split ? splitBody : columnBody
            }
        }
    }

    Component {
        id: stateView
        Item {
            ZorvelLoading { anchors.centerIn: parent; visible: detailVm.loading } // qmllint disable unqualified
            ZorvelErrorView { anchors.fill: parent; visible: detailVm.error !== ""; error: detailVm.error } // qmllint disable unqualified
        }
    }

    Component {
        id: headerElement
        Item {
            implicitHeight: visible ? 36 : 0
            implicitWidth: badge.visible ? badge.implicitWidth : chip.implicitWidth
            visible: page.view.header.kind !== TagHeaderKinds.none // qmllint disable unqualified
            Rectangle {
                id: badge
                objectName: "tag-detail-group-badge"
                visible: page.view.header.kind === TagHeaderKinds.group // qmllint disable unqualified
                radius: 14
                color: Theme.secondaryContainer
                implicitWidth: badgeText.implicitWidth + 20
                implicitHeight: 28
                anchors.verticalCenter: parent.verticalCenter
                Label {
                    id: badgeText
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: page.view.header.text || "" // qmllint disable unqualified
                    color: Theme.onSecondaryContainer
                }
            }
            AbstractButton {
                id: chip
                objectName: "tag-detail-parent-chip-" + (page.view.header.tagId || "") // qmllint disable unqualified
                visible: page.view.header.kind === TagHeaderKinds.parent // qmllint disable unqualified
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                implicitHeight: 32
                implicitWidth: chipRow.implicitWidth + 20
                onClicked: page.openTag(page.view.header.tagId) // qmllint disable unqualified
                background: Rectangle { radius: 10; color: Theme.nestedSurfaceColor }
                contentItem: Row { // qmllint disable deferred-property-id
                    id: chipRow
                    spacing: 6
                    leftPadding: 10
                    TagColorDot { anchors.verticalCenter: parent.verticalCenter; tagColor: page.view.header.color; size: 8 } // qmllint disable unqualified
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, Math.max(140, Math.min(320, page.width - 96))) // qmllint disable unqualified
                        textFormat: Text.PlainText
                        text: page.view.header.text || "" // qmllint disable unqualified
                        elide: Text.ElideRight
                        color: Theme.onSurface
                    }
                }
            }
        }
    }

    Component {
        id: summaryCard
        Rectangle {
            objectName: "tag-detail-summary-card"
            radius: 16
            color: Theme.tonalCardColor
            implicitHeight: grid.implicitHeight + 32
            GridLayout {
                id: grid
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                columns: 2
                rowSpacing: 14
                columnSpacing: 12
                // The cells are made once; their texts follow the figures by name.
                Repeater {
                    model: [
                        { label: "总支出", figure: "expenseText", key: "tag-detail-total-expense", color: Theme.error },
                        { label: "总收入", figure: "incomeText", key: "tag-detail-total-income", color: page.incomeGreen }, // qmllint disable unqualified
                        { label: "结余", figure: "netText", key: "tag-detail-net-balance", color: Theme.onSurface },
                        { label: "关联账单数", figure: "countText", key: "tag-detail-bill-count", color: Theme.onSurface }
                    ]
                    ColumnLayout {
                        id: entryColumn
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 2
                        Label { text: entryColumn.modelData.label; font.pixelSize: 12; color: Theme.onSurfaceVariant; elide: Text.ElideRight; textFormat: Text.PlainText }
                        Label {
                            objectName: entryColumn.modelData.key
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: page.view.summary[entryColumn.modelData.figure] // qmllint disable unqualified
                            font.pixelSize: 18
                            font.weight: Font.Bold
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 11
                            color: entryColumn.modelData.color
                        }
                    }
                }
            }
        }
    }

    Component {
        id: childCard
        Rectangle {
            objectName: "tag-detail-children-section"
            radius: 16
            color: Theme.tonalCardColor
            implicitHeight: childCol.implicitHeight + 32
            ColumnLayout {
                id: childCol
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                spacing: 10
                Label { text: "子标签构成"; font.pixelSize: 15; font.weight: Font.Bold; color: Theme.onSurface }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: page.view.children // qmllint disable unqualified
                        AbstractButton {
                            id: entryButton
                            required property var modelData
                            readonly property var tint: TagColor.parseTagColor(modelData.color)
                            objectName: "tag-detail-child-" + modelData.tagId
                            enabled: !modelData.isDirect
                            hoverEnabled: true
                            implicitHeight: 32
                            implicitWidth: childRow.implicitWidth + 20
                            onClicked: page.openTag(modelData.tagId) // qmllint disable unqualified
                            background: Rectangle {
                                radius: 10
                                color: parent.tint !== undefined ? Theme.alpha(parent.tint, Theme.dark ? 0.2 : 0.12) // qmllint disable type
                                                                 : Theme.nestedSurfaceColor
                            }
                            contentItem: Row { // qmllint disable deferred-property-id
                                id: childRow
                                spacing: 6
                                leftPadding: 10
                                TagColorDot { anchors.verticalCenter: parent.verticalCenter; tagColor: entryButton.modelData.color; size: 8 }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth, Math.max(140, Math.min(320, page.width - 104))) // qmllint disable unqualified
                                    textFormat: Text.PlainText
                                    text: entryButton.modelData.label
                                    elide: Text.ElideRight
                                    color: Theme.onSurface
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: categoryCard
        Rectangle {
            objectName: "tag-detail-category-section"
            radius: 16
            color: Theme.tonalCardColor
            implicitHeight: catCol.implicitHeight + 32
            ColumnLayout {
                id: catCol
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                spacing: 10
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        Layout.fillWidth: true
                        text: "分类构成"
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 11
                        color: Theme.onSurface
                    }
                    ZorvelSegmentedButton {
                        objectName: "tag-detail-cat-bucket-switch"
                        keyPrefix: "tag-detail-cat-bucket-"
                        segments: [{ value: StatBuckets.expense, label: "支出构成" }, { value: StatBuckets.income, label: "收入构成" }]
                        value: detailVm.categoryBucket // qmllint disable unqualified
                        onActivated: (v) => detailVm.categoryBucket = v
                    }
                    ZorvelIconButton {
                        objectName: "tag-detail-cat-expand-btn"
                        iconName: detailVm.categoryExpanded ? "expand_less_rounded" : "expand_more_rounded" // qmllint disable unqualified
                        tip: detailVm.categoryExpanded ? "收起分类构成" : "展开分类构成" // qmllint disable unqualified
                        onClicked: detailVm.categoryExpanded = !detailVm.categoryExpanded // qmllint disable unqualified
                    }
                }
                Label {
                    visible: detailVm.categoryExpanded && page.view.categoryRows.length === 0 // qmllint disable unqualified
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    textFormat: Text.PlainText
                    text: page.view.categoryEmptyText // qmllint disable unqualified
                    color: Theme.onSurfaceVariant
                }
                Repeater {
                    model: detailVm.categoryExpanded ? page.view.categoryRows : [] // qmllint disable unqualified
                    ColumnLayout {
                        id: entryColumn2
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 6
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            CategoryIconAvatar {
                                size: 26
                                iconKey: entryColumn2.modelData.iconKey
                                parentIconKey: entryColumn2.modelData.parentIconKey
                                colorHex: entryColumn2.modelData.colorHex
                                name: entryColumn2.modelData.plainName
                                categoryType: detailVm.categoryBucket // qmllint disable unqualified
                                darkTheme: Theme.dark
                            }
                            Label { Layout.fillWidth: true; text: entryColumn2.modelData.name; elide: Text.ElideRight; color: Theme.onSurface; textFormat: Text.PlainText }
                            Label {
                                Layout.maximumWidth: 140
                                textFormat: Text.PlainText
                                text: entryColumn2.modelData.amountText
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 10
                                color: Theme.onSurface
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 4
                            radius: 2
                            color: Theme.surfaceContainerHighest
                            Rectangle {
                                objectName: "tag-detail-category-fill-" + entryColumn2.modelData.categoryId
                                width: parent.width * Math.min(1, Math.max(0.01, entryColumn2.modelData.ratio / 10000))
                                height: parent.height
                                radius: 2
                                color: entryColumn2.modelData.color
                            }
                        }
                    }
                }
            }
        }
    }

    // Above the bills: their title and, without any, the empty card.
    Component {
        id: billHead
        ColumnLayout {
            spacing: 8
            Label {
                objectName: "tag-detail-bill-title"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: page.view.billTitle // qmllint disable unqualified
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
                color: Theme.onSurface
            }
            Rectangle {
                visible: detailVm.days.count === 0 // qmllint disable unqualified
                Layout.fillWidth: true
                radius: 16
                color: Theme.tonalCardColor
                implicitHeight: 96
                Label {
                    objectName: "tag-detail-bills-empty"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: page.view.billEmptyText // qmllint disable unqualified
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }

    // One entry of the bills' list view, made while in sight: a day's date
    // line or one of its bills, centred at the view's `bodyWidth`.
    Component {
        id: billEntry
        Item {
            id: entry
            required property tagBillEntry row
            readonly property var view: ListView.view
            width: view ? view.width : 0
            height: slot.item ? slot.item.height + slot.y : 0 // qmllint disable type
            Loader {
                id: slot
                x: entry.view ? (entry.view.width - width) / 2 : 0
                y: entry.row.isDay ? 12 : 6
                width: entry.view ? entry.view.bodyWidth : 0
                sourceComponent: entry.row.isDay ? dateLine : billButton
            }
            Component {
                id: dateLine
                Label {
                    textFormat: Text.PlainText
                    text: entry.row.date // qmllint disable unqualified
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.onSurfaceVariant
                }
            }
            Component {
                id: billButton
                AbstractButton {
                    id: entryButton2
                    readonly property tagBill bill: entry.row.bill // qmllint disable unqualified
                    objectName: "tag-detail-bill-" + bill.recordId
                    hoverEnabled: true
                    height: 62
                    onClicked: page.openRecord(bill.recordId) // qmllint disable unqualified
                    background: Rectangle {
                        radius: 16
                        color: parent.hovered ? Theme.mix(Theme.tonalCardColor, Theme.onSurface, 0.04) : Theme.tonalCardColor // qmllint disable type
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        anchors.leftMargin: 12
                        RecordTypeIconAvatar {
                            Layout.leftMargin: 12
                            size: 38
                            recordType: entryButton2.bill.recordType
                            recordSubType: entryButton2.bill.subType
                            categoryName: entryButton2.bill.categoryLabel
                            categoryIconKey: entryButton2.bill.iconKey
                            parentIconKey: entryButton2.bill.parentIconKey
                            colorHex: entryButton2.bill.colorHex
                            refund: entryButton2.bill.refund
                            darkTheme: Theme.dark
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label { Layout.fillWidth: true; text: entryButton2.bill.title; elide: Text.ElideRight; color: Theme.onSurface; textFormat: Text.PlainText }
                            Label {
                                Layout.fillWidth: true
                                visible: entryButton2.bill.subtitle !== ""
                                textFormat: Text.PlainText
                                text: entryButton2.bill.subtitle
                                font.pixelSize: 12
                                elide: Text.ElideRight
                                color: Theme.onSurfaceVariant
                            }
                        }
                        Label {
                            Layout.rightMargin: 14
                            Layout.maximumWidth: 120
                            textFormat: Text.PlainText
                            text: entryButton2.bill.amountText
                            font.weight: Font.DemiBold
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 10
                            color: entryButton2.bill.income ? page.incomeGreen : Theme.onSurface // qmllint disable unqualified
                        }
                    }
                }
            }
        }
    }

    Component {
        id: columnBody
        // Everything above the bills in the header; the bills an entry each.
        ListView {
            id: flick
            objectName: "tag-detail-list"
            readonly property real bodyWidth: Math.min(width - 32, Adaptive.isDesktop ? 760 : 100000)
            clip: true
            ScrollBar.vertical: ScrollBar {}
            model: detailVm.billEntries // qmllint disable unqualified
            delegate: billEntry // qmllint disable unqualified
            header: Item {
                width: flick.width // qmllint disable unqualified
                height: col.implicitHeight + 8
                ColumnLayout {
                    id: col
                    width: flick.bodyWidth // qmllint disable unqualified
                    x: (flick.width - width) / 2 // qmllint disable unqualified
                    y: 8
                    spacing: 12
                    Loader { Layout.alignment: Qt.AlignLeft; sourceComponent: headerElement; visible: page.view.header.kind !== TagHeaderKinds.none } // qmllint disable unqualified
                    TagPeriodSelectorBar {
                        Layout.fillWidth: true
                        vm: detailVm // qmllint disable unqualified
                        keyPrefix: "tag-detail"
                        pickerKey: "tag-detail-period-picker-trigger"
                        resetKey: "tag-detail-period-reset"
                        onPickPeriod: pickers.choose() // qmllint disable unqualified
                    }
                    Loader { Layout.fillWidth: true; sourceComponent: summaryCard } // qmllint disable unqualified
                    Loader { Layout.fillWidth: true; active: page.view.children.length > 0; visible: active; sourceComponent: childCard } // qmllint disable unqualified
                    Loader { Layout.fillWidth: true; active: page.view.showCategory; visible: active; sourceComponent: categoryCard } // qmllint disable unqualified
                    Loader { Layout.fillWidth: true; sourceComponent: billHead } // qmllint disable unqualified
                }
            }
            footer: Item { width: flick.width; height: 48 } // qmllint disable unqualified
        }
    }

    Component {
        id: splitBody
        ColumnLayout {
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Layout.maximumWidth: 1360
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 16
                Loader { sourceComponent: headerElement; visible: page.view.header.kind !== TagHeaderKinds.none; Layout.maximumWidth: 360 } // qmllint disable unqualified
                TagPeriodSelectorBar {
                    Layout.fillWidth: true
                    vm: detailVm // qmllint disable unqualified
                    compactDesktop: true
                    keyPrefix: "tag-detail"
                    pickerKey: "tag-detail-period-picker-trigger"
                    resetKey: "tag-detail-period-reset"
                    onPickPeriod: pickers.choose() // qmllint disable unqualified
                }
            }
            RowLayout {
                objectName: "tag-detail-desktop-split"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.maximumWidth: 1360
                Layout.alignment: Qt.AlignHCenter
                spacing: 0
                Flickable {
                    id: left
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    Layout.preferredWidth: 45
                    clip: true
                    contentHeight: leftCol.implicitHeight + 24
                    ScrollBar.vertical: ScrollBar {}
                    ColumnLayout {
                        id: leftCol
                        x: 16
                        width: left.width - 32
                        spacing: 12
                        Loader { Layout.fillWidth: true; sourceComponent: summaryCard } // qmllint disable unqualified
                        Loader { Layout.fillWidth: true; active: page.view.children.length > 0; visible: active; sourceComponent: childCard } // qmllint disable unqualified
                        Loader { Layout.fillWidth: true; active: page.view.showCategory; visible: active; sourceComponent: categoryCard } // qmllint disable unqualified
                    }
                }
                Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.outlineVariant }
                ListView {
                    id: billList
                    readonly property real bodyWidth: width - 32
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    Layout.preferredWidth: 55
                    clip: true
                    ScrollBar.vertical: ScrollBar {}
                    model: detailVm.billEntries // qmllint disable unqualified
                    delegate: billEntry // qmllint disable unqualified
                    header: Item {
                        width: billList.width // qmllint disable unqualified
                        height: billListHead.implicitHeight
                        Loader { id: billListHead; x: 16; width: billList.width - 32; sourceComponent: billHead } // qmllint disable unqualified
                    }
                    footer: Item { width: billList.width; height: 24 } // qmllint disable unqualified
                }
            }
        }
    }

    TagPeriodPickers { id: pickers; vm: detailVm }
}
