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
        visible: (card.info.rows || []).length === 0
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        text: card.info.emptyText || ""
        color: Theme.onSurfaceVariant
    }
    Repeater {
        model: card.info.rows || []
        AbstractButton {
            id: entryButton
            required property var modelData
            objectName: "stats-top-bill-" + modelData.recordId
            Layout.fillWidth: true
            hoverEnabled: true
            implicitHeight: 48
            onClicked: card.openRecord(modelData.recordId) // qmllint disable unqualified
            background: Rectangle { radius: 10; color: Theme.onSurface; opacity: parent.hovered ? 0.05 : 0 } // qmllint disable type
            contentItem: RowLayout {
                spacing: 10
                Rectangle {
                    objectName: "stats-top-bill-rank-" + entryButton.modelData.rank
                    readonly property bool topRank: entryButton.modelData.rank <= 3
                    Layout.leftMargin: 4
                    width: 22; height: 22; radius: 7
                    color: topRank ? Theme.primaryContainer : Theme.surfaceContainerHighest
                    Label {
                        anchors.centerIn: parent
                        text: entryButton.modelData.rank
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        color: parent.topRank ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                    }
                }
                RecordTypeIconAvatar {
                    size: 30
                    recordType: entryButton.modelData.recordType
                    recordSubType: entryButton.modelData.subType
                    categoryName: entryButton.modelData.categoryLabel
                    categoryIconKey: entryButton.modelData.iconKey
                    parentIconKey: entryButton.modelData.parentIconKey
                    colorHex: entryButton.modelData.colorHex
                    darkTheme: Theme.dark
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Label { Layout.fillWidth: true; text: entryButton.modelData.title; font.weight: Font.Medium; elide: Text.ElideRight; color: Theme.onSurface }
                    Label { Layout.fillWidth: true; text: entryButton.modelData.subtitle; font.pixelSize: 11; elide: Text.ElideRight; color: Theme.onSurfaceVariant }
                }
                ColumnLayout {
                    Layout.maximumWidth: 112
                    Layout.rightMargin: 4
                    spacing: 1
                    Label {
                        Layout.alignment: Qt.AlignRight
                        Layout.maximumWidth: 112
                        text: entryButton.modelData.amountText
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        color: card.amountColor // qmllint disable unqualified
                    }
                    Label { Layout.alignment: Qt.AlignRight; text: entryButton.modelData.ratioText; font.pixelSize: 11; color: Theme.onSurfaceVariant }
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
