import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The scrolled body of an account's detail: one list view over the view
// model's flat entries (AccountSectionEntry), a delegate per entry in sight.
// The first entry is what stands above the cards (the page's `pageTop`, then the
// section's `notes`); then each card's head, its records and its foot, a
// slice of the card each, so that a card of thousands of records makes only
// the rows on show. The section's `foot` (its show-all button) follows the
// entries, `endSpace` below it.
ListView {
    id: list
    property Component pageTop: null
    property Component notes: null
    property Component foot: null
    property real endSpace: 84
    readonly property real bodyWidth: Math.min(width - 24, Adaptive.isDesktop ? 820 : 100000)
    signal toggleCard(int month)
    signal repay(string amountMinor)
    signal openRecord(string id)

    // Named while shown: a credit section holds a second, hidden list.
    objectName: visible ? "asset-detail-scroll" : ""
    clip: true
    ScrollBar.vertical: ScrollBar {}

    delegate: Item {
        id: entry
        required property accountSectionEntry row
        // Cards stand 12 apart, and 12 below what is above them.
        readonly property real gap: row.part === "card" ? 12 : 0
        width: list.width // qmllint disable unqualified
        height: gap + (slot.item ? slot.item.height : 0) // qmllint disable type
        Loader {
            id: slot
            x: (list.width - width) / 2 // qmllint disable unqualified
            y: entry.gap
            width: list.bodyWidth // qmllint disable unqualified
            sourceComponent: entry.row.part === "top" ? topPart
                           : entry.row.part === "card" ? cardHead
                           : entry.row.part === "record" ? recordSlice
                           : cardFoot
        }
        Component {
            id: topPart
            ColumnLayout {
                spacing: 12
                Item { Layout.preferredHeight: 0 }
                Loader { Layout.fillWidth: true; sourceComponent: list.pageTop } // qmllint disable unqualified
                Loader {
                    Layout.fillWidth: true
                    sourceComponent: list.notes // qmllint disable unqualified
                    visible: item !== null && item.implicitHeight > 0 // qmllint disable type
                }
            }
        }
        Component {
            id: cardHead
            AssetStatementCard {
                info: entry.row.card // qmllint disable unqualified
                kind: entry.row.cardKind // qmllint disable unqualified
                onToggle: month => list.toggleCard(month)
                onRepay: amount => list.repay(amount)
            }
        }
        Component {
            id: recordSlice
            // A record and the 8 that stands below it.
            ZorvelDayCardSlice {
                height: tile.implicitHeight + 8
                AssetFlowRecordTile {
                    id: tile
                    width: parent.width
                    height: implicitHeight
                    record: entry.row.record // qmllint disable unqualified
                    onOpen: id => list.openRecord(id)
                }
            }
        }
        Component {
            id: cardFoot
            ZorvelDayCardSlice {
                roundBottom: true
                height: 4
            }
        }
    }

    footer: Item {
        width: list.width // qmllint disable unqualified
        height: (footSlot.item && footSlot.item.visible ? footSlot.item.height + 12 : 0) + list.endSpace // qmllint disable type
        Loader {
            id: footSlot
            x: (list.width - width) / 2 // qmllint disable unqualified
            y: 12
            width: list.bodyWidth // qmllint disable unqualified
            sourceComponent: list.foot // qmllint disable unqualified
        }
    }
}
