pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The selected day of the calendar: its header (the long form beside the
// grid, the compact one below it) with the day's expense and income and
// "+ 补记该日账单", then the day's records, newest first.
ColumnLayout {
    id: root
    required property CalendarNotifier vm
    property bool compact: false
    property color expenseRed
    property color incomeGreen
    signal addRequested()
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: root.compact ? 4 : 20
        Layout.rightMargin: root.compact ? 4 : 20
        Layout.topMargin: root.compact ? 4 : 16
        spacing: 10
        ColumnLayout {
            Layout.fillWidth: !root.compact
            spacing: 2
            Label {
                objectName: root.compact ? "calendar-compact-day-title" : "calendar-day-title"
                Layout.fillWidth: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: root.compact ? root.vm.header.compactDayTitle : root.vm.header.dayTitle
                font.pixelSize: root.compact ? 14 : 17
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            RowLayout {
                visible: !root.compact && (root.vm.header.dayExpense !== "" || root.vm.header.dayIncome !== "")
                spacing: 12
                Label { text: root.vm.header.dayExpense; visible: text !== ""; color: root.expenseRed; font.pixelSize: 13; textFormat: Text.PlainText }
                Label { text: root.vm.header.dayIncome; visible: text !== ""; color: root.incomeGreen; font.pixelSize: 13; textFormat: Text.PlainText }
            }
        }
        Item { Layout.fillWidth: root.compact }
        Label {
            visible: root.compact && root.vm.header.dayExpense !== ""
            textFormat: Text.PlainText
            text: root.vm.header.dayExpense
            color: root.expenseRed
            font.pixelSize: 12
        }
        Label {
            visible: root.compact && root.vm.header.dayIncome !== ""
            textFormat: Text.PlainText
            text: root.vm.header.dayIncome
            color: root.incomeGreen
            font.pixelSize: 12
        }
        ZorvelSoftButton {
            objectName: root.compact ? "calendar-compact-add-for-day" : "calendar-add-for-day"
            visible: !root.compact || Adaptive.useCenteredModalDialog
            compact: root.compact
            text: "+ 补记该日账单"
            onClicked: root.addRequested()
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ZorvelLoading { anchors.centerIn: parent; visible: root.vm.dayLoading }
        Label {
            anchors.centerIn: parent
            visible: !root.vm.dayLoading && root.vm.dayError !== ""
            textFormat: Text.PlainText
            text: root.vm.dayError
            color: Theme.error
        }
        Label {
            objectName: "calendar-day-empty"
            anchors.centerIn: parent
            visible: !root.vm.dayLoading && root.vm.dayError === "" && root.vm.dayRecords.length === 0
            text: "当日无账单"
            color: Theme.onSurfaceVariant
        }
        ListView {
            objectName: "calendar-day-records-" + root.vm.selectedDay
            anchors.fill: parent
            anchors.leftMargin: root.compact ? 0 : 12
            anchors.rightMargin: root.compact ? 0 : 12
            visible: !root.vm.dayLoading && root.vm.dayError === "" && root.vm.dayRecords.length > 0
            clip: true
            model: root.vm.dayRecords
            spacing: 2
            delegate: Item {
                id: row
                required property var modelData
                objectName: "calendar-record-" + modelData.id
                width: ListView.view.width
                height: 58
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: hover.hovered ? Theme.alpha(Theme.onSurface, 0.05) : "transparent"
                }
                HoverHandler { id: hover }
                TapHandler { onTapped: Router.push("/record/" + row.modelData.id) } // qmllint disable unqualified
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 12
                    RecordTypeIconAvatar {
                        size: 38
                        recordType: row.modelData.type
                        recordSubType: row.modelData.subType
                        categoryName: row.modelData.categoryLabel
                        categoryIconKey: row.modelData.categoryIcon
                        parentIconKey: row.modelData.parentIcon
                        colorHex: row.modelData.color
                        refund: row.modelData.negative
                        darkTheme: Theme.dark
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: row.modelData.title
                            font.pixelSize: 14
                            color: Theme.onSurface
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: row.modelData.subtitle !== ""
                            textFormat: Text.PlainText
                            text: row.modelData.subtitle
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                            elide: Text.ElideRight
                        }
                    }
                    Label {
                        textFormat: Text.PlainText
                        text: row.modelData.amount
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: row.modelData.income ? root.incomeGreen : Theme.onSurface
                    }
                }
            }
        }
    }
}
