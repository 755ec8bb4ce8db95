import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The transfer's two accounts: the paying one above the receiving one,
// with a swap button between them; each row opens the account picker,
// whose "管理账户" is reported by manageRequested().
Rectangle {
    id: card
    required property var model
    signal manageRequested()
    implicitHeight: col.implicitHeight + 20
    radius: 14
    color: Theme.nestedSurfaceColor

    function nameOf(id) {
        for (let i = 0; i < model.lists.accounts.length; ++i)
            if (model.lists.accounts[i].id === id)
                return model.lists.accounts[i].name
        return ""
    }
    property bool pickingTarget: false

    component AccountRow: AbstractButton {
        id: row
        property string caption
        property string value
        Layout.fillWidth: true
        implicitHeight: 48
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        background: Rectangle { radius: 10; color: row.hovered ? Theme.alpha(Theme.onSurface, 0.05) : "transparent" }
        contentItem: RowLayout {
            Label { text: row.caption; color: Theme.onSurfaceVariant; font.pixelSize: 13; textFormat: Text.PlainText }
            Item { Layout.fillWidth: true }
            Label { textFormat: Text.PlainText; text: row.value !== "" ? row.value : "请选择"; font.pixelSize: 15; font.weight: Font.DemiBold
                    color: row.value !== "" ? Theme.onSurface : Theme.onSurfaceVariant }
            ZorvelIcon { width: 18; height: 18; name: "chevron_right_rounded"; color: Theme.onSurfaceVariant }
        }
    }

    ColumnLayout {
        id: col
        x: 10; y: 10
        width: card.width - 20
        spacing: 2
        AccountRow { objectName: "transfer-from"; caption: "转出账户"; value: card.nameOf(card.model.entry.fromAssetId)
                     onClicked: { card.pickingTarget = false; picker.choose({ accounts: card.model.lists.accounts,
                                  selectedId: card.model.entry.fromAssetId, title: "转出账户" }) } }
        RowLayout {
            Layout.fillWidth: true
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.alpha(Theme.outlineVariant, 0.6) }
            EditorBarButton { objectName: "transfer-swap"; iconName: "swap_vert_rounded"; tip: "交换"
                               onClicked: card.model.swapTransferAccounts() }
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.alpha(Theme.outlineVariant, 0.6) }
        }
        AccountRow { objectName: "transfer-to"; caption: "转入账户"; value: card.nameOf(card.model.entry.toAssetId)
                     onClicked: { card.pickingTarget = true; picker.choose({ accounts: card.model.lists.accounts,
                                  selectedId: card.model.entry.toAssetId, title: "转入账户" }) } }
    }
    ZorvelAccountPicker {
        id: picker
        onFinished: r => {
            if (r.openedManager) {
                card.manageRequested()
                return
            }
            if (r.selectedId === undefined) return
            if (card.pickingTarget) card.model.selectToAccount(r.selectedId)
            else card.model.selectFromAccount(r.selectedId)
        }
    }
}
