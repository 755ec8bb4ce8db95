import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The right-hand pane of the account list while no account is selected.
ColumnLayout {
    objectName: "assets-empty-detail-guide"
    width: Math.min(360, parent ? parent.width - 48 : 360)
    spacing: 12
    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 64
        implicitHeight: 64
        radius: 32
        color: Theme.secondaryContainer
        ZorvelIcon { anchors.centerIn: parent; name: "account_balance_wallet_outlined"; implicitWidth: 28; implicitHeight: 28; color: Theme.onSecondaryContainer }
    }
    Label { Layout.alignment: Qt.AlignHCenter; text: "暂无可展示的账户流水"; font.pixelSize: 16; font.weight: Font.DemiBold; color: Theme.onSurface }
    Label {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "在左侧新建或选择任意资金账户、信用账户后，即可在此实时查看按月流水、信用账单与对账余额。"
        color: Theme.onSurfaceVariant
        font.pixelSize: 13
    }
}
