import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The body of a credit account's detail: the statements of the selected
// year as accordion cards with their repay buttons (periods not started
// folded away until the toggle shows them), in the detail's one list
// (AssetSectionList) below the page's `pageTop`. A card without a bill day shows
// the hint with "去配置" and, below it, the fund section of its records by
// natural month instead.
Item {
    id: root
    // The view model's section: {kind "credit", loading, error, emptyText,
    // cards, toggleText}, or the natural-month section {kind "fund", hint,
    // ...} of a card without a bill day; and its flat entries.
    property var section: ({})
    property var entries: null
    property Component pageTop: null
    property real endSpace: 84
    readonly property bool byMonth: root.section.kind === "fund"
    readonly property var list: byMonth ? months.list : periods
    signal toggleCard(int month)
    signal toggleShowAll()
    signal repay(string amountMinor)
    signal openRecord(string id)
    signal configure()

    objectName: "asset-credit-section"

    // Without a bill day: the hint, then the months of the selected credit year.
    FundMonthlySection {
        id: months
        anchors.fill: parent
        visible: root.byMonth
        section: root.byMonth ? root.section : ({})
        entries: root.byMonth ? root.entries : null
        pageTop: root.pageTop
        endSpace: root.endSpace
        // The hint's card, made only while there is a hint (a loader that
        // took its visibility from the card's would never show it).
        lead: (root.section.hint || "") !== "" ? hintCard : null
        onToggleCard: month => root.toggleCard(month)
        onToggleShowAll: root.toggleShowAll()
        onOpenRecord: id => root.openRecord(id)
    }

    Component {
        id: hintCard
        ZorvelCard {
            RowLayout {
                width: parent.width
                spacing: 10
                Label { Layout.fillWidth: true; text: root.section.hint || ""; wrapMode: Text.Wrap; color: Theme.onSurfaceVariant; font.pixelSize: 13; textFormat: Text.PlainText } // qmllint disable unqualified
                ZorvelSoftButton { objectName: "credit-configure-btn"; compact: true; text: "去配置"; onClicked: root.configure() } // qmllint disable unqualified
            }
        }
    }

    // With one: the billing periods.
    AssetSectionList {
        id: periods
        anchors.fill: parent
        visible: !root.byMonth
        model: root.byMonth ? null : root.entries
        pageTop: root.pageTop
        endSpace: root.endSpace
        onToggleCard: month => root.toggleCard(month)
        onRepay: amount => root.repay(amount)
        onOpenRecord: id => root.openRecord(id)
        notes: Component {
            ColumnLayout {
                spacing: 12
                ZorvelLoading { visible: root.section.loading === true; Layout.alignment: Qt.AlignHCenter } // qmllint disable unqualified
                AssetSectionMessage { Layout.fillWidth: true; section: root.section } // qmllint disable unqualified
            }
        }
        foot: Component {
            ZorvelTextButton {
                objectName: "credit-toggle-future-periods"
                visible: (root.section.toggleText || "") !== "" // qmllint disable unqualified
                x: (parent.width - width) / 2
                text: root.section.toggleText || "" // qmllint disable unqualified
                onClicked: root.toggleShowAll() // qmllint disable unqualified
            }
        }
    }
}
