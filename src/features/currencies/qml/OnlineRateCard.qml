import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The online-rate card of the currencies page, drawn from `card`
// (OnlineRateCard): the online switch, then either the offline note or the
// automatic-sync switch, the source and last-sync lines and the two buttons.
// Every control is disabled while a synchronisation runs.
ZorvelSettingsSection {
    id: root
    objectName: "online_rate_card"
    title: "在线汇率"
    property var card
    signal enableSwitched(bool value)
    signal autoSwitched(bool value)
    signal syncRequested()
    signal sourceRequested()

    ZorvelSwitchRow {
        width: parent ? parent.width : 0
        switchObjectName: "online-rate-enable-switch"
        title: "联网获取汇率"
        subtitle: "开启后支持一键刷新与每 24 小时自动更新汇率"
        isOn: root.card.enabled
        enabled: !root.card.syncing
        onSwitched: value => root.enableSwitched(value)
    }
    Label {
        objectName: "online-rate-offline-note"
        visible: !root.card.enabled
        width: parent ? parent.width : 0
        leftPadding: 16
        rightPadding: 16
        topPadding: 2
        bottomPadding: 12
        text: "默认离线（未开启联网汇率） · 外币账户与新账单按下方手动汇率折算成人民币统计。"
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.onSurfaceVariant
    }
    ZorvelSwitchRow {
        visible: root.card.enabled
        width: parent ? parent.width : 0
        switchObjectName: "online-rate-auto-switch"
        title: "自动同步（每 24 小时）"
        subtitle: "距上次成功同步满 24 小时后自动静默刷新已添加的外币汇率"
        isOn: root.card.autoSync
        enabled: !root.card.syncing
        onSwitched: value => root.autoSwitched(value)
    }
    ColumnLayout {
        visible: root.card.enabled
        width: parent ? parent.width : 0
        spacing: 4
        Label {
            objectName: "online-rate-source-line"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 4
            textFormat: Text.PlainText
            text: root.card.sourceLine
            wrapMode: Text.WrapAnywhere
            font.pixelSize: 13
            color: Theme.onSurfaceVariant
        }
        Label {
            objectName: "online-rate-last-sync-status"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            textFormat: Text.PlainText
            text: root.card.lastSyncLine
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.onSurfaceVariant
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.topMargin: 8
            spacing: 12
            ZorvelSoftButton {
                objectName: "online-rate-sync-now"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: root.card.syncing ? "" : "sync_rounded"
                text: root.card.syncing ? "同步中…" : "立即同步汇率"
                enabled: !root.card.syncing
                onClicked: root.syncRequested()
                BusyIndicator {
                    visible: root.card.syncing
                    running: visible
                    width: 18
                    height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                }
            }
            ZorvelSoftButton {
                objectName: "online-rate-source-btn"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "tune_rounded"
                text: "自定义汇率源"
                enabled: !root.card.syncing
                onClicked: root.sourceRequested()
            }
        }
    }
}
