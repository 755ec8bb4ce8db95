import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The period's largest single bills: rank badge (ranks 1–3 highlighted),
// icon, title over "MM-dd HH:mm · account", amount over share; ten rows, or
// all when expanded. A row opens its record.
StatsHubCard {
    id: card
    property var vm
    readonly property var info: vm.topBills
    readonly property color amountColor: vm.dimension === StatDimensions.income ? Theme.primary : Theme.error
    signal openRecord(string recordId)

    objectName: "stats-top-bills-card"
    title: info.title || ""
    loading: !!info.loading
    error: info.error || ""
    loadingHeight: 100

    Label {
        visible: card.vm.topBillRows.count === 0
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        textFormat: Text.PlainText
        text: card.info.emptyText || ""
        color: Theme.onSurfaceVariant
    }
    Repeater {
        model: card.vm.topBillRows
        AbstractButton {
            id: entryButton
            required property var row
            objectName: "stats-top-bill-" + row.recordId
            Layout.fillWidth: true
            hoverEnabled: true
            implicitHeight: 48
            onClicked: card.openRecord(row.recordId) // qmllint disable unqualified
            background: Rectangle { radius: 10; color: Theme.onSurface; opacity: parent.hovered ? 0.05 : 0 } // qmllint disable type
            contentItem: RowLayout {
                spacing: 10
                Rectangle {
                    objectName: "stats-top-bill-rank-" + entryButton.row.rank
                    readonly property bool topRank: entryButton.row.rank <= 3
                    Layout.leftMargin: 4
                    width: 22; height: 22; radius: 7
                    color: topRank ? Theme.primaryContainer : Theme.surfaceContainerHighest
                    Label {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: entryButton.row.rank
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        color: parent.topRank ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                    }
                }
                RecordTypeIconAvatar {
                    size: 30
                    recordType: entryButton.row.recordType
                    recordSubType: entryButton.row.subType
                    categoryName: entryButton.row.categoryLabel
                    categoryIconKey: entryButton.row.iconKey
                    parentIconKey: entryButton.row.parentIconKey
                    colorHex: entryButton.row.colorHex
                    darkTheme: Theme.dark
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Label { Layout.fillWidth: true; text: entryButton.row.title; font.weight: Font.Medium; elide: Text.ElideRight; color: Theme.onSurface; textFormat: Text.PlainText }
                    Label { Layout.fillWidth: true; text: entryButton.row.subtitle; font.pixelSize: 11; elide: Text.ElideRight; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                }
                ColumnLayout {
                    Layout.maximumWidth: 112
                    Layout.rightMargin: 4
                    spacing: 1
                    Label {
                        Layout.alignment: Qt.AlignRight
                        Layout.maximumWidth: 112
                        textFormat: Text.PlainText
                        text: entryButton.row.amountText
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        color: card.amountColor // qmllint disable unqualified
                    }
                    Label { Layout.alignment: Qt.AlignRight; text: entryButton.row.ratioText; font.pixelSize: 11; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                }
            }
        }
    }
    ZorvelTextButton {
        objectName: "stats-top-bills-expand-btn"
        visible: (card.info.buttonText || "") !== ""
        Layout.alignment: Qt.AlignHCenter
        compact: true
        text: card.info.buttonText || ""
        onClicked: card.vm.topBillsExpanded = !card.vm.topBillsExpanded
    }
}
