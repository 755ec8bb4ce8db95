import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One finding of the data health report: the severity's icon and chip, the
// repair chip, the title in bold and the detail in small muted type. The
// detail arrives masked from the view model when its amounts are hidden.
ZorvelCard {
    id: card
    property int severity: DataHealthSeverities.error
    property string severityWord: ""
    property string chip: ""
    property string title: ""
    property string detail: ""
    property bool autoRepairable: false

    readonly property bool isError: severity === DataHealthSeverities.error
    readonly property bool isWarning: severity === DataHealthSeverities.warning
    readonly property color tone: isError ? Theme.error : (isWarning ? "#B26A00" : Theme.secondary)
    readonly property color toneFill: isError ? Theme.errorContainer
                                              : (isWarning ? Theme.alpha("#F4A100", 0.18) : Theme.secondaryContainer)
    readonly property string toneIcon: isError ? "error_outline_rounded"
                                               : (isWarning ? "warning_amber_rounded" : "info_rounded")

    padding: 14
    spacing: 8

    RowLayout {
        width: parent.width
        spacing: 8
        ZorvelIcon {
            name: card.toneIcon
            color: card.tone
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
        }
        Rectangle {
            radius: 8
            color: card.toneFill
            implicitWidth: severityRow.implicitWidth + 16
            implicitHeight: 26
            Row {
                id: severityRow
                anchors.centerIn: parent
                spacing: 4
                ZorvelIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: card.toneIcon
                    color: card.tone
                    width: 14
                    height: 14
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: card.severityWord
                    color: card.tone
                    font.pixelSize: 12
                    font.weight: Font.Medium
                }
            }
        }
        Rectangle {
            radius: 8
            color: card.autoRepairable ? Theme.primaryContainer : Theme.surfaceContainerHigh
            implicitWidth: chipLabel.implicitWidth + 16
            implicitHeight: 26
            Label {
                id: chipLabel
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: card.chip
                color: card.autoRepairable ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                font.pixelSize: 12
                font.weight: Font.Medium
            }
        }
        Item { Layout.fillWidth: true }
    }
    Label {
        width: parent.width
        textFormat: Text.PlainText
        text: card.title
        wrapMode: Text.Wrap
        font.pixelSize: 15
        font.weight: Font.Bold
        color: Theme.onSurface
    }
    Label {
        objectName: "data_health_issue_detail"
        width: parent.width
        textFormat: Text.PlainText
        text: card.detail
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Theme.onSurfaceVariant
    }
}
