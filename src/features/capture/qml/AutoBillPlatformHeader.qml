import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The capture header above the drafts inbox on phones and tablets: the
// Android status card (the two permission badges, "策略与权限" and the overlay
// strip), the iOS Shortcuts card or the HarmonyOS card, as the page's
// platform flags choose; nothing on desktop windows. Every button runs an
// operation of the page.
Item {
    id: header
    property AutoBillPageNotifier notifier // qmllint disable property
    signal strategyRequested()
    signal guideRequested()

    readonly property int kind: header.notifier ? header.notifier.headerKind : AutoBillHeaders.none // qmllint disable
    visible: kind !== AutoBillHeaders.none
    implicitHeight: visible ? loader.implicitHeight : 0

    function badgeFill(label) { return Theme[header.notifier.badgeColors(label).background] } // qmllint disable
    function badgeInk(label) { return Theme[header.notifier.badgeColors(label).text] } // qmllint disable

    Loader {
        id: loader
        width: parent.width
        sourceComponent: header.kind === AutoBillHeaders.iosShortcuts ? iosCard
                       : header.kind === AutoBillHeaders.harmony ? ohosCard
                       : header.kind === AutoBillHeaders.androidStatus ? androidCard : null
    }

    Component {
        id: androidCard
        Rectangle {
            objectName: "auto_bill_status_card"
            implicitHeight: androidColumn.implicitHeight + 24
            radius: 16
            color: Theme.cardColor
            ColumnLayout {
                id: androidColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                spacing: 10
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Row {
                        spacing: 6
                        height: 34
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "通知监听"
                            font.pixelSize: 13
                            color: Theme.onSurfaceVariant
                        }
                        StatusBadge {
                            objectName: "auto_bill_notif_status_badge"
                            anchors.verticalCenter: parent.verticalCenter
                            text: header.notifier.notificationLabel // qmllint disable unqualified
                            fill: header.badgeFill(text) // qmllint disable unqualified
                            ink: header.badgeInk(text) // qmllint disable unqualified
                        }
                    }
                    Row {
                        spacing: 6
                        height: 34
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "无障碍"
                            font.pixelSize: 13
                            color: Theme.onSurfaceVariant
                        }
                        StatusBadge {
                            objectName: "auto_bill_status_badge"
                            anchors.verticalCenter: parent.verticalCenter
                            text: header.notifier.accessibilityLabel // qmllint disable unqualified
                            fill: header.badgeFill(text) // qmllint disable unqualified
                            ink: header.badgeInk(text) // qmllint disable unqualified
                        }
                    }
                    ZorvelSoftButton {
                        objectName: "auto_bill_open_strategy_sheet_button"
                        compact: true
                        text: "策略与权限"
                        onClicked: header.strategyRequested() // qmllint disable unqualified
                    }
                }
                OverlayPermissionWarningStrip {
                    Layout.fillWidth: true
                    visible: header.notifier.overlayWarning // qmllint disable unqualified
                    onAuthorize: header.notifier.openSystemOverlaySettings() // qmllint disable unqualified
                }
            }
        }
    }

    Component {
        id: iosCard
        Rectangle {
            objectName: "auto_bill_ios_shortcuts_card"
            implicitHeight: iosRow.implicitHeight + 24
            radius: 16
            color: Theme.cardColor
            Flow {
                id: iosRow
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                spacing: 8
                Row {
                    spacing: 8
                    height: 34
                    ZorvelIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "bolt_rounded"
                        width: 20
                        height: 20
                        color: Theme.primary
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "iOS 快捷指令"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                    StatusBadge {
                        objectName: "auto_bill_status_badge"
                        anchors.verticalCenter: parent.verticalCenter
                        text: header.notifier.accessibilityLabel // qmllint disable unqualified
                    }
                }
                ZorvelSoftButton {
                    objectName: "auto_bill_ios_guide_button"
                    compact: true
                    text: "绑定向导"
                    onClicked: header.guideRequested() // qmllint disable unqualified
                }
                ZorvelSoftButton {
                    objectName: "auto_bill_open_strategy_sheet_button"
                    compact: true
                    text: "策略设置"
                    onClicked: header.strategyRequested() // qmllint disable unqualified
                }
            }
        }
    }

    Component {
        id: ohosCard
        Rectangle {
            objectName: "auto_bill_status_card"
            implicitHeight: ohosColumn.implicitHeight + 24
            radius: 16
            color: Theme.cardColor
            ColumnLayout {
                id: ohosColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                spacing: 10
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Row {
                        spacing: 8
                        height: 34
                        ZorvelIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "accessibility_new_rounded"
                            width: 20
                            height: 20
                            color: Theme.primary
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "后台屏幕抓取"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                        }
                        StatusBadge {
                            objectName: "auto_bill_status_badge"
                            anchors.verticalCenter: parent.verticalCenter
                            text: header.notifier.accessibilityLabel // qmllint disable unqualified
                        }
                    }
                    ZorvelSoftButton {
                        objectName: "auto_bill_open_strategy_sheet_button"
                        compact: true
                        text: "策略设置"
                        onClicked: header.strategyRequested() // qmllint disable unqualified
                    }
                }
                Rectangle {
                    objectName: "auto_bill_ohos_guide_strip"
                    Layout.fillWidth: true
                    implicitHeight: ohosText.implicitHeight + 16
                    radius: 12
                    color: Theme.secondaryContainer
                    Label {
                        id: ohosText
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 10 }
                        text: "HarmonyOS 快捷识账指引：指关节截屏 → 左下角分享给Brisaleth一步离线识账 · 长按桌面图标快捷菜单或添加桌面万能卡片。"
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Theme.onSecondaryContainer
                    }
                }
            }
        }
    }
}
