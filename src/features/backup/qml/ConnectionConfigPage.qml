import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The page of one cloud connection ("/backup/webdav", "/backup/s3"): the
// backend's form body (the page's child) in a page of its own, a centred
// dialog on desktop windows with the two actions in a bottom bar, a full page
// with the form's own buttons otherwise. "清除配置" shows once the stored
// configuration is complete; the page cannot be left while the form works.
// The controls are named after `namePrefix`.
FocusScope {
    id: page
    property var route
    property string title
    property string namePrefix
    // The form body: busy, isConfigured, handleClear(), handleTestConnection(),
    // handleSave() and closeRequested().
    default property alias body: holder.data
    readonly property var form: holder.children.length > 0 ? holder.children[0] : null
    readonly property bool busy: !!(form && form.busy)
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool canPop: !page.busy

    function close(result) {
        if (route && route.isRouteLayer === true) { route.maybeClose(result); return }
        Router.pop(result)
    }

    Connections {
        target: page.form
        ignoreUnknownSignals: true
        function onCloseRequested() { page.close(true) }
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal && !page.busy
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ZorvelAppBar {
                Layout.fillWidth: true
                title: page.title
                isModal: page.isModal
                showBack: !page.isModal && Router.canPop() && !page.busy
                onBackRequested: if (!page.busy) page.close(undefined)
                onCloseRequested: if (!page.busy) page.close(undefined)
                actions: [
                    ZorvelTextButton {
                        objectName: page.namePrefix + "_clear_config_button"
                        visible: !!(page.form && page.form.isConfigured)
                        enabled: !page.busy
                        text: "清除配置"
                        onClicked: page.form.handleClear()
                    }
                ]
            }

            BackupBusyBar {
                objectName: page.namePrefix + "_config_busy"
                Layout.fillWidth: true
                visible: page.busy
            }

            Flickable {
                id: flick
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: holder.height + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Item {
                    id: holder
                    x: (flick.width - width) / 2
                    y: 16
                    width: Math.min(flick.width - 32, 640)
                    height: page.form ? page.form.implicitHeight : 0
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
                        objectName: page.namePrefix + "_test_connection_button"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "测试连接"
                        iconName: "wifi_rounded"
                        enabled: !page.busy
                        onClicked: page.form.handleTestConnection()
                    }
                    ZorvelFilledButton {
                        objectName: page.namePrefix + "_save_config_button"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "保存配置"
                        enabled: !page.busy
                        onClicked: page.form.handleSave()
                    }
                }
            }
        }
    }
}
