import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The data health check ("/settings/data-health", "数据体检"): the report in
// one of four states. With findings: the status banner (with the one-click
// repair when anything can be corrected), four metric tiles (one row from
// 460 pixels, else two), the failures dropped since start, the heading and
// one card per finding in a list view that builds only the cards on screen.
// Clean: the banner and the dropped failures. The repair asks first; the
// view model runs it and reports the outcome as a brief message.
FocusScope {
    id: page
    objectName: "data_health_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)

    DataHealthNotifier { // qmllint disable property
        id: vm
        onMessage: text => ShellMessages.showShort(text)
    }

    function confirmRepair() {
        if (vm.repairing) return
        confirm.open({ lines: vm.confirmLines })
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
                title: "数据体检"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelAppBarIconButton {
                        objectName: "data_health_recheck_button"
                        iconName: "refresh_rounded"
                        tip: "重新体检"
                        enabled: !vm.repairing
                        onClicked: vm.recheck()
                    }
                ]
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading {
                    anchors.centerIn: parent
                    visible: vm.reportState === DataHealthReportStates.loading
                }

                ColumnLayout {
                    objectName: "data_health_failed"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 48, 420)
                    visible: vm.reportState === DataHealthReportStates.failed
                    spacing: 12
                    ZorvelIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "error_outline_rounded"
                        color: Theme.error
                        Layout.preferredWidth: 48
                        Layout.preferredHeight: 48
                    }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: vm.failureText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: Theme.onSurface
                    }
                    ZorvelSoftButton {
                        objectName: "data_health_retry_button"
                        Layout.alignment: Qt.AlignHCenter
                        iconName: "refresh_rounded"
                        text: "重试"
                        onClicked: vm.recheck()
                    }
                }

                Flickable {
                    id: cleanFlick
                    anchors.fill: parent
                    visible: vm.reportState === DataHealthReportStates.clean
                    contentHeight: cleanDrops.y + cleanDrops.height + 16
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    DataHealthBannerCard {
                        id: cleanBanner
                        y: 16
                        x: (cleanFlick.width - width) / 2
                        width: Math.min(cleanFlick.width - 32, 820)
                        bannerStyle: DataHealthBannerStyles.healthy
                        headline: "账本数据健康"
                        line: vm.cleanLine
                        repairing: vm.repairing
                        showRecheck: true
                        onRecheckRequested: vm.recheck()
                    }

                    DataHealthDropCounts {
                        id: cleanDrops
                        y: cleanBanner.y + cleanBanner.height + 14
                        x: cleanBanner.x
                        width: cleanBanner.width
                        lines: vm.dropCounts
                    }
                }

                ListView {
                    id: list
                    objectName: "data_health_list"
                    anchors.fill: parent
                    visible: vm.reportState === DataHealthReportStates.findings
                    clip: true
                    spacing: 10
                    boundsBehavior: Flickable.StopAtBounds
                    reuseItems: true
                    ScrollBar.vertical: ScrollBar {}
                    readonly property real columnWidth: Math.min(width - 32, Adaptive.isDesktop ? 820 : 100000)
                    model: vm.issues
                    // The header and the rows read the page's ids across their
                    // component boundary.
                    // qmllint disable unqualified
                    header: Item {
                        width: list.width
                        height: headerColumn.implicitHeight + 26
                        ColumnLayout {
                            id: headerColumn
                            y: 16
                            x: (list.width - list.columnWidth) / 2
                            width: list.columnWidth
                            spacing: 14

                            DataHealthBannerCard {
                                Layout.fillWidth: true
                                bannerStyle: vm.banner.style
                                headline: vm.banner.headline
                                line: vm.banner.line
                                repairLabel: vm.banner.repairLabel
                                showRepair: vm.banner.repairableCount > 0
                                repairing: vm.repairing
                                onRepairRequested: page.confirmRepair()
                            }

                            GridLayout {
                                id: metrics
                                objectName: "data_health_metrics"
                                Layout.fillWidth: true
                                columns: width >= 460 ? 4 : 2
                                rowSpacing: 10
                                columnSpacing: 10
                                Repeater {
                                    model: vm.metrics
                                    delegate: DataHealthMetricTile {
                                        required property var modelData
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 1
                                        label: modelData.label
                                        value: modelData.value
                                    }
                                }
                            }

                            DataHealthDropCounts {
                                Layout.fillWidth: true
                                lines: vm.dropCounts
                            }

                            Label {
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                textFormat: Text.PlainText
                                text: vm.heading
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                color: Theme.onSurface
                            }
                        }
                    }
                    footer: Item { width: list.width; height: 24 }
                    delegate: Item {
                        id: row
                        required property int index
                        required property int severity
                        required property string severityWord
                        required property string chip
                        required property string title
                        required property string detail
                        required property bool autoRepairable
                        width: list.width
                        height: issueCard.implicitHeight
                        DataHealthIssueCard {
                            id: issueCard
                            objectName: "data_health_issue_" + row.index
                            x: (row.width - width) / 2
                            width: list.columnWidth
                            severity: row.severity
                            severityWord: row.severityWord
                            chip: row.chip
                            title: row.title
                            detail: row.detail
                            autoRepairable: row.autoRepairable
                        }
                    }
                    // qmllint enable unqualified
                }
            }
        }
    }

    AdaptiveSheetOrDialog {
        id: confirm
        dialogObjectName: "data_health_confirm_dialog"
        maxDialogWidth: 480
        content: Component { DataHealthConfirmBody {} }
        onFinished: result => {
            if (result === true) vm.repair()
        }
    }
}
