import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The plan tab of the savings and deposits hub: "进行中" with the total of
// the active plans (and the currencies left out of it for want of a rate)
// above their cards, "已归档" with the archived ones. Opening the view runs
// the automatic saving once (not while the start-up sync runs it); the hub
// calls openEditor() for a new plan.
Item {
    id: body
    objectName: "savings_page"
    // The two tabs: the running plans and the archived ones.
    readonly property int activeTab: 0
    readonly property int archivedTab: 1
    property int tab: activeTab

    function openEditor() { Router.openDialog("/savings/new") }
    function openDetail(id) { Router.push("/savings/" + id) }

    SavingsListNotifier { id: vm } // qmllint disable property
    Timer { interval: 0; running: true; onTriggered: vm.openingAutoSave() }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ZorvelSegmentedButton {
            objectName: "savings_status_tabs"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(body.width - 24, 800)
            Layout.maximumWidth: Math.min(body.width - 24, 800)
            Layout.bottomMargin: 8
            value: body.tab
            segments: [
                { value: body.activeTab, label: "进行中", key: "savings_tab_active" },
                { value: body.archivedTab, label: "已归档", key: "savings_tab_archived" }
            ]
            onActivated: v => { if (v !== body.tab) body.tab = v }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            readonly property bool loading: body.tab === body.activeTab ? vm.activeLoading : vm.archivedLoading
            ZorvelLoading { anchors.centerIn: parent; visible: parent.loading && vm.error === "" }
            ZorvelErrorView {
                anchors.centerIn: parent
                visible: vm.error !== ""
                error: vm.error
            }

            Flickable {
                id: flick
                anchors.fill: parent
                visible: !parent.loading && vm.error === ""
                contentHeight: column.implicitHeight + (Adaptive.isDesktop ? 24 : 96)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: column
                    x: (flick.width - width) / 2
                    y: 4
                    width: Math.min(flick.width - 24, 800)
                    spacing: 12

                    ZorvelCard {
                        objectName: "savings_active_summary_card"
                        visible: body.tab === body.activeTab
                        Layout.fillWidth: true
                        ColumnLayout {
                            width: parent.width
                            spacing: 6
                            Label {
                                visible: !vm.summaryLoading && vm.summaryError === ""
                                text: "你已经存下了"
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 13
                            }
                            Label {
                                objectName: "savings_total_saved_text"
                                visible: !vm.summaryLoading && vm.summaryError === ""
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: vm.totalText
                                color: Theme.primary
                                font.pixelSize: 28
                                font.weight: Font.Bold
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 12
                                elide: Text.ElideRight
                            }
                            Rectangle {
                                objectName: "savings_missing_rate_banner"
                                visible: vm.missingRateText !== ""
                                Layout.fillWidth: true
                                radius: 8
                                color: Theme.errorContainer
                                implicitHeight: warning.implicitHeight + 12
                                Label {
                                    id: warning
                                    x: 10
                                    width: parent.width - 20
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.PlainText
                                    text: vm.missingRateText
                                    color: Theme.onErrorContainer
                                    font.pixelSize: 12
                                    wrapMode: Text.Wrap
                                }
                            }
                            ZorvelLoading { Layout.alignment: Qt.AlignHCenter; visible: vm.summaryLoading }
                            Label {
                                objectName: "savings_summary_error"
                                visible: vm.summaryError !== ""
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: vm.summaryError
                                color: Theme.error
                                wrapMode: Text.Wrap
                            }
                        }
                    }

                    Repeater {
                        model: body.tab === body.activeTab ? vm.activePlans : vm.archivedPlans
                        SavingsPlanCard {
                            required property var modelData
                            Layout.fillWidth: true
                            plan: modelData
                            onOpenRequested: body.openDetail(modelData.id) // qmllint disable unqualified
                        }
                    }

                    ZorvelEmptyState {
                        visible: body.tab === body.activeTab && vm.activePlans.length === 0
                        Layout.fillWidth: true
                        iconName: "savings_rounded"
                        titleObjectName: "empty_active_savings_text"
                        title: "暂无进行中的存钱计划"
                        description: "支持定额、递增与自由存钱模式，稳步积累目标金额"
                    }
                    ZorvelEmptyState {
                        visible: body.tab === body.archivedTab && vm.archivedPlans.length === 0
                        Layout.fillWidth: true
                        Layout.topMargin: 40
                        iconName: "inbox"
                        titleObjectName: "empty_archived_savings_text"
                        title: "暂无已归档的存钱计划"
                    }
                }
            }
        }
    }
}
