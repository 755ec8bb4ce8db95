import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "WebDAV 配置" ("/backup/webdav"): the form in a page of its own, a centred
// dialog on desktop windows with the two actions in a bottom bar, a full page
// with the form's own buttons otherwise. "清除配置" shows once the stored
// configuration is complete; the page cannot be left while the form works.
FocusScope {
    id: page
    objectName: "webdav_config_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool canPop: !form.busy

    function close(result) {
        if (route && route.isRouteLayer === true) { route.maybeClose(result); return }
        Router.pop(result)
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal && !form.busy
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ZorvelAppBar {
                Layout.fillWidth: true
                title: "WebDAV 配置"
                isModal: page.isModal
                showBack: !page.isModal && Router.canPop() && !form.busy
                onBackRequested: if (!form.busy) page.close(undefined)
                onCloseRequested: if (!form.busy) page.close(undefined)
                actions: [
                    ZorvelTextButton {
                        objectName: "webdav_clear_config_button"
                        visible: form.isConfigured
                        enabled: !form.busy
                        text: "清除配置"
                        onClicked: form.handleClear()
                    }
                ]
            }

            BackupBusyBar {
                objectName: "webdav_config_busy"
                Layout.fillWidth: true
                visible: form.busy
            }

            Flickable {
                id: flick
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: form.implicitHeight + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                WebDavConfigFormBody {
                    id: form
                    x: (flick.width - width) / 2
                    y: 16
                    width: Math.min(flick.width - 32, 640)
                    embedded: false
                    showActions: !Adaptive.isDesktop
                    canClose: Router.canPop()
                    onCloseRequested: page.close(true)
                }
            }

            Rectangle {
                Layout.fillWidth: true
                visible: Adaptive.isDesktop
                implicitHeight: 68
                color: Theme.surface
                Rectangle {
                    anchors { left: parent.left; right: parent.right; top: parent.top }
                    height: 1
                    color: Theme.alpha(Theme.outlineVariant, 0.6)
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 12
                    ZorvelSoftButton {
                        objectName: "webdav_test_connection_button"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "测试连接"
                        iconName: "wifi_rounded"
                        enabled: !form.busy
                        onClicked: form.handleTestConnection()
                    }
                    ZorvelFilledButton {
                        objectName: "webdav_save_config_button"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "保存配置"
                        enabled: !form.busy
                        onClicked: form.handleSave()
                    }
                }
            }
        }
    }
}
