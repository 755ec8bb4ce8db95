import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "应用安全锁": switches the PIN lock on and off, changes the PIN, picks the
// lock delay and locks the app at once. Reached at "/security/app-lock".
// Every write goes through the lock's service; the rows follow the stored
// configuration, so a failed write leaves them showing what is stored.
FocusScope {
    id: page
    objectName: "app_lock_settings_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool rowsEnabled: !lock.busy

    AppLockSettingsNotifier { // qmllint disable property
        id: lock
        onNotice: text => ShellMessages.showShort(text)
    }

    function close() {
        if (route && route.isRouteLayer === true) {
            route.maybeClose()
            return
        }
        Router.pop()
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            ZorvelAppBar {
                Layout.fillWidth: true
                title: "应用安全锁"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal
                onBackRequested: page.close()
                onCloseRequested: page.close()
            }

            ZorvelLoading {
                Layout.alignment: Qt.AlignCenter
                Layout.fillHeight: true
                visible: !lock.loaded && lock.errorText === ""
            }
            Label {
                objectName: "app_lock_settings_error"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 24
                visible: lock.errorText !== ""
                textFormat: Text.PlainText
                text: lock.errorText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                color: Theme.error
            }

            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: lock.loaded
                clip: true
                contentHeight: column.implicitHeight + 32
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: column
                    width: Math.min(parent.width - 32, Adaptive.isDesktop ? 800 : 100000)
                    x: (parent.width - width) / 2
                    y: 16
                    spacing: 18

                    ZorvelSettingsSection {
                        Layout.fillWidth: true
                        title: "安全锁"
                        ZorvelSwitchRow {
                            switchObjectName: "app_lock_enable_switch"
                            objectName: "app_lock_enable_row"
                            title: "启用数字密码安全锁"
                            subtitle: lock.configured ? "切回或启动应用时需输入数字密码" : "开启后需输入数字密码才能查看账本"
                            isOn: lock.configured
                            enabled: page.rowsEnabled
                            onSwitched: value => {
                                if (value)
                                    setPinDialog.open({})
                                else
                                    verifyDialog.open({ length: lock.pinLength })
                            }
                        }
                    }

                    ZorvelSettingsSection {
                        Layout.fillWidth: true
                        title: "锁定设置"
                        ZorvelValueNavRow {
                            objectName: "app_lock_timeout_row"
                            title: "后台切回锁定延迟"
                            valueText: lock.timeoutLabel
                            tone: lock.configured ? "neutral" : "muted"
                            enabled: page.rowsEnabled && lock.configured
                            hasTapHandler: true
                            onTapped: {
                                const items = lock.timeoutChoices.map(s => ({ value: s, title: lock.labelOf(s), key: "app_lock_timeout_" + s }))
                                timeoutSheet.choose(items, lock.timeoutSeconds, "后台切回锁定延迟")
                            }
                        }
                        ZorvelValueNavRow {
                            objectName: "app_lock_change_pin_tile"
                            visible: lock.configured
                            title: "修改数字密码"
                            valueText: lock.pinLength + " 位"
                            enabled: page.rowsEnabled
                            hasTapHandler: true
                            onTapped: changeDialog.open({ currentLength: lock.pinLength })
                        }
                        ZorvelActionRow {
                            objectName: "app_lock_lock_now_button"
                            visible: lock.configured
                            title: "立即锁定"
                            enabled: page.rowsEnabled
                            onTapped: lock.lockNow()
                        }
                    }
                }
            }
        }
    }

    ZorvelOptionSheet {
        id: timeoutSheet
        onChosen: value => lock.chooseTimeout(value)
    }

    AdaptiveSheetOrDialog {
        id: setPinDialog
        maxDialogWidth: 440
        dialogObjectName: "app_lock_set_pin_dialog"
        content: Component {
            ZorvelModalScaffold {
                id: setBody
                title: "设置安全锁密码"
                property int length: 4
                property string error: ""
                function save() {
                    const pin = newPin.text.trim()
                    const confirm = confirmPin.text.trim()
                    const format = lock.pinFormatError(pin, length) // qmllint disable unqualified
                    if (format !== "") { error = format; return }
                    if (pin !== confirm) { error = "两次输入的密码不一致"; return }
                    host.close(undefined)
                    lock.enable(pin)
                }
                Component.onCompleted: newPin.focusInput()
                ColumnLayout {
                    width: parent ? parent.width : 0
                    spacing: 12
                    ZorvelSegmentedButton {
                        objectName: "set_pin_length_selector"
                        Layout.fillWidth: true
                        keyPrefix: "set_pin_length_"
                        segments: [{ value: 4, label: "4 位密码" }, { value: 6, label: "6 位密码" }]
                        value: setBody.length
                        onActivated: v => {
                            setBody.length = v
                            newPin.clear()
                            confirmPin.clear()
                            setBody.error = ""
                        }
                    }
                    AppLockPinField {
                        id: newPin
                        Layout.fillWidth: true
                        inputObjectName: "new_pin_input"
                        label: "输入 " + setBody.length + " 位数字密码"
                        length: setBody.length
                        onAccepted: confirmPin.focusInput()
                    }
                    AppLockPinField {
                        id: confirmPin
                        Layout.fillWidth: true
                        inputObjectName: "confirm_pin_input"
                        label: "再次确认 " + setBody.length + " 位数字密码"
                        length: setBody.length
                        errorText: setBody.error
                        onAccepted: setBody.save()
                    }
                }
                actions: [
                    ZorvelTextButton { text: "取消"; onClicked: setBody.host.close(undefined) },
                    ZorvelFilledButton { objectName: "confirm_set_pin_button"; text: "保存"; onClicked: setBody.save() }
                ]
            }
        }
    }

    AdaptiveSheetOrDialog {
        id: changeDialog
        maxDialogWidth: 440
        dialogObjectName: "app_lock_change_pin_dialog"
        content: Component {
            ZorvelModalScaffold {
                id: changeBody
                title: "修改数字密码"
                property int currentLength: 4
                property int newLength: currentLength
                property string error: ""
                // The service's refusal of the current PIN (a miss, a
                // cooldown): the dialog stays with what was typed.
                property string currentError: ""
                function save() {
                    if (lock.busy) // qmllint disable unqualified
                        return
                    const current = currentPin.text.trim()
                    const next = newPin.text.trim()
                    const confirm = confirmPin.text.trim()
                    currentError = ""
                    const format = lock.pinFormatError(current, currentLength) || lock.pinFormatError(next, newLength) // qmllint disable unqualified
                    if (format !== "") { error = format; return }
                    if (next !== confirm) { error = "两次输入的新密码不一致"; return }
                    error = ""
                    lock.changePin(current, next) // qmllint disable unqualified
                }
                Connections {
                    target: lock // qmllint disable unqualified
                    function onChangePinFinished(changed, message) {
                        if (changed) {
                            changeBody.host.close(undefined)
                            return
                        }
                        changeBody.currentError = message
                        currentPin.clear()
                        Qt.callLater(currentPin.focusInput) // qmllint disable type
                    }
                }
                Component.onCompleted: currentPin.focusInput()
                ColumnLayout {
                    width: parent ? parent.width : 0
                    spacing: 12
                    AppLockPinField {
                        id: currentPin
                        Layout.fillWidth: true
                        inputObjectName: "change_current_pin_input"
                        label: "当前 " + changeBody.currentLength + " 位密码"
                        length: changeBody.currentLength
                        errorText: changeBody.currentError
                        enabled: !lock.busy // qmllint disable unqualified
                        onAccepted: newPin.focusInput()
                    }
                    ZorvelSegmentedButton {
                        objectName: "change_pin_length_selector"
                        Layout.fillWidth: true
                        keyPrefix: "change_pin_length_"
                        segments: [{ value: 4, label: "新 4 位" }, { value: 6, label: "新 6 位" }]
                        value: changeBody.newLength
                        onActivated: v => {
                            changeBody.newLength = v
                            newPin.clear()
                            confirmPin.clear()
                            changeBody.error = ""
                        }
                    }
                    AppLockPinField {
                        id: newPin
                        Layout.fillWidth: true
                        inputObjectName: "change_new_pin_input"
                        label: "输入新 " + changeBody.newLength + " 位密码"
                        length: changeBody.newLength
                        onAccepted: confirmPin.focusInput()
                    }
                    AppLockPinField {
                        id: confirmPin
                        Layout.fillWidth: true
                        inputObjectName: "change_confirm_pin_input"
                        label: "确认新 " + changeBody.newLength + " 位密码"
                        length: changeBody.newLength
                        errorText: changeBody.error
                        onAccepted: changeBody.save()
                    }
                }
                actions: [
                    ZorvelTextButton { text: "取消"; onClicked: changeBody.host.close(undefined) },
                    ZorvelFilledButton {
                        objectName: "confirm_change_pin_button"
                        text: "确认修改"
                        enabled: !lock.busy // qmllint disable unqualified
                        onClicked: changeBody.save()
                    }
                ]
            }
        }
    }

    AdaptiveSheetOrDialog {
        id: verifyDialog
        maxDialogWidth: 440
        dialogObjectName: "app_lock_verify_pin_dialog"
        content: Component {
            ZorvelModalScaffold {
                id: verifyBody
                title: "关闭应用安全锁"
                property int length: 4
                property string error: ""
                function save() {
                    const pin = verifyPin.text.trim()
                    const format = lock.pinFormatError(pin, length) // qmllint disable unqualified
                    if (format !== "") { error = format; return }
                    host.close(undefined)
                    lock.disable(pin)
                }
                Component.onCompleted: verifyPin.focusInput()
                ColumnLayout {
                    width: parent ? parent.width : 0
                    spacing: 12
                    AppLockPinField {
                        id: verifyPin
                        Layout.fillWidth: true
                        inputObjectName: "verify_current_pin_input"
                        label: "请输入当前 " + verifyBody.length + " 位密码确认"
                        length: verifyBody.length
                        errorText: verifyBody.error
                        onAccepted: verifyBody.save()
                    }
                }
                actions: [
                    ZorvelTextButton { text: "取消"; onClicked: verifyBody.host.close(undefined) },
                    ZorvelFilledButton { objectName: "confirm_verify_pin_button"; text: "确认"; onClicked: verifyBody.save() }
                ]
            }
        }
    }
}
