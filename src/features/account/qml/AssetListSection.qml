import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One group of the account list as a card: the header (collapsible with
// count pill and subtotal, or static with a subtitle), the rows, which a
// drag on their handle reorders (the dragged row follows the pointer, the
// others make room; the drop hands the final positions to `moved`), and the
// toggle of folded zero accounts. The rows are the kit's reorderable list;
// the drop's order is the view model's optimistic order until it is stored.
ZorvelCard {
    id: card
    property var section: ({})
    property bool manager: false
    readonly property var rows: section.rows || []
    // The row ids as a plain list, replaced only when they differ, so new
    // figures update the rows in place instead of building them again.
    property var rowIds: []
    onSectionChanged: {
        const ids = section.rowIds || []
        if (ids.join(",") !== rowIds.join(",")) rowIds = ids.slice()
    }
    // The rows by id, made once per change of the section rather than
    // searched once per row.
    readonly property var rowsById: {
        const byId = {}
        for (let i = 0; i < rows.length; ++i)
            byId[rows[i].id] = rows[i]
        return byId
    }
    function rowInfo(id) { return rowsById[id] || ({}) }
    readonly property bool collapsed: section.collapsed === true
    readonly property real rowHeight: Adaptive.isDesktop ? 60 : 64

    signal openRow(var info)
    signal editRow(var info)
    signal iconRow(var info)
    signal trendRow(var info)
    signal newRecordRow(var info)
    signal manageDebts()
    signal moved(int from, int to)
    signal reorderGroupsRequested()

    objectName: "asset-section-" + (section.key || "")
    padding: 8
    spacing: 2

    // Collapsible header.
    Item {
        objectName: "asset-group-header-" + card.section.key
        visible: card.section.collapsible === true
        width: parent.width
        implicitHeight: 44
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton) card.reorderGroupsRequested()
                else groupVm.toggleGroupCollapsed(card.section.key)
            }
            onPressAndHold: card.reorderGroupsRequested()
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8
            ZorvelIcon {
                name: card.collapsed ? "chevron_right_rounded" : "expand_more_rounded"
                implicitWidth: 20
                implicitHeight: 20
                color: Theme.onSurfaceVariant
            }
            Label { text: card.section.title || ""; font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onSurface; textFormat: Text.PlainText }
            Rectangle {
                radius: 9
                color: Theme.surfaceContainerHigh
                implicitWidth: countText.implicitWidth + 14
                implicitHeight: 18
                Label { id: countText; anchors.centerIn: parent; text: card.section.count || 0; font.pixelSize: 11; color: Theme.onSurfaceVariant; textFormat: Text.PlainText }
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "asset-group-subtotal-" + card.section.key
                Layout.maximumWidth: 148
                textFormat: Text.PlainText
                text: card.section.subtotal || ""
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.onSurface
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                horizontalAlignment: Text.AlignRight
            }
        }
    }
    // Static header (manager mode).
    ColumnLayout {
        visible: card.section.collapsible !== true
        width: parent.width
        spacing: 0
        Label {
            Layout.leftMargin: 8
            Layout.topMargin: 6
            textFormat: Text.PlainText
            text: card.section.title || ""
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        Label {
            visible: (card.section.subtitle || "") !== ""
            Layout.leftMargin: 8
            Layout.bottomMargin: 4
            textFormat: Text.PlainText
            text: card.section.subtitle || ""
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
        }
    }

    ZorvelReorderableList {
        id: rowList
        objectName: "assets-reorder-" + card.section.key
        visible: !card.collapsed && card.rowIds.length > 0
        width: parent.width
        // Rows start a drag from their handle only (desktop).
        longPressDrag: false
        model: card.rowIds
        onMoved: (from, to) => card.moved(from, to)
        delegate: AssetListRow {
            id: assetRow
            required property var modelData
            required property int index
            readonly property var rowData: card.rowInfo(modelData) // qmllint disable unqualified
            readonly property bool held: rowList.dragIndex === index // qmllint disable unqualified
            width: rowList.width // qmllint disable unqualified
            height: card.rowHeight // qmllint disable unqualified
            info: rowData
            manager: card.manager // qmllint disable unqualified
            reorderList: rowList // qmllint disable unqualified
            rowIndex: index
            Rectangle {
                visible: assetRow.held
                z: -1
                anchors.fill: parent
                radius: 12
                color: Theme.surface
                border.width: 1
                border.color: Theme.alpha(Theme.outline, 0.25)
            }
            onOpen: card.openRow(rowData) // qmllint disable unqualified
            onEdit: card.editRow(rowData) // qmllint disable unqualified
            onCustomizeIcon: card.iconRow(rowData) // qmllint disable unqualified
            onToggleHidden: card.groupVm.toggleAssetHidden(rowData.id) // qmllint disable unqualified
            onTrend: card.trendRow(rowData) // qmllint disable unqualified
            onNewRecord: card.newRecordRow(rowData) // qmllint disable unqualified
            onManageDebts: card.manageDebts() // qmllint disable unqualified
        }
    }

    ZorvelTextButton {
        objectName: "toggle-group-zero-" + card.section.key
        visible: !card.collapsed && (card.section.foldText || "") !== ""
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        compact: true
        text: card.section.foldText || ""
        onClicked: card.groupVm.toggleZeroGroup(card.section.key)
    }

    // The list's view model (set by the page).
    property var groupVm: null
}
