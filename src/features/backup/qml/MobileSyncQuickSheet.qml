import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui
// Qt 6.4's type registrar leaves this view model's base class out of its
// type description, so qmllint cannot see the inherited state and signals:
// the file is left out of its checks.
// qmllint disable

// "快捷同步与备份": the one-tap sheet outside the desktop layout, opened from
// the home's app bar by showMobileSyncBackupQuickSheet(). A bottom sheet
// sized to its content with its own handle; a downward fling faster than
// 280 px/s closes it. While it or a sync elsewhere works, every button is
// disabled and nothing dismisses it. Loaded at its first opening and
// unloaded when it closes; `closed` follows. It is a plain popup at the
// bottom edge: the system's drawer drag would close it while busy.
Item {
    id: host

    signal closed()

    readonly property bool isOpen: sheetLoader.item ? sheetLoader.item.visible : false

    function showMobileSyncBackupQuickSheet() {
        if (sheetLoader.active)
            return
        sheetLoader.active = true
        sheetLoader.item.open()
    }

    // The backup page, from the navigator below the sheet once it has gone.
    function openFullBackupPage() {
        if (sheetLoader.item)
            sheetLoader.item.close()
        Router.push("/backup")
    }

    Loader {
        id: sheetLoader
        active: false
        sourceComponent: Popup {
            id: sheet
            parent: Overlay.overlay
            modal: true
            dim: true
            focus: true
            padding: 0
            // The full width on narrow windows, a centred 560 on wider ones.
            width: parent ? (parent.width < 640 ? parent.width : 560) : 0
            height: body.implicitHeight
            x: parent ? (parent.width - width) / 2 : 0
            y: parent ? parent.height - height : 0
            closePolicy: vm.state.busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
            Overlay.modal: Rectangle { color: Theme.barrierColor }
            onClosed: Qt.callLater(() => { sheetLoader.active = false; host.closed() })

            MobileSyncQuickSheetNotifier {
                id: vm
                onMessage: text => { ShellMessages.clearAll(); ShellMessages.showShort(text) }
                onCloseRequested: sheet.close()
                onConflictMet: input => conflict.show(input)
            }

            background: Rectangle {
                objectName: "mobile_sync_backup_quick_sheet"
                radius: 20
                color: Theme.modalSurface
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: 20
                    color: Theme.modalSurface
                }
            }

            contentItem: Item {
                id: slot
                focus: true

                // The conflict dialog of a sync that met one; its choice runs the
                // sync again while the sheet is shown.
                CloudSyncConflictDialog {
                    id: conflict
                    function show(input) { showCloudSyncConflictResolutionDialog(input) }
                    onUseLocalChosen: vm.resolveWithLocal()
                    onUseRemoteChosen: vm.resolveWithRemote()
                }

                // The sheet's own swipe: the content follows a downward drag
                // and springs back unless the drag ends in a fling. The speed
                // at the release comes from the pointer events' own times, so
                // a busy event loop neither hides a fling nor makes one of a
                // slow drag. Buttons above it keep their own presses.
                Item {
                    id: swipe
                    objectName: "quick_sheet_swipe_area"
                    anchors.fill: parent
                    enabled: !vm.state.busy
                    readonly property bool dragging: swipeDrag.active

                    DragHandler {
                        id: swipeDrag
                        target: null
                        xAxis.enabled: false
                        yAxis.enabled: true
                        acceptedButtons: Qt.LeftButton
                        onTranslationChanged: if (active) body.y = Math.max(0, translation.y)
                        onActiveChanged: {
                            if (active)
                                return
                            const v = centroid.velocity.y
                            body.y = 0
                            if (vm.flingCloses(v))
                                sheet.close()
                        }
                        onCanceled: body.y = 0
                    }
                }

                ColumnLayout {
                    id: body
                    width: parent.width
                    spacing: 0
                    Behavior on y { enabled: !swipe.dragging; NumberAnimation { duration: 120 * Motion.factor } }

                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 10
                        Layout.bottomMargin: 6
                        width: 36
                        height: 4
                        radius: 2
                        color: Theme.alpha(Theme.onSurfaceVariant, 0.28)
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 10
                        spacing: 10
                        ZorvelIcon {
                            name: vm.state.needsAttention ? "sync_problem_rounded" : "cloud_sync_rounded"
                            color: vm.state.needsAttention ? Theme.error : Theme.primary
                            implicitWidth: 24
                            implicitHeight: 24
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "快捷同步与备份"
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                            elide: Text.ElideRight
                        }
                        ZorvelTextButton {
                            id: fullSettings
                            objectName: "quick_sheet_open_backup_page"
                            compact: true
                            enabled: !vm.state.busy
                            text: "完整设置"
                            rightPadding: 4
                            contentItem: Row {
                                spacing: 0
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.PlainText
                                    text: fullSettings.text
                                    font: fullSettings.font
                                    color: fullSettings.enabled ? Theme.primary : Theme.alpha(Theme.onSurface, 0.38)
                                }
                                ZorvelIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "chevron_right_rounded"
                                    color: fullSettings.enabled ? Theme.primary : Theme.alpha(Theme.onSurface, 0.38)
                                    implicitWidth: 18
                                    implicitHeight: 18
                                }
                            }
                            onClicked: host.openFullBackupPage()
                        }
                    }

                    Label {
                        objectName: "quick_sheet_status_text"
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.topMargin: 6
                        textFormat: Text.PlainText
                        text: vm.state.statusText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        font.weight: vm.state.statusAlert ? Font.DemiBold : Font.Normal
                        color: vm.state.statusAlert ? Theme.error : Theme.onSurfaceVariant
                    }

                    RowLayout {
                        objectName: "quick_sheet_busy_indicator"
                        visible: vm.state.busy
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.topMargin: 10
                        spacing: 8
                        BusyIndicator {
                            implicitWidth: 18
                            implicitHeight: 18
                            running: vm.state.busy
                        }
                        Label {
                            objectName: "quick_sheet_busy_text"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: vm.state.busyText
                            font.pixelSize: 13
                            color: Theme.onSurfaceVariant
                            elide: Text.ElideRight
                        }
                    }

                    ZorvelSoftButton {
                        objectName: "quick_sheet_sync_now_button"
                        visible: vm.state.cloudReady
                        enabled: !vm.state.busy
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.topMargin: 16
                        iconName: "sync_rounded"
                        text: "立即多端同步"
                        onClicked: vm.syncNow()
                    }
                    ZorvelSoftButton {
                        objectName: "quick_sheet_local_backup_button"
                        visible: !vm.state.cloudReady
                        enabled: !vm.state.busy
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.topMargin: 16
                        iconName: "archive_rounded"
                        text: "立即生成本地备份"
                        onClicked: vm.createLocalBackup()
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.topMargin: 10
                        Layout.bottomMargin: 20
                        spacing: 10
                        ZorvelSoftButton {
                            objectName: "quick_sheet_local_backup_button"
                            visible: vm.state.cloudReady
                            enabled: !vm.state.busy
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            iconName: "archive_rounded"
                            text: "生成本地备份"
                            onClicked: vm.createLocalBackup()
                        }
                        ZorvelSoftButton {
                            objectName: "quick_sheet_configure_sync_button"
                            visible: !vm.state.cloudReady
                            enabled: !vm.state.busy
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            iconName: "tune_rounded"
                            text: "配置云同步"
                            onClicked: host.openFullBackupPage()
                        }
                        ZorvelSoftButton {
                            objectName: "quick_sheet_export_save_button"
                            enabled: !vm.state.busy
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            iconName: "download_rounded"
                            text: "另存为 .zorvel"
                            onClicked: vm.exportBackup()
                        }
                    }
                }
            }

        }
    }
}
