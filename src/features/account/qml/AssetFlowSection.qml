import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The body of a loan account's detail: its records month by month, each
// month an always open card, or the empty state, in the detail's one list
// (AssetSectionList) below the page's `pageTop`.
Item {
    id: root
    // The view model's section {kind "flow", loading, error, emptyText,
    // cards} and its flat entries.
    property var section: ({})
    property var entries: null
    property Component pageTop: null
    property real endSpace: 84
    readonly property alias list: sectionList
    signal openRecord(string id)

    objectName: "asset-flow-section"

    AssetSectionList {
        id: sectionList
        anchors.fill: parent
        model: root.entries
        pageTop: root.pageTop
        endSpace: root.endSpace
        onOpenRecord: id => root.openRecord(id)
        notes: Component {
            ColumnLayout {
                spacing: 12
                ZorvelLoading { visible: root.section.loading === true; Layout.alignment: Qt.AlignHCenter } // qmllint disable unqualified
                AssetSectionMessage { Layout.fillWidth: true; section: root.section; showsEmptyText: false } // qmllint disable unqualified
                ZorvelEmptyState {
                    objectName: "asset-flow-empty"
                    visible: (root.section.emptyText || "") !== "" // qmllint disable unqualified
                    Layout.fillWidth: true
                    iconName: "receipt_long_outlined"
                    title: root.section.emptyText || "" // qmllint disable unqualified
                }
            }
        }
    }
}
