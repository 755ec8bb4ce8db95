import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One category budget of the budget page: title and amount, a progress bar,
// the used (or saved) figures; the dots open its dialog, a tap its records.
Item {
    id: row
    property var entry: ({})
    property bool savings: false
    signal edit()
    signal open()

    readonly property color red: Theme.dark ? "#FFE57373" : "#FFD32F2F"
    readonly property color green: Theme.dark ? "#FF81C784" : "#FF388E3C"
    readonly property color teal: Theme.dark ? "#FF4DB6AC" : "#FF00796B"
    readonly property color tealBar: Theme.dark ? "#FF4DB6AC" : "#FF00897B"

    objectName: (savings ? "saving_budget_card_" : "category_budget_card_") + entry.categoryId
    implicitHeight: column.implicitHeight + 20

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.open()
    }
    ColumnLayout {
        id: column
        x: 16
        y: 10
        width: row.width - 32
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.entry.title || ""
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                textFormat: Text.PlainText
                text: row.entry.amountText || ""
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            ZorvelIconButton {
                objectName: (row.savings ? "saving_budget_more_" : "category_budget_more_") + row.entry.categoryId
                size: 30
                glyphSize: 18
                iconName: "edit_outlined"
                tip: "修改"
                onClicked: row.edit()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 6
            radius: 3
            color: Theme.surfaceContainerHighest
            Rectangle {
                width: parent.width * (row.entry.fraction || 0)
                height: parent.height
                radius: 3
                color: row.savings ? row.tealBar : (row.entry.overspent ? Theme.error : Theme.primary)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.entry.leftText || ""
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
            Label {
                textFormat: Text.PlainText
                text: row.entry.rightText || ""
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: row.entry.tone === "red" ? row.red : row.entry.tone === "green" ? row.green
                     : row.entry.tone === "teal" ? row.teal : Theme.onSurfaceVariant
            }
        }
    }
}
