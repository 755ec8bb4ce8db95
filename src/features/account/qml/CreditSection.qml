import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The body of a credit account's detail: the statements of the selected
// year as accordion cards with their repay buttons (periods not started
// folded away until the toggle shows them). A card without a bill day shows
// the hint with "去配置" and its records by natural month instead.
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
            Label { Layout.fillWidth: true; text: root.section.hint || ""; wrapMode: Text.Wrap; color: Theme.onSurfaceVariant; font.pixelSize: 13 }
            ZorvelSoftButton { objectName: "credit-configure-btn"; compact: true; text: "去配置"; onClicked: root.configure() }
        }
    }
    ZorvelLoading { visible: root.section.loading === true; Layout.alignment: Qt.AlignHCenter }
    AssetSectionMessage { Layout.fillWidth: true; section: root.section }
    Repeater {
        model: root.section.cards || []
        AssetStatementCard {
            required property var modelData
            info: modelData
            kind: root.byMonth ? "fund" : "credit" // qmllint disable unqualified
            onToggle: month => root.toggleCard(month)
            onRepay: amount => root.repay(amount)
            onOpenRecord: id => root.openRecord(id)
        }
    }
    ZorvelTextButton {
        objectName: root.byMonth ? "fund-toggle-empty-months" : "credit-toggle-future-periods"
        visible: (root.section.toggleText || "") !== ""
        Layout.alignment: Qt.AlignHCenter
        text: root.section.toggleText || ""
        onClicked: root.toggleShowAll()
    }
}
