import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The detail's control bar: a loan's record count, or the statement year
// switcher of any other account, and the "对账模式" switch. The page keeps
// one in the list and a pinned copy that shows once the list scrolls past it.
Rectangle {
    id: bar
    property bool isLoan: false
    property int recordCount: 0
    property int year: new Date().getFullYear()
    property bool reconciliation: false
    property string keyPrefix: ""
    signal yearPicked(int year)
    signal reconciliationSwitched(bool on)

    readonly property bool narrow: width < 380
    color: Theme.surface
    implicitHeight: 48

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        spacing: 8
        Rectangle {
            visible: bar.isLoan
            radius: 14
            color: Theme.surfaceContainerHigh
            implicitHeight: 28
            implicitWidth: countLabel.implicitWidth + 20
            Label {
                id: countLabel
                objectName: bar.keyPrefix + "asset-record-count"
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: "明细 · " + bar.recordCount + " 笔"
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
            }
        }
        ZorvelStatementYearSwitcher {
            objectName: bar.keyPrefix + "asset-year-switcher"
            visible: !bar.isLoan
            year: bar.year
            compact: bar.narrow
            onChanged: y => bar.yearPicked(y)
        }
        Item { Layout.fillWidth: true }
        Label {
            text: "对账模式"
            color: bar.reconciliation ? Theme.primary : Theme.onSurfaceVariant
            font.weight: bar.reconciliation ? Font.DemiBold : Font.Normal
            font.pixelSize: 13
        }
        ZorvelSwitchRow {
            Layout.preferredWidth: 64
            leftPadding: 0
            rightPadding: 4
            isOn: bar.reconciliation
            switchObjectName: bar.keyPrefix + "reconciliation-switch"
            onSwitched: v => bar.reconciliationSwitched(v)
        }
    }
}
