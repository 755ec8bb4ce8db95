import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The total budget of one period: a progress bar with the used, percent and
// remaining figures, or the prompt to set one. The home shows it for the
// current period and hides it without a total (`hideWhenEmpty`); the budget
// page shows it for its period with an edit button (`trailing`).
Item {
    id: card
    objectName: "budget_summary_card"
    property var fixedOffset: null
    property bool hideWhenEmpty: false
    property string setButtonKey: ""
    property color cardColor: Theme.tonalCardColor
    property Component trailing: null
    signal tapped()

    readonly property bool shown: model.state !== "hidden"
    readonly property color red: Theme.dark ? "#FFE57373" : "#FFD32F2F"
    readonly property color green: Theme.dark ? "#FF81C784" : "#FF388E3C"

    visible: shown
    implicitHeight: shown ? body.implicitHeight + 32 : 0

    BudgetSummaryCardModel { // qmllint disable property
        id: model
        fixedOffset: card.fixedOffset
        hideWhenEmpty: card.hideWhenEmpty
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: card.cardColor
    }
    MouseArea {
        anchors.fill: parent
        enabled: model.state === "progress" || model.state === "empty"
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card.tapped()
    }

    ColumnLayout {
        id: body
        x: 16
        y: 16
        width: card.width - 32
        spacing: 10

        BusyIndicator {
            visible: model.state === "loading"
            running: visible
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            visible: model.state === "error"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: model.errorText
            color: Theme.error
            wrapMode: Text.Wrap
        }

        RowLayout {
            visible: model.state === "empty"
            Layout.fillWidth: true
            spacing: 12
            ZorvelIcon {
                name: "pie_chart"
                color: Theme.primary
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: model.title
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    objectName: "budget_empty_prompt"
                    text: "未设置当期预算"
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 13
                }
            }
            ZorvelSoftButton {
                objectName: card.setButtonKey
                compact: true
                text: "去设置"
                onClicked: card.tapped()
            }
        }

        ColumnLayout {
            visible: model.state === "progress"
            Layout.fillWidth: true
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: model.title
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    Layout.maximumWidth: 128
                    textFormat: Text.PlainText
                    text: model.amountText
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                    elide: Text.ElideRight
                }
                Loader {
                    active: card.trailing !== null
                    sourceComponent: card.trailing
                    visible: active
                }
            }
            Rectangle {
                objectName: "budget_progress_bar"
                property real fraction: model.fraction
                Layout.fillWidth: true
                Layout.preferredHeight: 8
                radius: 4
                color: Theme.surfaceContainerHighest
                Rectangle {
                    width: parent.width * parent.fraction
                    height: parent.height
                    radius: 4
                    color: model.overspent ? Theme.error : Theme.primary
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "budget_used_text"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: model.usedText
                    font.pixelSize: 13
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "budget_percent_text"
                    textFormat: Text.PlainText
                    text: model.percentText
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    color: model.overspent ? card.red : Theme.onSurface
                }
                Label {
                    objectName: "budget_remaining_text"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    textFormat: Text.PlainText
                    text: model.rightText
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    color: model.overspent ? card.red : card.green
                    elide: Text.ElideRight
                }
            }
        }
    }
}
