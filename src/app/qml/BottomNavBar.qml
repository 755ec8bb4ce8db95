import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The narrow shell's bottom bar: four branches and the centre add button.
Rectangle {
    id: bar
    objectName: visible ? "shell-bottom-bar" : ""
    property ShellState shellState
    color: Theme.surfaceContainerLow

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Qt.rgba(Theme.outlineVariant.r, Theme.outlineVariant.g, Theme.outlineVariant.b, 0.45)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        RailSlot {
            objectName: bar.visible ? "nav-slot-home" : ""
            Layout.fillWidth: true
            pillWidth: 52
            text: "明细"; iconName: "receipt_long_outlined"; selectedIconName: "receipt_long"
            selected: Router.currentBranch === ShellBranches.home
            onClicked: Router.goBranch(ShellBranches.home)
        }
        RailSlot {
            objectName: bar.visible ? "nav-slot-stats" : ""
            Layout.fillWidth: true
            pillWidth: 52
            text: "统计"; iconName: "pie_chart_outline"; selectedIconName: "pie_chart"
            selected: Router.currentBranch === ShellBranches.stats
            onClicked: Router.goBranch(ShellBranches.stats)
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            VoiceHoldAddRecordRegion {
                id: addRegion
                anchors.centerIn: parent
                voiceEnabled: VoiceEntryOpener.speechInputAvailable && VoiceEntryOpener.longPressQuickRecord
                              && !VoiceEntryOpener.appLocked
                openSheetFirst: VoiceEntryOpener.longPressOpensSheetFirst
                AddRecordButton {
                    objectName: bar.visible ? "add-record" : ""
                    tipOnRequestOnly: addRegion.voiceEnabled
                    onClicked: if (addRegion.takeTap()) bar.shellState.openNewRecord()
                }
            }
        }
        RailSlot {
            objectName: bar.visible ? "nav-slot-assets" : ""
            Layout.fillWidth: true
            pillWidth: 52
            text: "资产"; iconName: "account_balance_wallet_outlined"; selectedIconName: "account_balance_wallet"
            selected: Router.currentBranch === ShellBranches.assets
            onClicked: Router.goBranch(ShellBranches.assets)
        }
        RailSlot {
            objectName: bar.visible ? "nav-slot-more" : ""
            Layout.fillWidth: true
            pillWidth: 52
            text: "更多"; iconName: "grid_view_outlined"; selectedIconName: "grid_view_rounded"
            badgeCount: bar.shellState ? bar.shellState.draftBadgeCount : 0
            selected: Router.currentBranch === ShellBranches.more
            onClicked: Router.goBranch(ShellBranches.more)
        }
    }
}
