import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One line above the dock on how the budget the record falls under stands
// (RecordBudgetHintNotifier): green while money is left, red when overspent,
// teal for a savings target. Takes no space when there is nothing to show.
Rectangle {
    id: bar
    objectName: "record_budget_hint_bar"
    required property var source
    readonly property bool shown: source.shown
    readonly property color strong: {
        switch (source.tone) {
        case "red": return Theme.dark ? "#FFEF9A9A" : "#FFC62828"
        case "teal": return Theme.dark ? "#FF80CBC4" : "#FF00796B"
        default: return Theme.dark ? "#FFA5D6A7" : "#FF2E7D32"
        }
    }
    visible: shown
    implicitHeight: shown ? 30 : 0
    radius: 10
    color: Theme.alpha(strong, Theme.dark ? 0.16 : 0.10)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 6
        ZorvelIcon {
            Layout.preferredWidth: 15
            Layout.preferredHeight: 15
            name: bar.source.warning ? "warning_amber_rounded" : "pie_chart_rounded"
            color: bar.strong
        }
        Label {
            objectName: "record_budget_hint_text"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: bar.source.text
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: 12
            font.weight: Font.Medium
            color: bar.strong
        }
    }
}
