import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The body of a loan account's detail: its records month by month, each
// month an always open card, or the empty state.
ColumnLayout {
    id: root
    // The view model's section {kind "flow", loading, error, emptyText, cards}.
    property var section: ({})
    signal openRecord(string id)

    objectName: "asset-flow-section"
    spacing: 12

    ZorvelLoading { visible: root.section.loading === true; Layout.alignment: Qt.AlignHCenter }
    AssetSectionMessage { Layout.fillWidth: true; section: root.section; showsEmptyText: false }
    ZorvelEmptyState {
        objectName: "asset-flow-empty"
        visible: (root.section.emptyText || "") !== ""
        Layout.fillWidth: true
        iconName: "receipt_long_outlined"
        title: root.section.emptyText || ""
    }
    Repeater {
        model: root.section.cards || []
        AssetStatementCard {
            required property var modelData
            info: modelData
            kind: "flow"
            onOpenRecord: id => root.openRecord(id)
        }
    }
}
