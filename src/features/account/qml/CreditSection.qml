import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The body of a credit account's detail: the statements of the selected
// year as accordion cards with their repay buttons (periods not started
// folded away until the toggle shows them). A card without a bill day shows
// the hint with "去配置" and, below it, the fund section of its records by
// natural month instead.
ColumnLayout {
    id: root
    // The view model's section: {kind "credit", loading, error, emptyText,
    // cards, toggleText}, or the natural-month section {kind "fund", hint,
    // ...} of a card without a bill day.
    property var section: ({})
    readonly property bool byMonth: root.section.kind === "fund"
    signal toggleCard(int month)
    signal toggleShowAll()
    signal repay(string amountMinor)
    signal openRecord(string id)
    signal configure()

    objectName: "asset-credit-section"
    spacing: 12

    ZorvelCard {
        visible: (root.section.hint || "") !== ""
        Layout.fillWidth: true
        RowLayout {
            width: parent.width
            spacing: 10
            Label { Layout.fillWidth: true; text: root.section.hint || ""; wrapMode: Text.Wrap; color: Theme.onSurfaceVariant; font.pixelSize: 13; textFormat: Text.PlainText }
            ZorvelSoftButton { objectName: "credit-configure-btn"; compact: true; text: "去配置"; onClicked: root.configure() }
        }
    }

    // Without a bill day: the months of the selected credit year.
    FundMonthlySection {
        visible: root.byMonth
        Layout.fillWidth: true
        section: root.byMonth ? root.section : ({})
        onToggleCard: month => root.toggleCard(month)
        onToggleShowAll: root.toggleShowAll()
        onOpenRecord: id => root.openRecord(id)
    }

    // With one: the billing periods.
    ZorvelLoading { visible: !root.byMonth && root.section.loading === true; Layout.alignment: Qt.AlignHCenter }
    AssetSectionMessage { Layout.fillWidth: true; section: root.byMonth ? ({}) : root.section }
    Repeater {
        model: root.byMonth ? [] : (root.section.cards || [])
        AssetStatementCard {
            required property var modelData
            info: modelData
            kind: "credit"
            onToggle: month => root.toggleCard(month)
            onRepay: amount => root.repay(amount)
            onOpenRecord: id => root.openRecord(id)
        }
    }
    ZorvelTextButton {
        objectName: "credit-toggle-future-periods"
        visible: !root.byMonth && (root.section.toggleText || "") !== ""
        Layout.alignment: Qt.AlignHCenter
        text: root.section.toggleText || ""
        onClicked: root.toggleShowAll()
    }
}
