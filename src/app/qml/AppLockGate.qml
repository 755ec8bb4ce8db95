import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The app lock's gate. It lies above everything the window shows, the popup
// layer included (dialogs, sheets, menus and tooltips), so while it shields
// nothing of the ledger is drawn and no pointer or key reaches it, while the
// app below keeps its state: routes, scroll positions, an open dialog and
// its typed text reappear unchanged after unlocking. Loading panel, error
// shield or lock screen; the forgotten-PIN help lies above the shield in
// the gate's own stack.
//
// How it covers popups: in Qt Quick, dialogs, sheets, menus and tooltips live
// in the window's popup layer (Overlay, z 1000001), above every page. The
// gate is therefore parented to the overlay's parent (the window's root
// item, asked of the window's attached Overlay: the gate's own would follow
// the parent it sets) with a higher z, so it is drawn over and takes the
// pointer before every popup, and nothing is closed or hidden. It holds the
// key focus (given back after unlocking), accepts every ShortcutOverride but
// Ctrl+Q so no QML shortcut or popup Escape fires behind it, and keeps its
// help panel inside itself (a Popup would lie under it).
FocusScope {
    id: gate
    objectName: "app_lock_gate"
    // Hidden, it takes no pointer, key or tab focus; `enabled` stays as it is,
    // so that locking does not run every key's enabled bindings as well.
    visible: lock.shielded

    readonly property bool helpOpen: help.visible
    // How many digits are typed (the dots); the digits stay in the notifier.
    readonly property int digitsEntered: lock.digitsEntered
    property Item focusBeforeLock: null

    AppLockGateNotifier { // qmllint disable property
        id: lock
        onChanged: if (mode === AppLockCodes.lockScreen) gate.lockScreenNeeded = true
    }

    function wrapFocus(forward) {
        let next = Window.activeFocusItem ? Window.activeFocusItem.nextItemInFocusChain(forward) : null
        let inside = next
        while (inside && inside !== gate)
            inside = inside.parent
        if (!inside)
            keys.forceActiveFocus()
        else
            next.forceActiveFocus()
    }

    onVisibleChanged: {
        if (visible) {
            focusBeforeLock = Window.activeFocusItem
            keys.forceActiveFocus()
        } else {
            help.visible = false
            if (focusBeforeLock)
                focusBeforeLock.forceActiveFocus()
            focusBeforeLock = null
        }
    }
    Component.onCompleted: if (visible) keys.forceActiveFocus()

    // While it shields the gate keeps the key focus: an item of the app that
    // takes it (a page completing behind) gets it back after the unlock.
    function keepFocus() {
        if (!visible)
            return
        let f = Window.activeFocusItem
        while (f && f !== gate)
            f = f.parent
        if (f)
            return
        if (Window.activeFocusItem)
            focusBeforeLock = Window.activeFocusItem
        keys.forceActiveFocus()
    }
    Connections {
        target: gate.Window.window
        function onActiveFocusItemChanged() { gate.keepFocus() }
    }

    // Nothing reaches the app's shortcuts (Ctrl+Q still quits), and only
    // the lock screen takes digits.
    Keys.onShortcutOverride: (event) => {
        const quit = (event.modifiers & Qt.ControlModifier) && event.key === Qt.Key_Q
        event.accepted = !quit
    }
    Keys.onPressed: (event) => {
        event.accepted = true
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            gate.wrapFocus(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
            return
        }
        if (gate.helpOpen) {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back)
                help.visible = false
            return
        }
        if (lock.mode !== AppLockCodes.lockScreen || lock.busy)
            return
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        if (event.key === Qt.Key_Backspace) {
            lock.backspace()
            return
        }
        if (event.isAutoRepeat)
            return
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Delete) {
            lock.clear()
            return
        }
        if (event.key >= Qt.Key_0 && event.key <= Qt.Key_9)
            lock.pressDigit(String(event.key - Qt.Key_0))
    }

    // Everything under the gate is out of reach while it shields.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    // The gate's own focus item; keys of every item inside reach the
    // gate's handlers below.
    Item {
        id: keys
        anchors.fill: parent
        focus: true
    }

    Rectangle {
        objectName: "app_lock_loading_shield"
        anchors.fill: parent
        color: Theme.surface
        visible: lock.mode === AppLockCodes.loading
        ZorvelLoading { anchors.centerIn: parent }
    }

    Item {
        objectName: "app_lock_error_shield_page"
        anchors.fill: parent
        visible: lock.mode === AppLockCodes.errorShield
        ColumnLayout {
            objectName: "app_lock_error_shield"
            anchors.centerIn: parent
            width: Math.min(340, parent.width - 48)
            spacing: 12
            ZorvelIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "lock_outline"
                color: Theme.error
                width: 44
                height: 44
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Brisaleth已启用隐私保护"
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "应用安全锁配置读取异常，已自动遮蔽账本界面以保护您的数据安全。"
                color: Theme.onSurfaceVariant
            }
            ZorvelTextButton {
                objectName: "app_lock_error_help_button"
                Layout.alignment: Qt.AlignHCenter
                text: "查看恢复说明"
                onClicked: help.visible = true
            }
        }
    }

    // The lock screen is made the first time it is needed (a configured
    // lock at start, or the first lock after enabling one) and kept: a start
    // without a lock never builds the keypad.
    property bool lockScreenNeeded: false
    Loader {
        anchors.fill: parent
        active: gate.lockScreenNeeded || lock.mode === AppLockCodes.lockScreen
        sourceComponent: lockScreen
    }
    Component {
        id: lockScreen
        Flickable {
            objectName: "app_lock_shield_page"
            anchors.fill: parent
            visible: lock.mode === AppLockCodes.lockScreen // qmllint disable unqualified
            contentHeight: Math.max(height, screen.implicitHeight + 48)
            clip: true

            ColumnLayout {
                id: screen
                objectName: "app_lock_overlay"
                width: Math.min(340, gate.width - 32) // qmllint disable unqualified
                x: (gate.width - width) / 2 // qmllint disable unqualified
                y: Math.max(24, (parent.height - implicitHeight) / 2)
                spacing: 10

                ZorvelIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "lock_outline"
                    color: Theme.primary
                    width: 44
                    height: 44
                }
                Label {
                    objectName: "app_lock_title"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Brisaleth已锁定"
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: Adaptive.isDesktop ? "请使用键盘输入或点击 " + lock.pinLength + " 位数字密码解锁" // qmllint disable unqualified
                                             : "请输入 " + lock.pinLength + " 位数字密码解锁"
                    color: Theme.onSurfaceVariant
                }
                Row {
                    objectName: "app_lock_pin_dots"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    spacing: 14
                    Repeater {
                        model: lock.pinLength // qmllint disable unqualified
                        Rectangle {
                            required property int index
                            width: 14
                            height: 14
                            radius: 7
                            border.width: 1.5
                            border.color: Theme.primary
                            color: index < lock.digitsEntered ? Theme.primary : "transparent" // qmllint disable unqualified
                        }
                    }
                }
                Label {
                    objectName: "app_lock_message"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 40
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: lock.message // qmllint disable unqualified
                    color: Theme.error
                }
                GridLayout {
                    Layout.alignment: Qt.AlignHCenter
                    columns: 3
                    rowSpacing: 12
                    columnSpacing: 12
                    Repeater {
                        model: ["1", "2", "3", "4", "5", "6", "7", "8", "9"]
                        AppLockKey {
                            required property string modelData
                            digit: modelData
                            enabled: !lock.busy && !lock.coolingDown // qmllint disable unqualified
                            onPressedDigit: d => { lock.pressDigit(d); keys.forceActiveFocus() }
                        }
                    }
                    Button {
                        objectName: "app_lock_key_clear"
                        Layout.preferredWidth: 72
                        Layout.preferredHeight: 56
                        flat: true
                        text: "清空"
                        enabled: !lock.busy && !lock.coolingDown // qmllint disable unqualified
                        focusPolicy: Qt.TabFocus
                        onClicked: { lock.clear(); keys.forceActiveFocus() } // qmllint disable unqualified
                    }
                    AppLockKey {
                        digit: "0"
                        enabled: !lock.busy && !lock.coolingDown // qmllint disable unqualified
                        onPressedDigit: d => { lock.pressDigit(d); keys.forceActiveFocus() }
                    }
                    Button {
                        id: backspaceKey
                        objectName: "app_lock_key_backspace"
                        Layout.preferredWidth: 72
                        Layout.preferredHeight: 56
                        flat: true
                        enabled: !lock.busy && !lock.coolingDown // qmllint disable unqualified
                        focusPolicy: Qt.TabFocus
                        hoverEnabled: true
                        Accessible.name: "退格"
                        contentItem: Item {
                            ZorvelIcon {
                                anchors.centerIn: parent
                                name: "backspace_outlined"
                                color: Theme.onSurface
                                width: 24
                                height: 24
                            }
                        }
                        // The tip lies inside the gate: a ToolTip popup would
                        // lie under it.
                        Rectangle {
                            objectName: "app_lock_backspace_tip"
                            visible: backspaceKey.hovered
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.top
                            anchors.bottomMargin: 4
                            width: tipLabel.implicitWidth + 16
                            height: tipLabel.implicitHeight + 8
                            radius: 6
                            color: Theme.onSurface
                            Label {
                                id: tipLabel
                                anchors.centerIn: parent
                                text: "退格"
                                font.pixelSize: 12
                                color: Theme.surface
                            }
                        }
                        onClicked: { lock.backspace(); keys.forceActiveFocus() } // qmllint disable unqualified
                    }
                }
                ZorvelTextButton {
                    objectName: "app_lock_forgot_button"
                    Layout.alignment: Qt.AlignHCenter
                    text: "忘记密码？"
                    onClicked: help.visible = true // qmllint disable unqualified
                }
            }
        }
    }

    // The forgotten-PIN help, above the shield in the gate's own stack.
    Rectangle {
        id: help
        objectName: "app_lock_help"
        anchors.fill: parent
        visible: false
        color: Qt.rgba(0, 0, 0, 0.4)
        onVisibleChanged: if (!visible) keys.forceActiveFocus()
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(440, parent.width - 32)
            height: helpColumn.implicitHeight + 48
            radius: 16
            color: Theme.modalSurface
            ColumnLayout {
                id: helpColumn
                anchors.fill: parent
                anchors.margins: 24
                spacing: 16
                Label {
                    text: "忘记安全锁密码？"
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: Theme.onSurfaceVariant
                    textFormat: Text.PlainText
                    text: Adaptive.isDesktop
                          ? "Brisaleth采用纯本地无账号隐私架构，您的密码仅以加盐迭代哈希形式保存在本机，没有任何云端后门可跳过验证。\n\n若确实遗忘密码，可退出程序并清理本机应用数据目录以重置数据库，随后重新导入您此前保存的 .zorvel 本地备份或通过 WebDAV / S3 云同步恢复账本。"
                          : "Brisaleth采用纯本地无账号隐私架构，您的密码仅以加盐迭代哈希形式保存在本机，没有任何云端后门可跳过验证。\n\n若确实遗忘密码且未开启生物识别，可在系统设置中清除应用数据后，重新导入您此前保存的 .zorvel 本地备份或 WebDAV 备份恢复账本。"
                }
                ZorvelFilledButton {
                    objectName: "app_lock_help_close_button"
                    Layout.alignment: Qt.AlignRight
                    text: "知道了"
                    onClicked: help.visible = false
                }
            }
        }
    }
}
