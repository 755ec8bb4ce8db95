pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The content of the trend's scope picker: all counted accounts, the
// built-in categories, the custom groups and every account. Picking a row
// sets the scope and closes the picker.
Item {
    id: root
    objectName: "trend-scope-picker-dialog"
    property var host
    property var trend
    readonly property bool dialogForm: !!(host && host.dialogForm !== undefined ? host.dialogForm : true)
    implicitWidth: 460
    implicitHeight: Math.min(620, list.contentHeight + header.height + 24)

    function pick(key) {
        trend.chooseScope(key)
        if (host)
            host.close(key)
    }

    RowLayout {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        height: 40
        Label {
            text: "选择目标账户范围"
            font.pixelSize: 18
            font.weight: Font.Bold
            color: Theme.onSurface
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        ZorvelCloseButton {
            objectName: "trend-scope-picker-close"
            visible: Adaptive.useCenteredModalDialog
            onClicked: if (root.host) root.host.close(undefined)
        }
    }

    Flickable {
        id: list
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom; topMargin: 8 }
        contentHeight: column.implicitHeight + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Column {
            id: column
            width: list.width
            ScopeRow { scopeKey: "all"; label: "全部有效资产" }
            SectionLabel { text: "按内置分类" }
            ScopeRow { scopeKey: "category:0"; label: "资金账户" }
            ScopeRow { scopeKey: "category:6"; label: "信用卡" }
            ScopeRow { scopeKey: "category:99"; label: "借出债权" }
            ScopeRow { scopeKey: "category:100"; label: "借入债务" }
            SectionLabel { text: "按自定义分组"; visible: root.trend.pickerGroups.length > 0 }
            Repeater {
                model: root.trend.pickerGroups
                ScopeRow {
                    required property string modelData
                    scopeKey: "group:" + modelData
                    label: modelData
                }
            }
            SectionLabel { text: "单个账户" }
            Repeater {
                model: root.trend.pickerAccounts
                ScopeRow {
                    required property var modelData
                    scopeKey: modelData.scopeKey
                    label: modelData.name
                    account: modelData
                }
            }
        }
    }

    component SectionLabel: Label {
        textFormat: Text.PlainText
        leftPadding: 20
        topPadding: 12
        bottomPadding: 4
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.onSurfaceVariant
    }

    component ScopeRow: AbstractButton {
        id: row
        property string scopeKey
        property string label
        property var account: null
        readonly property bool selected: root.trend.scopeKey === scopeKey
        objectName: "trend-scope-" + scopeKey
        width: column.width
        height: account ? 60 : 48
        hoverEnabled: true
        leftPadding: 20
        rightPadding: 20
        topPadding: 0
        bottomPadding: 0
        onClicked: root.pick(scopeKey)
        background: Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            radius: 12
            color: row.selected ? Theme.secondaryContainer
                 : row.hovered ? Theme.alpha(Theme.onSurface, 0.06) : "transparent"
        }
        contentItem: RowLayout {
            spacing: 12
            AssetIconAvatar {
                visible: !!row.account
                size: 34
                iconKey: row.account ? row.account.iconKey : ""
                colorHex: row.account ? row.account.colorHex : ""
                name: row.account ? row.account.name : ""
                accountType: row.account ? row.account.type : 0
                subType: row.account ? row.account.subType : undefined
                darkTheme: Theme.dark
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    textFormat: Text.PlainText
                    text: row.label
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    color: Theme.onSurface
                    font.weight: row.selected ? Font.DemiBold : Font.Normal
                }
                Label {
                    visible: !!row.account && row.account.subtitle !== ""
                    textFormat: Text.PlainText
                    text: row.account ? row.account.subtitle : ""
                    font.pixelSize: 12
                    color: row.account && row.account.hidden ? (Theme.dark ? "#FFB74D" : "#EF6C00") : Theme.onSurfaceVariant
                }
            }
            Label {
                visible: !!row.account
                textFormat: Text.PlainText
                text: row.account ? row.account.balanceText : ""
                color: Theme.onSurface
                font.weight: Font.DemiBold
            }
            ZorvelIcon {
                visible: row.selected
                name: "check"
                width: 20
                height: 20
                color: Theme.primary
            }
        }
    }
}
