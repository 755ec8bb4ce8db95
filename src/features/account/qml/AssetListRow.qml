import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One account of the account list: avatar, name with the "信用" badge, the
// subtitle (a card's due text in the error colour when overdue) and the
// amount column with its pending line. The desktop form adds the hover
// tint, the drag handle, the manager's edit button and the context menu;
// the touch form is the plain row. `info` is one row of the list's view
// model; every action goes out as a signal.
Item {
    id: row
    property var info: ({})
    property bool desktop: Adaptive.isDesktop
    property bool manager: false
    property bool reorderEnabled: true
    property bool hovered: hover.hovered
    readonly property bool loan: info.loan === true
    readonly property bool selected: info.selected === true

    signal open()
    signal edit()
    signal customizeIcon()
    signal toggleHidden()
    signal trend()
    signal manageDebts()
    signal newRecord()
    // The list whose drag the handle starts, and this row's place in it.
    property ZorvelReorderableList reorderList: null
    property int rowIndex: -1

    objectName: "asset-item-" + info.id
    implicitHeight: desktop ? 60 : 64

    Rectangle {
        objectName: "asset-" + (row.info.name || "")
        anchors.fill: parent
        anchors.margins: row.selected && !row.desktop ? 2 : 0
        radius: 10
        color: row.selected ? Theme.alpha(Theme.secondaryContainer, row.hovered ? 0.65 : 0.5)
             : row.hovered && row.desktop ? Theme.alpha(Theme.surfaceContainerHighest, 0.45) : "transparent"
    }

    HoverHandler { id: hover; enabled: row.desktop }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton && row.desktop) {
                const p = mapToItem(row, mouse.x, mouse.y)
                menu.popup(row, p.x, p.y)
            } else if (mouse.button === Qt.LeftButton) {
                row.open()
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: row.desktop ? 4 : 12
        anchors.rightMargin: 12
        spacing: 10

        Item {
            objectName: "asset-drag-handle-" + row.info.id
            visible: row.desktop && row.reorderEnabled
            Layout.preferredWidth: 22
            Layout.fillHeight: true
            ZorvelIcon {
                anchors.centerIn: parent
                name: "drag_indicator_rounded"
                implicitWidth: 18
                implicitHeight: 18
                color: Theme.alpha(Theme.onSurfaceVariant, row.hovered ? 0.9 : 0.45)
            }
            ZorvelReorderArea {
                anchors.fill: parent
                list: row.reorderList
                index: row.rowIndex
                handle: true
            }
        }
        Item { visible: row.desktop && !row.reorderEnabled; Layout.preferredWidth: 8 }

        AssetIconAvatar {
            size: row.desktop ? 36 : 38
            iconKey: row.info.icon || ""
            colorHex: row.info.color || ""
            name: row.info.name || ""
            accountType: row.info.type || 0
            subType: row.info.subType
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    Layout.fillWidth: implicitWidth > width
                    Layout.maximumWidth: implicitWidth
                    textFormat: Text.PlainText
                    text: row.info.name || ""
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.weight: row.selected ? Font.DemiBold : Font.Medium
                    color: Theme.onSurface
                }
                Rectangle {
                    objectName: "asset-credit-badge-" + row.info.id
                    visible: row.info.creditBadge === true
                    radius: 8
                    color: Theme.dark ? "#5B4300" : "#FFE2A8"
                    implicitWidth: badgeText.implicitWidth + 12
                    implicitHeight: 18
                    Label { id: badgeText; anchors.centerIn: parent; text: "信用"; font.pixelSize: 11; font.weight: Font.DemiBold; color: Theme.dark ? "#FFE2A8" : "#5B4300" }
                }
                Item { Layout.fillWidth: true }
            }
            RowLayout {
                visible: (row.info.subtitle || "") !== ""
                Layout.fillWidth: true
                spacing: 0
                Label {
                    objectName: "asset-due-" + row.info.id
                    visible: (row.info.dueText || "") !== ""
                    textFormat: Text.PlainText
                    text: (row.info.dueText || "") + ((row.info.subtitleRest || "") !== "" ? " · " : "")
                    font.pixelSize: 12
                    font.weight: row.info.dueOverdue ? Font.DemiBold : Font.Normal
                    color: row.info.dueOverdue ? Theme.error : Theme.onSurfaceVariant
                }
                Label {
                    objectName: "asset-subtitle-" + row.info.id
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: (row.info.dueText || "") !== "" ? (row.info.subtitleRest || "") : (row.info.subtitle || "")
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }
        }

        ColumnLayout {
            Layout.maximumWidth: row.desktop ? 128 : 132
            Layout.preferredWidth: Math.min(Layout.maximumWidth, Math.max(amountLabel.implicitWidth, pendingLabel.implicitWidth))
            spacing: 1
            Label {
                id: amountLabel
                objectName: "asset-amount-" + row.info.id
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                textFormat: Text.PlainText
                text: row.info.amount || ""
                font.pixelSize: 15
                font.weight: row.info.quiet ? Font.Normal : Font.DemiBold
                color: row.info.quiet ? Theme.onSurfaceVariant : Theme.onSurface
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
            }
            Label {
                id: pendingLabel
                objectName: "asset-pending-" + row.info.id
                visible: (row.info.pending || "") !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                textFormat: Text.PlainText
                text: row.info.pending || ""
                font.pixelSize: 12
                color: row.info.pendingAlert ? Theme.error : Theme.onSurfaceVariant
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
            }
        }

        ZorvelIconButton {
            objectName: "manage-edit-asset-" + row.info.id
            visible: row.desktop && row.manager
            size: 32
            glyphSize: 18
            iconName: "edit_outlined"
            tip: row.loan ? "编辑借贷项目" : "编辑账户"
            onClicked: row.edit()
        }
    }

    ZorvelMenu {
        id: menu
        objectName: "asset-context-menu-" + row.info.id
        ZorvelMenuItem { objectName: "asset-menu-view"; text: row.loan ? "查看借贷详情" : "查看账户流水"; onTriggered: row.open() }
        ZorvelMenuItem {
            objectName: "asset-menu-new-record"
            text: "记一笔到此账户"
            visible: !row.loan && !row.manager
            height: visible ? 48 : 0
            onTriggered: row.newRecord()
        }
        ZorvelMenuItem { objectName: "asset-menu-edit"; text: row.loan ? "编辑借贷项目" : "编辑账户"; onTriggered: row.edit() }
        ZorvelMenuItem { objectName: "asset-menu-icon"; text: "更换图标"; onTriggered: row.customizeIcon() }
        ZorvelMenuItem {
            objectName: "asset-menu-hide"
            text: row.info.hidden ? "显示该账户金额" : "隐藏该账户金额"
            visible: !row.manager
            height: visible ? 48 : 0
            onTriggered: row.toggleHidden()
        }
        ZorvelMenuItem {
            objectName: "asset-menu-trend"
            text: "资产趋势"
            visible: !row.loan
            height: visible ? 48 : 0
            onTriggered: row.trend()
        }
        ZorvelMenuItem {
            objectName: "asset-menu-debts"
            text: "进入借贷管理"
            visible: row.loan
            height: visible ? 48 : 0
            onTriggered: row.manageDebts()
        }
    }
}
