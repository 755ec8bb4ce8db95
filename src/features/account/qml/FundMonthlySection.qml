import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The body of a fund account's detail: the twelve months of the selected
// year as accordion cards (empty months folded away until the toggle shows
// them), with the section's message when it has one.
ColumnLayout {
    id: root
    // The view model's section {kind "fund", loading, error, emptyText,
    // cards, toggleText}.
    property var section: ({})
    signal toggleCard(int month)
    signal toggleShowAll()
    signal openRecord(string id)

    objectName: "asset-fund-monthly-section"
    spacing: 12

    ZorvelLoading { visible: root.section.loading === true; Layout.alignment: Qt.AlignHCenter }
    AssetSectionMessage { Layout.fillWidth: true; section: root.section }
    Repeater {
        model: root.section.cards || []
        AssetStatementCard {
            required property var modelData
            info: modelData
            kind: "fund"
            onToggle: month => root.toggleCard(month)
            onOpenRecord: id => root.openRecord(id)
        }
    }
    ZorvelTextButton {
        objectName: "fund-toggle-empty-months"
        visible: (root.section.toggleText || "") !== ""
        Layout.alignment: Qt.AlignHCenter
        text: root.section.toggleText || ""
        onClicked: root.toggleShowAll()
    }
}
