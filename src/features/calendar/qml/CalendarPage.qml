import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "日历视图" ("/calendar"): the current book's records one month at a time.
// The month grid pages horizontally (page = month offset + 12000), with each
// day's expense or income, a dot for days that only have records and "还" on
// card repayment days; beside it (1080 and wider) or below it the selected
// day's totals and records.
FocusScope {
    id: page
    objectName: "calendar_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property bool split: Adaptive.isExpandedWorkspace
    readonly property color expenseRed: Theme.dark ? "#EF9A9A" : "#C62828"
    readonly property color incomeGreen: Theme.dark ? "#81C784" : "#2E7D32"

    CalendarNotifier { id: notifier } // qmllint disable property

    function openPicker() {
        pickerLoader.active = true
        const now = new Date()
        pickerLoader.item.choose(notifier.header.month, notifier.header.year, now.getMonth() + 1, now.getFullYear()) // qmllint disable type
    }
    function addForDay() { Router.push(notifier.addForDayLocation()) }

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
                title: "日历视图"
                isModal: page.isModal
                showBack: !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelTextButton {
                        objectName: "calendar-today-button"
                        compact: true
                        text: "今天"
                        onClicked: notifier.resetToToday()
                    }
                ]
            }

            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: page.split ? splitLayout : columnLayout
            }
        }
    }

    Component {
        id: splitLayout
        Item {
            RowLayout {
                objectName: "calendar-desktop-split"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 1440)
                spacing: 0
                Flickable {
                    Layout.preferredWidth: 480
                    Layout.fillHeight: true
                    contentHeight: leftColumn.implicitHeight + 24
                    clip: true
                    ColumnLayout {
                        id: leftColumn
                        x: 16
                        y: 12
                        width: 480 - 32
                        CalendarMonthSection {
                            Layout.fillWidth: true
                            vm: notifier // qmllint disable unqualified
                            desktopPane: true
                            onPickerRequested: page.openPicker() // qmllint disable unqualified
                        }
                    }
                }
                Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.outlineVariant }
                CalendarDayPane {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    vm: notifier // qmllint disable unqualified
                    compact: false
                    expenseRed: page.expenseRed // qmllint disable unqualified
                    incomeGreen: page.incomeGreen // qmllint disable unqualified
                    onAddRequested: page.addForDay() // qmllint disable unqualified
                }
            }
        }
    }

    Component {
        id: columnLayout
        Item {
            ColumnLayout {
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Adaptive.useSideNavigation ? Math.min(parent.width - 24, 760) : parent.width - 24
                spacing: 10
                ZorvelCard {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    padding: 12
                    CalendarMonthSection {
                        width: parent.width
                        vm: notifier // qmllint disable unqualified
                        desktopPane: false
                        onPickerRequested: page.openPicker() // qmllint disable unqualified
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.bottomMargin: 12
                    color: Theme.cardColor
                    radius: 16
                    CalendarDayPane {
                        anchors.fill: parent
                        anchors.margins: 12
                        vm: notifier // qmllint disable unqualified
                        compact: true
                        expenseRed: page.expenseRed // qmllint disable unqualified
                        incomeGreen: page.incomeGreen // qmllint disable unqualified
                        onAddRequested: page.addForDay() // qmllint disable unqualified
                    }
                }
            }
        }
    }

    Loader {
        id: pickerLoader
        active: false
        sourceComponent: Component { ZorvelYearMonthPicker {} }
        Connections {
            target: pickerLoader.item
            function onPicked(month, year) { notifier.pickMonth(year, month) }
        }
    }
}
