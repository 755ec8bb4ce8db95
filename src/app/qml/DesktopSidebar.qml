pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The expanded sidebar (windows from 1080 wide): book card, add button, the
// three main branches, the pinned modules, "more", search, calendar and the
// sync status line.
Rectangle {
    id: sidebar
    objectName: visible ? "desktop-sidebar" : ""
    property ShellState shellState
    signal customizeRequested()
    readonly property string mod: Adaptive.primaryModifierLabel
    readonly property bool hints: Adaptive.isDesktop
    readonly property string bookError: shellState ? shellState.bookError : ""
    color: Theme.surfaceContainerLow

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Top block: book card and add button.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.bottomMargin: 8
            spacing: 10

                AbstractButton {
                    id: bookCard
                    objectName: sidebar.visible ? "desktop-book-switcher" : ""
                    Layout.fillWidth: true
                    implicitHeight: 52
                    hoverEnabled: true
                    onClicked: shellBookSwitcher.open()
                    background: Rectangle {
                        radius: 14
                        color: bookCard.hovered ? Theme.surfaceContainer : Theme.surfaceContainerLowest
                        border.color: Qt.rgba(0, 0, 0, 0.05)
                    }
                    contentItem: RowLayout {
                        spacing: 10
                        Rectangle {
                            Layout.leftMargin: 10
                            width: 28; height: 28; radius: 8
                            color: Theme.primaryContainer
                            ZorvelIcon { anchors.centerIn: parent; name: "book_rounded"; color: Theme.onPrimaryContainer; implicitWidth: 18; implicitHeight: 18 }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label { text: "当前账本"; font.pixelSize: 11; color: Theme.onSurfaceVariant }
                            Label {
                                objectName: "desktop-book-title"
                                visible: sidebar.bookError === ""
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: sidebar.shellState ? sidebar.shellState.bookTitle : ""
                                elide: Text.ElideRight
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: Theme.onSurface
                            }
                            // The book cannot be read (a database that did not open).
                            Label {
                                objectName: "desktop-book-error"
                                visible: sidebar.bookError !== ""
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: sidebar.bookError
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                color: Theme.error
                                ToolTip.visible: bookCard.hovered && truncated
                                ToolTip.text: text
                            }
                        }
                        ZorvelIcon {
                            visible: sidebar.bookError === ""
                            Layout.rightMargin: 10; name: "unfold_more_rounded"; implicitWidth: 18; implicitHeight: 18
                        }
                        ZorvelTextButton {
                            objectName: "desktop-book-retry"
                            visible: sidebar.bookError !== ""
                            compact: true
                            Layout.rightMargin: 4
                            text: "重试"
                            onClicked: AppProviders.retry()
                        }
                    }
                }

            VoiceHoldAddRecordRegion {
                id: addRegion
                Layout.fillWidth: true
                implicitHeight: 42
                voiceEnabled: VoiceEntryOpener.speechInputAvailable && VoiceEntryOpener.longPressQuickRecord
                              && !VoiceEntryOpener.appLocked
                openSheetFirst: VoiceEntryOpener.longPressOpensSheetFirst

            AbstractButton {
                id: addButton
                objectName: sidebar.visible ? "add-record" : ""
                anchors.fill: parent
                hoverEnabled: true
                // While a long press speaks, the tip shows only on request
                // (keyboard focus), so that the hold does not pop it up.
                ToolTip.visible: addRegion.voiceEnabled ? visualFocus : hovered
                ToolTip.delay: 600
                ToolTip.text: sidebar.hints ? "记一笔 (" + sidebar.mod + "+N)" : "记一笔"
                onClicked: if (addRegion.takeTap()) sidebar.shellState.openNewRecord()
                background: Rectangle {
                    radius: 12
                    color: addButton.down ? Qt.darker(Theme.primary, 1.12)
                         : addButton.hovered ? Qt.lighter(Theme.primary, 1.08) : Theme.primary
                }
                contentItem: RowLayout { // qmllint disable deferred-property-id
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    ZorvelIcon { name: "add_rounded"; color: Theme.onPrimary; implicitWidth: 20; implicitHeight: 20 }
                    Label { text: "记一笔"; color: Theme.onPrimary; font.pixelSize: 14; font.weight: Font.DemiBold }
                    Rectangle {
                        visible: sidebar.hints
                        radius: 6
                        implicitWidth: chipText.implicitWidth + 10
                        implicitHeight: 18
                        color: Qt.rgba(1, 1, 1, 0.2)
                        Label { id: chipText; anchors.centerIn: parent; text: sidebar.mod + "+N"; font.pixelSize: 10; color: Theme.onPrimary; textFormat: Text.PlainText }
                    }
                    Item { Layout.fillWidth: true }
                }
            }
            }
        }

        // Middle block: branches and pinned modules.
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: middle.implicitHeight + 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: middle
                x: 10
                y: 4
                width: parent.width - 20
                spacing: 4

                NavTile {
                    objectName: sidebar.visible ? "nav-slot-home" : ""
                    Layout.fillWidth: true
                    text: "明细"; iconName: "receipt_long_outlined"; selectedIconName: "receipt_long"
                    hint: sidebar.hints ? sidebar.mod + "+1" : ""
                    selected: Router.currentBranch === ShellBranches.home
                    onClicked: Router.goBranch(ShellBranches.home)
                }
                NavTile {
                    objectName: sidebar.visible ? "nav-slot-stats" : ""
                    Layout.fillWidth: true
                    text: "统计"; iconName: "pie_chart_outline"; selectedIconName: "pie_chart"
                    hint: sidebar.hints ? sidebar.mod + "+2" : ""
                    selected: Router.currentBranch === ShellBranches.stats
                    onClicked: Router.goBranch(ShellBranches.stats)
                }
                NavTile {
                    objectName: sidebar.visible ? "nav-slot-assets" : ""
                    Layout.fillWidth: true
                    text: "资产"; iconName: "account_balance_wallet_outlined"; selectedIconName: "account_balance_wallet"
                    hint: sidebar.hints ? sidebar.mod + "+3" : ""
                    selected: Router.currentBranch === ShellBranches.assets
                    onClicked: Router.goBranch(ShellBranches.assets)
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    Layout.leftMargin: 12
                    Layout.bottomMargin: 2
                    Label {
                        Layout.fillWidth: true
                        text: "常用功能"
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Theme.onSurfaceVariant
                    }
                    ZorvelIconButton {
                        objectName: sidebar.visible ? "desktop-customize-pinned-nav" : ""
                        iconName: "tune_rounded"
                        size: 26
                        glyphSize: 16
                        tip: "自定义常用功能"
                        onClicked: sidebar.customizeRequested()
                    }
                }

                Repeater {
                    model: sidebar.shellState ? sidebar.shellState.pinnedItems : []
                    delegate: NavTile {
                        required property var modelData
                        objectName: sidebar.visible ? "nav-pinned-" + modelData.route : ""
                        Layout.fillWidth: true
                        compact: true
                        text: modelData.title
                        iconName: modelData.icon
                        selectedIconName: modelData.selectedIcon
                        selected: Router.currentBranch === ShellBranches.workspace && sidebar.shellState.activePinnedRoute === modelData.route
                        badgeCount: modelData.route === "/automation/auto-bill" ? sidebar.shellState.pinnedAutoBillBadgeCount : 0
                        onClicked: sidebar.shellState.openPinnedWorkspace(modelData.route)
                    }
                }
            }
        }

        // Bottom block: more, search and calendar, sync status.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            Layout.topMargin: 4
            spacing: 6

            NavTile {
                objectName: sidebar.visible ? "nav-slot-more" : ""
                Layout.fillWidth: true
                text: "更多"; iconName: "grid_view_outlined"; selectedIconName: "grid_view_rounded"
                hint: sidebar.hints ? sidebar.mod + "+4" : ""
                badgeCount: sidebar.shellState ? sidebar.shellState.moreBadgeCount : 0
                selected: Router.currentBranch === ShellBranches.more
                onClicked: Router.goBranch(ShellBranches.more)
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                UtilityButton {
                    objectName: sidebar.visible ? "desktop-nav-search" : ""
                    Layout.fillWidth: true
                    text: "搜索"; iconName: "search_rounded"
                    tip: sidebar.hints ? "搜索账单 (" + sidebar.mod + "+F)" : "搜索账单"
                    onClicked: Router.push("/search")
                }
                UtilityButton {
                    objectName: sidebar.visible ? "desktop-nav-calendar" : ""
                    Layout.fillWidth: true
                    text: "日历"; iconName: "calendar_month_outlined"
                    tip: "账单日历"
                    onClicked: Router.push("/calendar")
                }
            }

            AbstractButton {
                id: syncLine
                objectName: sidebar.visible ? "desktop-nav-sync-status" : ""
                Layout.fillWidth: true
                implicitHeight: 30
                hoverEnabled: true
                ZorvelToolTip {
                    visible: syncLine.hovered
                    delay: 600
                    text: sidebar.shellState ? sidebar.shellState.syncTooltip : ""
                }
                onClicked: sidebar.shellState.openBackup(Adaptive.isExpandedWorkspace)
                background: Rectangle { radius: 8; color: syncLine.hovered ? Qt.rgba(0, 0, 0, 0.05) : "transparent" }
                contentItem: RowLayout {
                    spacing: 6
                    ZorvelIcon {
                        Layout.leftMargin: 6
                        name: sidebar.shellState ? sidebar.shellState.syncIcon : "cloud_off_outlined"
                        implicitWidth: 16; implicitHeight: 16
                        color: !sidebar.shellState ? Theme.onSurfaceVariant
                             : sidebar.shellState.syncHasConflict ? Theme.error
                             : sidebar.shellState.syncCloudActive ? Theme.primary : Theme.onSurfaceVariant
                    }
                    Label {
                        objectName: sidebar.visible ? "desktop-nav-sync-label" : ""
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: sidebar.shellState ? sidebar.shellState.syncShortLabel : ""
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        font.weight: sidebar.shellState && sidebar.shellState.syncHasConflict ? Font.DemiBold : Font.Medium
                        color: Theme.onSurfaceVariant
                    }
                    ZorvelIcon { Layout.rightMargin: 6; name: "chevron_right_rounded"; implicitWidth: 16; implicitHeight: 16; color: Theme.onSurfaceVariant }
                }
            }
        }
    }

    // The switch-book action of the shell: the book switcher, not a page.
    BookSwitcher { id: shellBookSwitcher }
}
