import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The hub's category ranking: the donut of the positive top-level rows (and
// the uncategorised bills) with a legend of four, the first six rows (all
// when expanded), the uncategorised row, and the expand button past six.
StatsHubCard {
    id: card
    property var vm
    readonly property var info: vm.category
    signal openFullAnalysis()
    signal openDrilldown(int categoryId)

    objectName: "stats-category-overview-card"
    title: info.title || ""
    buttonText: "完整分析"
    buttonKey: "stats-category-full-btn"
    loading: !!info.loading
    error: info.error || ""
    onButtonClicked: card.openFullAnalysis()

    readonly property var slices: info.slices || []
    readonly property bool empty: (info.itemCount || 0) === 0

    Label {
        visible: card.empty
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        textFormat: Text.PlainText
        text: card.info.emptyText || ""
        color: Theme.onSurfaceVariant
    }
    GridLayout {
        visible: !card.empty && card.slices.length > 0
        Layout.fillWidth: true
        columns: card.width - 32 >= 280 ? 2 : 1
        columnSpacing: 14
        rowSpacing: 10
        CategoryDonutPainter {
            objectName: "stats-category-donut"
            Layout.preferredWidth: 120
            Layout.preferredHeight: 120
            Layout.alignment: Qt.AlignHCenter
            slices: card.slices
            fallbackColor: Theme.outline
            trackColor: Theme.surfaceContainerHighest
            textColor: Theme.onSurface
            centerLabel: card.info.totalLabel || ""
            centerValue: card.info.totalText || ""
            font: Theme.font
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: card.slices.slice(0, 4)
                RowLayout {
                    id: entryRow
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 8
                    Rectangle { width: 8; height: 8; radius: 4; color: entryRow.modelData.color || Theme.outline }
                    Label { Layout.fillWidth: true; text: entryRow.modelData.label; elide: Text.ElideRight; color: Theme.onSurface; textFormat: Text.PlainText }
                    Label { text: entryRow.modelData.ratioText; font.weight: Font.Bold; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                }
            }
        }
    }
    Repeater {
        model: card.empty ? 0 : card.vm.categoryRows
        AbstractButton {
            id: entryButton
            required property var row
            objectName: "stats-cat-row-" + row.categoryId
            Layout.fillWidth: true
            hoverEnabled: true
            implicitHeight: rowCol.implicitHeight + 8
            onClicked: card.openDrilldown(row.categoryId) // qmllint disable unqualified
            background: Rectangle { radius: 8; color: Theme.onSurface; opacity: parent.hovered ? 0.05 : 0 } // qmllint disable type
            contentItem: ColumnLayout { // qmllint disable deferred-property-id
                id: rowCol
                spacing: 5
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    CategoryIconAvatar {
                        size: 26
                        iconKey: entryButton.row.iconKey
                        colorHex: entryButton.row.colorHex
                        name: entryButton.row.name
                        categoryType: card.vm.dimension // qmllint disable unqualified
                        darkTheme: Theme.dark
                    }
                    Label { text: entryButton.row.name; elide: Text.ElideRight; Layout.maximumWidth: 160; color: Theme.onSurface; textFormat: Text.PlainText }
                    Label { text: entryButton.row.count + "笔"; font.pixelSize: 11; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
                    Item { Layout.fillWidth: true }
                    Label {
                        Layout.maximumWidth: 148
                        textFormat: Text.PlainText
                        text: entryButton.row.amountText
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        color: Theme.onSurface
                    }
                }
                StatsHubShareBar { Layout.fillWidth: true; ratio: entryButton.row.ratio; fill: entryButton.row.color }
            }
        }
    }
    AbstractButton {
        id: uncatRow
        objectName: "stats-cat-row--1"
        readonly property var u: card.info.uncategorized
        visible: !card.empty && u.shown
        Layout.fillWidth: true
        hoverEnabled: true
        implicitHeight: uCol.implicitHeight + 8
        onClicked: card.openDrilldown(-1)
        background: Rectangle { radius: 8; color: Theme.onSurface; opacity: parent.hovered ? 0.05 : 0 } // qmllint disable type
        contentItem: ColumnLayout { // qmllint disable deferred-property-id
            id: uCol
            spacing: 5
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Rectangle {
                    width: 26; height: 26; radius: 13
                    color: Theme.surfaceContainerHighest
                    ZorvelIcon { anchors.centerIn: parent; name: "help_outline"; width: 16; height: 16; color: Theme.onSurfaceVariant }
                }
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: (uncatRow.u.label || "") + " (" + (uncatRow.u.count || 0) + " 笔)"
                    elide: Text.ElideRight
                    color: Theme.onSurface
                }
                Label { text: uncatRow.u.amountText || ""; color: Theme.onSurface; textFormat: Text.PlainText }
            }
            StatsHubShareBar { Layout.fillWidth: true; ratio: uncatRow.u.ratio || 0; fill: Theme.outline }
        }
    }
    ZorvelTextButton {
        objectName: "stats-category-expand-btn"
        visible: !card.empty && (card.info.buttonText || "") !== ""
        Layout.alignment: Qt.AlignHCenter
        compact: true
        text: card.info.buttonText || ""
        onClicked: card.vm.categoryExpanded = !card.vm.categoryExpanded
    }
}
