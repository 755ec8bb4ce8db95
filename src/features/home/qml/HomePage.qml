import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The home screen ("/"): the current book's records of one billing period,
// grouped by day, under the drafts banner, the asset summary and the period
// summary. Desktop windows get hoverable rows with a context menu; an
// expanded window opens a record in a 392-wide pane beside the list, which
// Escape closes.
FocusScope {
    id: page
    objectName: "home-page"
    property var route

    readonly property bool desktop: Adaptive.isDesktop || Adaptive.isExpandedWorkspace
    readonly property bool expanded: Adaptive.isExpandedWorkspace
    // The desktop shell's sidebar hosts the screen from the expanded width on.
    readonly property bool shellHosted: expanded
    readonly property bool paneOpen: expanded && vm.selectedRecordId !== ""
    property string pendingDeleteId: ""

    HomeNotifier { // qmllint disable property
        id: vm
        onFailed: (message) => snack.show(message)
        onPeriodChanged: {
            if (page.lastOffset !== vm.periodOffset) {
                page.lastOffset = vm.periodOffset
                list.keepAtTop = true
                list.positionViewAtBeginning()
            }
        }
    }
    property int lastOffset: 0

    function isTopmost() {
        if (PopupTracker.hasActivePopup())
            return false
        if (page.route && page.route.isTop === false)
            return false
        return Router.topPath() === "/"
    }

    function openRecord(recordId) {
        if (page.expanded) {
            vm.selectedRecordId = recordId
            page.forceActiveFocus()
        } else {
            Router.push("/record/" + recordId)
        }
    }

    function askDelete(recordId) {
        const question = vm.deleteQuestion(recordId)
        if (question === "")
            return
        page.pendingDeleteId = recordId
        confirm.ask("删除这笔账单？", question, "删除")
    }

    Keys.onEscapePressed: (event) => {
        if (event.modifiers !== Qt.NoModifier || vm.selectedRecordId === "" || !page.expanded || !page.isTopmost()) {
            event.accepted = false
            return
        }
        vm.selectedRecordId = ""
        event.accepted = true
    }

    // The delete question and the period picker are made at their first
    // opening. They are kit types of another module: a file name here would
    // name a file of this module, which does not exist.
    Loader {
        id: confirm
        active: false
        sourceComponent: Component { ZorvelConfirm {} }
        function ask(title, message, okLabel) {
            active = true
            item.ask(title, message, okLabel) // qmllint disable type
        }
        Connections {
            target: confirm.item
            function onAnswered(ok) {
                if (ok && page.pendingDeleteId !== "")
                    vm.deleteRecord(page.pendingDeleteId)
                page.pendingDeleteId = ""
            }
        }
    }

    Loader {
        id: periodPicker
        active: false
        sourceComponent: Component { ZorvelYearMonthPicker {} }
        function choose(month, year, currentMonth, currentYear) {
            active = true
            item.choose(month, year, currentMonth, currentYear) // qmllint disable type
        }
        Connections {
            target: periodPicker.item
            function onPicked(month, year) { vm.choosePeriod(year, month) }
        }
    }

    // The quick sync and backup sheet, outside the desktop layout when the
    // strategy settings turn its button on; loaded at its first opening.
    QuickSyncEntriesNotifier { id: quickEntries } // qmllint disable property
    readonly property bool showQuickSync: !Adaptive.isDesktop && quickEntries.entries.showHome
    Loader {
        id: quickSheet
        active: false
        source: ShellSlots.url("quick-sync-sheet")
        function open() {
            active = true
            item.showMobileSyncBackupQuickSheet() // qmllint disable type
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Top bar: the desktop bar inside the desktop shell, else the compact one.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            RowLayout {
                visible: page.shellHosted
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 20
                spacing: 6
                Label {
                    text: "账单明细"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                    Layout.rightMargin: 12
                }
                ZorvelIconButton {
                    size: 32; glyphSize: 20
                    iconName: "chevron_left_rounded"
                    tip: "上一期"
                    onClicked: vm.previousPeriod()
                }
                AbstractButton {
                    objectName: page.shellHosted ? "home-period-picker-trigger" : ""
                    implicitWidth: Math.max(92, periodText.implicitWidth + 20)
                    implicitHeight: 32
                    hoverEnabled: true
                    contentItem: Label { // qmllint disable deferred-property-id
                        id: periodText
                        textFormat: Text.PlainText
                        text: vm.periodLabel
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                    background: Rectangle {
                        radius: 8
                        color: parent.hovered ? Theme.alpha(Theme.onSurface, 0.06) : "transparent" // qmllint disable type
                    }
                    onClicked: {
                        const today = vm.todayPeriod()
                        periodPicker.choose(vm.shownMonth, vm.shownYear, today.month, today.year)
                    }
                }
                ZorvelIconButton {
                    size: 32; glyphSize: 20
                    iconName: "chevron_right_rounded"
                    tip: "下一期"
                    onClicked: vm.nextPeriod()
                }
                ZorvelPeriodResetPill {
                    objectName: "home-reset-period-btn"
                    visible: vm.periodOffset !== 0
                    label: "回本月"
                    onClicked: vm.resetPeriod()
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                ZorvelIconButton {
                    objectName: page.shellHosted ? "home-quick-sync-button" : ""
                    visible: page.showQuickSync
                    size: 32; glyphSize: 20
                    iconName: "cloud_sync_rounded"
                    tip: "同步与备份"
                    onClicked: quickSheet.open()
                }
                HomeAssetPill {
                    visible: vm.showAssetSummary
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.min(implicitWidth, 720)
                    home: vm
                    onClicked: Router.go("/assets")
                }
            }
            RowLayout {
                visible: !page.shellHosted
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 4
                AbstractButton {
                    objectName: !page.shellHosted ? "book-picker" : ""
                    onClicked: bookSwitcher.open()
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    implicitHeight: 40
                    implicitWidth: bookLabel.implicitWidth + 8
                    contentItem: Label { // qmllint disable deferred-property-id
                        id: bookLabel
                        textFormat: Text.PlainText
                        text: vm.bookTitle
                        font.pixelSize: 19
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Item {}
                }
                ZorvelTopBarPeriodButton {
                    objectName: !page.shellHosted ? "home-period-picker-trigger" : ""
                    Layout.maximumWidth: 148
                    label: vm.periodLabel
                    emphasized: vm.periodOffset !== 0
                    onClicked: {
                        const today = vm.todayPeriod()
                        periodPicker.choose(vm.shownMonth, vm.shownYear, today.month, today.year)
                    }
                }
                Item { Layout.fillWidth: true }
                ZorvelIconButton {
                    objectName: !page.shellHosted ? "home-quick-sync-button" : ""
                    visible: page.showQuickSync
                    iconName: "cloud_sync_rounded"
                    tip: "同步与备份"
                    onClicked: quickSheet.open()
                }
                ZorvelIconButton {
                    objectName: "home-calendar-button"
                    iconName: "calendar_today_outlined"
                    tip: "日历"
                    onClicked: Router.push("/calendar")
                }
                ZorvelIconButton {
                    objectName: "home-search-button"
                    iconName: "search_rounded"
                    tip: "搜索"
                    onClicked: Router.push("/search")
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ListView {
                id: list
                objectName: "home-record-list"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: vm.days // qmllint disable type
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                    onPressedChanged: list.keepAtTop = !pressed && list.atYBeginning
                }
                readonly property real cardWidth: Math.min(width - 32, page.desktop ? 880 : width - 24)

                // The header grows after the first layout (the asset banner,
                // the budget card, the loading placeholder going): until the
                // user scrolls, the view stays at its top instead of showing
                // the list scrolled down by the growth.
                property bool keepAtTop: true
                onMovementStarted: keepAtTop = false
                onMovementEnded: keepAtTop = atYBeginning
                onOriginYChanged: if (keepAtTop && !moving) positionViewAtBeginning()

                header: Column {
                    width: list.width // qmllint disable unqualified
                    spacing: 12
                    topPadding: 4
                    bottomPadding: 12

                    HomeDraftsBanner {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: list.cardWidth // qmllint disable unqualified
                        count: vm.draftCount // qmllint disable unqualified
                        visible: vm.showDraftBanner // qmllint disable unqualified
                    }
                    HomeAssetBanner {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: list.cardWidth // qmllint disable unqualified
                        visible: vm.showAssetSummary && !page.shellHosted && !page.expanded // qmllint disable unqualified
                        home: vm // qmllint disable unqualified
                        onClicked: Router.go("/assets")
                    }
                    // The summary and the budget card; on an expanded window side by
                    // side (11 to 10) once the period has a total and 680 of width.
                    Flow {
                        id: overviewRow
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: list.cardWidth // qmllint disable unqualified
                        spacing: 12
                        readonly property bool sideBySide: page.expanded && homeBudget.shown && width >= 680 // qmllint disable unqualified
                        HomeSummaryCard {
                            width: overviewRow.sideBySide ? (overviewRow.width - 12) * 11 / 21 : overviewRow.width
                            home: vm // qmllint disable unqualified
                            compact: page.expanded // qmllint disable unqualified
                        }
                        Loader {
                            id: homeBudget
                            readonly property bool shown: item !== null && item.shown // qmllint disable type
                            width: overviewRow.sideBySide ? (overviewRow.width - 12) * 10 / 21 : overviewRow.width
                            active: vm.showBudgetCard // qmllint disable unqualified
                            visible: shown
                            source: ShellSlots.url("home-budget-card")
                            onLoaded: {
                                item.fixedOffset = 0 // qmllint disable type
                                item.hideWhenEmpty = true // qmllint disable type
                            }
                            Connections {
                                target: homeBudget.item
                                ignoreUnknownSignals: true
                                function onTapped() {
                                    vm.resetBudgetOffset() // qmllint disable unqualified
                                    Router.push("/budget")
                                }
                            }
                        }
                    }
                    Item {
                        width: list.width // qmllint disable unqualified
                        height: visible ? Math.max(220, list.height - y - 40) : 0 // qmllint disable unqualified
                        visible: vm.loading || vm.errorMessage !== "" || vm.isEmpty // qmllint disable unqualified
                        ZorvelLoading { anchors.centerIn: parent; visible: vm.loading } // qmllint disable unqualified
                        ZorvelEmptyState {
                            anchors.fill: parent
                            visible: vm.isEmpty && vm.errorMessage === "" // qmllint disable unqualified
                            iconName: "inbox"
                            title: "本期暂无账单"
                            description: "记下一笔日常收支，清晰掌握本期账目流向"
                        }
                        ZorvelErrorView {
                            anchors.fill: parent
                            visible: vm.errorMessage !== "" // qmllint disable unqualified
                            error: vm.errorMessage // qmllint disable unqualified
                        }
                    }
                }

                // One delegate per entry in sight: a day's header or one of
                // its records, each a slice of the day's card, so that a day
                // of thousands of records makes only the rows on show.
                delegate: Item {
                    id: entry
                    required property int index
                    required property bool isHeader
                    required property var day
                    required property var expenseMinor
                    required property var incomeMinor
                    required property var record
                    required property bool lastOfDay
                    // Days stand 12 apart: the gap is above each header but the first.
                    readonly property real gap: isHeader && index > 0 ? 12 : 0
                    width: list.width // qmllint disable unqualified
                    height: gap + (slot.item ? slot.item.height : 0) // qmllint disable type
                    Loader {
                        id: slot
                        x: (list.width - width) / 2 // qmllint disable unqualified
                        y: entry.gap
                        width: list.cardWidth // qmllint disable unqualified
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
                            // The card closes 6 below its last row.
                            height: rowItem.implicitHeight + (roundBottom ? 6 : 0)
                            HomeRecordRow {
                                id: rowItem
                                width: parent.width
                                height: implicitHeight
                                record: entry.record // qmllint disable unqualified
                                desktop: page.desktop // qmllint disable unqualified
                                selected: page.expanded && vm.selectedRecordId === entry.record.recordId // qmllint disable unqualified
                                onOpenRequested: page.openRecord(entry.record.recordId) // qmllint disable unqualified
                                onEditRequested: Router.push("/record/" + entry.record.recordId + "/edit") // qmllint disable unqualified
                                onMenuRequested: (mx, my) => {
                                    const p = mapToItem(page, mx, my) // qmllint disable unqualified
                                    contextMenu.record = entry.record // qmllint disable unqualified
                                    contextMenu.popup(page, p.x, p.y) // qmllint disable unqualified
                                }
                            }
                        }
                    }
                }
                footer: Item { width: list.width; height: page.desktop ? 64 : 96 } // qmllint disable unqualified

                WheelHandler {
                    orientation: Qt.Horizontal
                    property real acc: 0
                    onWheel: (event) => {
                        acc += event.angleDelta.x
                        if (Math.abs(acc) >= 240) {
                            if (acc > 0) vm.previousPeriod(); else vm.nextPeriod()
                            acc = 0
                        }
                    }
                }
            }

            Rectangle {
                visible: page.paneOpen
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                color: Theme.outlineVariant
            }
            // The selected record's detail; another id builds a new one.
            Item {
                id: sidePane
                objectName: "home-record-detail-pane"
                visible: page.paneOpen
                Layout.fillHeight: true
                Layout.preferredWidth: 392
                Layout.maximumWidth: 392
                // The detail screen (and the receipt and file dialogs it
                // holds) is loaded by its file at the first opening, so that
                // the home screen's start does not load it.
                Repeater {
                    model: page.paneOpen ? [vm.selectedRecordId] : []
                    delegate: Loader {
                        id: paneLoader
                        required property string modelData
                        objectName: "pane-record-" + modelData
                        width: sidePane.width // qmllint disable unqualified
                        height: sidePane.height // qmllint disable unqualified
                        Component.onCompleted: setSource(ShellSlots.url("record-detail-pane"), { embedded: true, recordId: modelData })
                        Connections {
                            target: paneLoader.item
                            function onCloseRequested() { vm.selectedRecordId = "" } // qmllint disable unqualified
                            function onOpenRecordRequested(id) { vm.selectLinkedRecord(id) } // qmllint disable unqualified
                            // A record reached through a link stays until it is gone.
                            function onRecordMissingChanged() {
                                if (paneLoader.item.recordMissing && vm.paneLinked) // qmllint disable type
                                    vm.selectedRecordId = ""
                            }
                        }
                    }
                }
            }
        }
    }

    ZorvelMenu {
        id: contextMenu
        property var record: ({})
        ZorvelMenuItem { objectName: "home-menu-detail"; text: "查看详情"; height: 48; onTriggered: page.openRecord(contextMenu.record.recordId) }
        ZorvelMenuItem {
            objectName: "home-menu-edit"
            text: "编辑"
            height: visible ? 48 : 0
            visible: contextMenu.record.editable === true
            onTriggered: Router.push("/record/" + contextMenu.record.recordId + "/edit")
        }
        ZorvelMenuItem {
            objectName: "home-menu-duplicate"
            text: "复制再记一笔"
            height: visible ? 48 : 0
            visible: contextMenu.record.duplicable === true
            onTriggered: Router.push(vm.duplicateRoute(contextMenu.record.recordId))
        }
        ZorvelMenuItem {
            objectName: "home-menu-receipt"
            text: "生成小票"
            height: 48
            onTriggered: homeReceipt.openFor(contextMenu.record.recordId)
        }
        MenuSeparator {}
        ZorvelMenuItem {
            objectName: "home-menu-delete"
            text: "删除"
            height: 48
            enabled: contextMenu.record.deletable === true && !vm.busy
            onTriggered: page.askDelete(contextMenu.record.recordId)
        }
    }

    ZorvelSnackBar { id: snack }

    // The receipt is loaded by its file at its first opening.
    Loader {
        id: homeReceipt
        active: false
        source: ShellSlots.url("record-receipt-dialog")
        function openFor(recordId) {
            active = true
            item.openFor(recordId) // qmllint disable type
        }
    }

    Loader {
        id: bookSwitcher
        source: ShellSlots.url("book-switcher")
        onLoaded: item.route = Qt.binding(() => page.route) // qmllint disable type
        function open() { item.open() } // qmllint disable type
    }
}
