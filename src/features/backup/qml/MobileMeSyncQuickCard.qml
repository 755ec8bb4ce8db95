import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui
// Qt 6.4's type registrar leaves this view model's base class out of its
// type description, so qmllint cannot see the inherited state and signals:
// the file is left out of its checks.
// qmllint disable

// The 我的 page's one-tap card outside the desktop layout: the summary of
// sync and backup and one button ("立即同步" when the cloud is ready, else
// "立即备份"); a tap elsewhere on the card opens the backup page. The card
// never navigates after its action; a conflict opens the conflict dialog.
AbstractButton {
    id: card
    objectName: "me-mobile-sync-quick-card"
    property color backgroundColor: Theme.cardColor

    implicitHeight: Math.max(72, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 14
    rightPadding: 14
    topPadding: 12
    bottomPadding: 12
    hoverEnabled: true
    onClicked: Router.push("/backup")

    MobileMeSyncQuickCardNotifier {
        id: vm
        onMessage: text => { ShellMessages.clearAll(); ShellMessages.showShort(text) }
        onConflictMet: input => conflict.showCloudSyncConflictResolutionDialog(input)
    }

    CloudSyncConflictDialog {
        id: conflict
        onUseLocalChosen: vm.resolveWithLocal()
        onUseRemoteChosen: vm.resolveWithRemote()
    }

    background: Rectangle {
        radius: 16
        color: card.hovered ? Theme.mix(card.backgroundColor, Theme.onSurface, 0.03) : card.backgroundColor
    }

    contentItem: RowLayout {
        id: row
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 12
            color: vm.state.needsAttention ? Theme.alpha(Theme.error, 0.12) : Theme.primaryContainer
            ZorvelIcon {
                anchors.centerIn: parent
                implicitWidth: 22
                implicitHeight: 22
                name: vm.state.needsAttention ? "sync_problem_rounded"
                    : vm.state.cloudReady ? "cloud_sync_rounded" : "archive_rounded"
                color: vm.state.needsAttention ? Theme.error : Theme.onPrimaryContainer
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Label {
                Layout.fillWidth: true
                text: "快捷同步与备份"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Label {
                objectName: "me-mobile-sync-quick-status"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: vm.state.statusText
                font.pixelSize: 12
                font.weight: vm.state.statusAlert ? Font.DemiBold : Font.Normal
                color: vm.state.statusAlert ? Theme.error : Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
        }

        ZorvelSoftButton {
            objectName: "me-mobile-sync-quick-action"
            compact: true
            enabled: !vm.state.busy
            text: vm.state.busy ? "" : vm.state.actionLabel
            Layout.preferredWidth: Math.max(implicitWidth, 84)
            onClicked: vm.oneTap()
            BusyIndicator {
                anchors.centerIn: parent
                width: 18
                height: 18
                visible: vm.state.busy
                running: visible
            }
        }
    }
}
