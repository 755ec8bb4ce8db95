pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The compact rail (windows from 720 to 1080 wide): the same destinations
// as the sidebar as icon slots with short labels.
Rectangle {
    id: rail
    objectName: visible ? "desktop-nav-rail" : ""
    property ShellState shellState
    signal customizeRequested()
    readonly property string mod: Adaptive.primaryModifierLabel
    color: Theme.surfaceContainerLow

    Column {
        id: top
        anchors { top: parent.top; topMargin: 10; horizontalCenter: parent.horizontalCenter }
        spacing: 8
        AbstractButton {
            id: book
            objectName: rail.visible ? "desktop-book-switcher" : ""
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: 40
            implicitHeight: 40
            hoverEnabled: true
            ZorvelToolTip {
                visible: book.hovered
                delay: 600
                text: "切换账本：" + (rail.shellState ? rail.shellState.bookTitle : "")
            }
            onClicked: shellBookSwitcher.open()
            background: Rectangle { radius: 20; color: book.hovered ? Qt.darker(Theme.primaryContainer, 1.05) : Theme.primaryContainer }
            contentItem: Item {
                ZorvelIcon {
                    anchors.centerIn: parent
                    name: "book_outlined"
                    width: 20; height: 20
                    color: Theme.onPrimaryContainer
                }
            }
        }
        VoiceHoldAddRecordRegion {
            id: addRegion
            anchors.horizontalCenter: parent.horizontalCenter
            voiceEnabled: VoiceEntryOpener.speechInputAvailable && VoiceEntryOpener.longPressQuickRecord
                          && !VoiceEntryOpener.appLocked
            openSheetFirst: VoiceEntryOpener.longPressOpensSheetFirst
            AddRecordButton {
                objectName: rail.visible ? "add-record" : ""
                tip: "记一笔 (" + rail.mod + "+N)"
                onClicked: if (addRegion.takeTap()) rail.shellState.openNewRecord()
                tipOnRequestOnly: addRegion.voiceEnabled
            }
        }
    }

    Flickable {
        anchors { top: top.bottom; topMargin: 8; bottom: bottomColumn.top; bottomMargin: 4; left: parent.left; right: parent.right }
        contentHeight: middle.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: middle
            width: parent.width
            spacing: 4
            RailSlot {
                objectName: rail.visible ? "nav-slot-home" : ""
                anchors.horizontalCenter: parent.horizontalCenter
                text: "明细"; iconName: "receipt_long_outlined"; selectedIconName: "receipt_long"
                selected: Router.currentBranch === ShellBranches.home
                onClicked: Router.goBranch(ShellBranches.home)
            }
            RailSlot {
                objectName: rail.visible ? "nav-slot-stats" : ""
                anchors.horizontalCenter: parent.horizontalCenter
                text: "统计"; iconName: "pie_chart_outline"; selectedIconName: "pie_chart"
                selected: Router.currentBranch === ShellBranches.stats
                onClicked: Router.goBranch(ShellBranches.stats)
            }
            RailSlot {
                objectName: rail.visible ? "nav-slot-assets" : ""
                anchors.horizontalCenter: parent.horizontalCenter
                text: "资产"; iconName: "account_balance_wallet_outlined"; selectedIconName: "account_balance_wallet"
                selected: Router.currentBranch === ShellBranches.assets
                onClicked: Router.goBranch(ShellBranches.assets)
            }
            ZorvelIconButton {
                objectName: rail.visible ? "desktop-customize-pinned-nav" : ""
                anchors.horizontalCenter: parent.horizontalCenter
                iconName: "tune_rounded"
                size: 32
                glyphSize: 18
                tip: "自定义常用功能"
                onClicked: rail.customizeRequested()
            }
            Repeater {
                model: rail.shellState ? rail.shellState.pinnedItems : []
                delegate: RailSlot {
                    required property var modelData
                    objectName: rail.visible ? "nav-pinned-" + modelData.route : ""
                    // A delegate made for new pins has no parent for a moment.
                    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                    text: modelData.shortLabel
                    tip: modelData.title
                    iconName: modelData.icon
                    selectedIconName: modelData.selectedIcon
                    selected: Router.currentBranch === ShellBranches.workspace && rail.shellState.activePinnedRoute === modelData.route
                    badgeCount: modelData.route === "/automation/auto-bill" ? rail.shellState.pinnedAutoBillBadgeCount : 0
                    onClicked: rail.shellState.openPinnedWorkspace(modelData.route)
                }
            }
        }
    }

    Column {
        id: bottomColumn
        anchors { bottom: parent.bottom; bottomMargin: 10; horizontalCenter: parent.horizontalCenter }
        spacing: 4
        RailSlot {
            objectName: rail.visible ? "nav-slot-more" : ""
            anchors.horizontalCenter: parent.horizontalCenter
            text: "更多"; iconName: "grid_view_outlined"; selectedIconName: "grid_view_rounded"
            badgeCount: rail.shellState ? rail.shellState.moreBadgeCount : 0
            selected: Router.currentBranch === ShellBranches.more
            onClicked: Router.goBranch(ShellBranches.more)
        }
        RailSlot {
            objectName: rail.visible ? "desktop-nav-search" : ""
            anchors.horizontalCenter: parent.horizontalCenter
            text: "搜索"; iconName: "search_rounded"
            tip: "搜索账单 (" + rail.mod + "+F)"
            onClicked: Router.push("/search")
        }
        RailSlot {
            objectName: rail.visible ? "desktop-nav-calendar" : ""
            anchors.horizontalCenter: parent.horizontalCenter
            text: "日历"; iconName: "calendar_month_outlined"
            tip: "账单日历"
            onClicked: Router.push("/calendar")
        }
    }

    // The switch-book action of the shell: the book switcher, not a page.
    BookSwitcher { id: shellBookSwitcher }
}
