import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The records one periodic rule made ("/periodic/:id/history"): a summary
// (the schedule, or the deleted-rule line) and the records, newest first; a
// row opens the record.
FocusScope {
    id: page
    objectName: "periodic_history_page"
    property var route
    readonly property int ruleId: route && route.args && route.args.id !== undefined ? Number(route.args.id) : -1
    readonly property bool isModal: !!(route && route.centeredModal)

    PeriodicHistoryNotifier { id: vm; ruleId: page.ruleId } // qmllint disable property

    function closePage() {
        if (route && route.isRouteLayer === true) { route.maybeClose(true); return }
        Router.pop(true)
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
                title: "周期历史账单"
                isModal: page.isModal
                showBack: !page.isModal
                onBackRequested: page.closePage()
                onCloseRequested: page.closePage()
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                ZorvelErrorView { anchors.centerIn: parent; visible: !vm.loading && vm.error !== ""; error: vm.error }

                Flickable {
                    anchors.fill: parent
                    visible: !vm.loading && vm.error === ""
                    contentHeight: body.implicitHeight + 32
                    clip: true
                    ColumnLayout {
                        id: body
                        width: Math.min(parent.width - 24, 820)
                        x: (parent.width - width) / 2
                        y: 12
                        spacing: 12

                        ZorvelCard {
                            Layout.fillWidth: true
                            Label {
                                objectName: "periodic_history_summary"
                                width: parent.width
                                textFormat: Text.PlainText
                                text: vm.summary
                                color: Theme.onSurface
                                font.pixelSize: 14
                                wrapMode: Text.Wrap
                            }
                        }

                        ZorvelEmptyState {
                            Layout.fillWidth: true
                            visible: vm.rows.length === 0
                            iconName: "receipt_long_rounded"
                            title: "暂无已生成的周期账单"
                        }

                        ZorvelCard {
                            Layout.fillWidth: true
                            visible: vm.rows.length > 0
                            ColumnLayout {
                                width: parent.width
                                spacing: 0
                                Repeater {
                                    model: vm.rows
                                    ItemDelegate {
                                        id: entryDelegate
                                        required property var modelData
                                        required property int index
                                        objectName: "periodic_history_item_" + modelData.recordId
                                        Layout.fillWidth: true
                                        implicitHeight: 60
                                        onClicked: Router.push("/record/" + modelData.recordId)
                                        contentItem: RowLayout {
                                            spacing: 12
                                            ColumnLayout {
                                                Layout.fillWidth: true
                                                spacing: 2
                                                Label {
                                                    Layout.fillWidth: true
                                                    textFormat: Text.PlainText
                                                    text: entryDelegate.modelData.title
                                                    color: Theme.onSurface
                                                    font.pixelSize: 14
                                                    elide: Text.ElideRight
                                                }
                                                Label {
                                                    Layout.fillWidth: true
                                                    textFormat: Text.PlainText
                                                    text: entryDelegate.modelData.subtitle
                                                    color: Theme.onSurfaceVariant
                                                    font.pixelSize: 12
                                                    elide: Text.ElideRight
                                                }
                                            }
                                            Label {
                                                textFormat: Text.PlainText
                                                text: entryDelegate.modelData.amount
                                                color: Theme.onSurface
                                                font.pixelSize: 14
                                                font.weight: Font.Bold
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
