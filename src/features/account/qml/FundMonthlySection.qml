import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The body of a fund account's detail: the twelve months of the selected
// year as accordion cards (empty months folded away until the toggle shows
// them), with the section's message when it has one, in the detail's one
// list (AssetSectionList) below the page's `pageTop` and the `lead` note.
Item {
    id: root
    // The view model's section {kind "fund", loading, error, emptyText,
    // cards, toggleText} and its flat entries.
    property var section: ({})
    property var entries: null
    property Component pageTop: null
    property Component lead: null
    property real endSpace: 84
    readonly property alias list: sectionList
    signal toggleCard(int month)
    signal toggleShowAll()
    signal openRecord(string id)

    objectName: "asset-fund-monthly-section"

    AssetSectionList {
        id: sectionList
        anchors.fill: parent
        model: root.entries
        pageTop: root.pageTop
        endSpace: root.endSpace
        onToggleCard: month => root.toggleCard(month)
        onOpenRecord: id => root.openRecord(id)
        notes: Component {
            ColumnLayout {
                spacing: 12
                Loader { Layout.fillWidth: true; active: root.lead !== null; visible: active; sourceComponent: root.lead } // qmllint disable unqualified
                ZorvelLoading { visible: root.section.loading === true; Layout.alignment: Qt.AlignHCenter } // qmllint disable unqualified
                AssetSectionMessage { Layout.fillWidth: true; section: root.section } // qmllint disable unqualified
            }
        }
        foot: Component {
            ZorvelTextButton {
                objectName: "fund-toggle-empty-months"
                visible: (root.section.toggleText || "") !== "" // qmllint disable unqualified
                x: (parent.width - width) / 2
                text: root.section.toggleText || "" // qmllint disable unqualified
                onClicked: root.toggleShowAll() // qmllint disable unqualified
            }
        }
    }
}
