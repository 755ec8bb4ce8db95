import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The drill-down of one category (or of the uncategorised bills): its
// total, share and bill count, its sub-categories, and its bills by time or
// amount; a bill opens its record. `info` is CategoryStatsNotifier.drill,
// `bills` its drillBills in the order `sortByAmount` says; the sort switch
// asks for the other order with sortChosen.
Item {
    id: body
    property var info: ({})
    property var route
    property StatsRowsModel bills: null
    property bool sortByAmount: false
    signal sortChosen(bool byAmount)
    readonly property bool expense: !info.isIncome
    readonly property var look: info.look || ({})
    readonly property int billCount: bills ? bills.count : 0
    readonly property bool wide: Adaptive.isExpandedWorkspace

    function openRecord(recordId) {
        if (body.route && body.route.openedAsDialog === true)
            Router.openDialog("/record/" + encodeURIComponent(recordId))
        else
            Router.push("/record/" + recordId)
    }

    Component {
        id: summary
        Rectangle {
            objectName: "drilldown-summary-card"
            radius: 16
            color: Theme.tonalCardColor
            implicitHeight: 78
            RowLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                CategoryIconAvatar {
                    visible: !body.info.uncategorized // qmllint disable unqualified
                    size: 42
                    iconKey: body.look.iconKey || "" // qmllint disable unqualified
                    parentIconKey: body.look.parentIconKey || "" // qmllint disable unqualified
                    colorHex: body.look.colorHex || "" // qmllint disable unqualified
                    name: body.info.title || "" // qmllint disable unqualified
                    categoryType: body.info.isIncome ? 1 : 0 // qmllint disable unqualified
                    darkTheme: Theme.dark
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { text: "该分类总额"; font.pixelSize: 12; elide: Text.ElideRight; color: Theme.onSurfaceVariant }
                    Label {
                        objectName: "drilldown-total"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: body.info.totalText || "" // qmllint disable unqualified
                        font.pixelSize: 22
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 12
                        color: body.expense ? Theme.error : Theme.primary // qmllint disable unqualified
                    }
                }
                ColumnLayout {
                    spacing: 2
                    Label { objectName: "drilldown-share"; Layout.alignment: Qt.AlignRight; text: "占比 " + (body.info.shareText || "--"); color: Theme.onSurface; textFormat: Text.PlainText } // qmllint disable unqualified
                    Label { objectName: "drilldown-count"; Layout.alignment: Qt.AlignRight; text: (body.info.count || 0) + " 笔账单"; font.pixelSize: 12; color: Theme.onSurfaceVariant; textFormat: Text.PlainText } // qmllint disable unqualified
                }
            }
        }
    }

    Component {
        id: childrenCard
        Rectangle {
            objectName: "drilldown-children-card"
            radius: 16
            color: Theme.tonalCardColor
            implicitHeight: childColumn.implicitHeight + 32
            ColumnLayout {
                id: childColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                spacing: 8
                Label { text: "子分类构成"; font.weight: Font.Bold; color: Theme.onSurface }
                Repeater {
                    model: body.info.children || [] // qmllint disable unqualified
                    RowLayout {
                        id: entryRow
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        CategoryIconAvatar {
                            size: 22
                            iconKey: entryRow.modelData.iconKey || ""
                            parentIconKey: body.look.iconKey || "" // qmllint disable unqualified
                            colorHex: entryRow.modelData.colorHex || body.look.colorHex || ""
                            name: entryRow.modelData.name
                            darkTheme: Theme.dark
                        }
                        Label { Layout.fillWidth: true; text: entryRow.modelData.name; elide: Text.ElideRight; color: Theme.onSurface; textFormat: Text.PlainText }
                        Label {
                            Layout.maximumWidth: 140
                            textFormat: Text.PlainText
                            text: entryRow.modelData.amountText + " (" + modelData.ratioText + ")"
                            font.pixelSize: 12
                            font.weight: Font.Bold
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 9
                            color: Theme.onSurface
                        }
                    }
                }
            }
        }
    }

    Component {
        id: billsHeader
        RowLayout {
            spacing: 8
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: "包含账单明细 (" + (body.info.count || 0) + " 笔)" // qmllint disable unqualified
                font.weight: Font.Bold
                elide: Text.ElideRight
                color: Theme.onSurface
            }
            ZorvelSegmentedButton {
                objectName: "drilldown-sort-switch"
                keyPrefix: "drilldown-sort-"
                segments: [{ value: "time", label: "按时间" }, { value: "amount", label: "按金额" }]
                value: body.sortByAmount ? "amount" : "time" // qmllint disable unqualified
                onActivated: (v) => body.sortChosen(v === "amount") // qmllint disable unqualified
            }
        }
    }

    Component {
        id: billCard
        AbstractButton {
            id: billButton
            property var bill: ({})
            objectName: "drilldown-bill-" + billButton.bill.recordId
            hoverEnabled: true
            implicitHeight: 64
            onClicked: body.openRecord(billButton.bill.recordId) // qmllint disable unqualified
            background: Rectangle { radius: 16; color: Theme.tonalCardColor; border.width: billButton.hovered ? 1 : 0; border.color: Theme.outlineVariant }
            contentItem: RowLayout {
                spacing: 12
                Item { implicitWidth: 4 }
                RecordTypeIconAvatar {
                    size: 38
                    recordType: billButton.bill.recordType || 0
                    recordSubType: billButton.bill.subType || 0
                    categoryName: billButton.bill.categoryLabel || ""
                    categoryIconKey: billButton.bill.iconKey || ""
                    parentIconKey: billButton.bill.parentIconKey || ""
                    colorHex: billButton.bill.colorHex || ""
                    refund: !!billButton.bill.refund
                    darkTheme: Theme.dark
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { Layout.fillWidth: true; text: billButton.bill.title || ""; elide: Text.ElideRight; color: Theme.onSurface; textFormat: Text.PlainText }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: billButton.bill.categoryLabel ? billButton.bill.subtitle + "  ·  " + billButton.bill.categoryLabel : (billButton.bill.subtitle || "")
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        color: Theme.onSurfaceVariant
                    }
                }
                Label {
                    Layout.maximumWidth: 120
                    textFormat: Text.PlainText
                    text: billButton.bill.amountText || ""
                    font.weight: Font.Bold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                    color: body.expense ? Theme.error : Theme.primary // qmllint disable unqualified
                }
                Item { implicitWidth: 4 }
            }
        }
    }

    Component {
        id: noBills
        Label {
            objectName: "drilldown-no-bills"
            horizontalAlignment: Text.AlignHCenter
            topPadding: 32
            bottomPadding: 32
            text: "无明细账单"
            color: Theme.onSurfaceVariant
        }
    }

    readonly property bool showChildren: !info.uncategorized && (info.children || []).length > 0

    // Narrow: one list, the summary and sub-categories in its header; wide:
    // summary and sub-categories beside the bills. Either list makes the
    // bills in sight alone.
    ListView {
        id: narrow
        visible: !body.wide
        anchors.fill: parent
        clip: true
        spacing: 12
        model: body.wide ? null : body.bills
        ScrollBar.vertical: ScrollBar {}
        readonly property real columnWidth: Math.min(width - 32, Adaptive.isDesktop ? 760 : 100000)
        readonly property real columnX: (width - columnWidth) / 2
        header: Column {
            width: narrow.width // qmllint disable unqualified
            topPadding: 8
            bottomPadding: 12
            spacing: 12
            Loader { x: narrow.columnX; width: narrow.columnWidth; sourceComponent: summary } // qmllint disable unqualified
            Loader { x: narrow.columnX; width: narrow.columnWidth; active: body.showChildren; visible: active; sourceComponent: childrenCard } // qmllint disable unqualified
            Loader { x: narrow.columnX; width: narrow.columnWidth; sourceComponent: billsHeader } // qmllint disable unqualified
        }
        delegate: Item {
            id: billItem
            required property var row
            width: narrow.width // qmllint disable unqualified
            height: billSlot.height
            Loader {
                id: billSlot
                x: narrow.columnX // qmllint disable unqualified
                width: narrow.columnWidth // qmllint disable unqualified
                sourceComponent: billCard // qmllint disable unqualified
                onLoaded: item.bill = Qt.binding(() => billItem.row)
            }
        }
        footer: Item {
            width: narrow.width // qmllint disable unqualified
            height: (noBillsSlot.active ? noBillsSlot.height + 12 : 0) + 32
            Loader {
                id: noBillsSlot
                x: narrow.columnX // qmllint disable unqualified
                y: 12
                width: narrow.columnWidth // qmllint disable unqualified
                active: body.billCount === 0 // qmllint disable unqualified
                visible: active
                sourceComponent: noBills // qmllint disable unqualified
            }
        }
    }

    RowLayout {
        objectName: "category-drilldown-desktop-split"
        visible: body.wide
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, 1360)
        height: parent.height
        spacing: 12
        Flickable {
            id: leftPane
            Layout.fillHeight: true
            Layout.fillWidth: true
            Layout.preferredWidth: 42
            clip: true
            contentHeight: leftColumn.implicitHeight + 16
            ColumnLayout {
                id: leftColumn
                width: leftPane.width
                y: 8
                spacing: 12
                Loader { Layout.fillWidth: true; sourceComponent: summary }
                Loader { Layout.fillWidth: true; active: body.showChildren; visible: active; sourceComponent: childrenCard }
            }
        }
        Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.outlineVariant }
        ColumnLayout {
            Layout.fillHeight: true
            Layout.fillWidth: true
            Layout.preferredWidth: 58
            Layout.topMargin: 8
            spacing: 8
            Loader { Layout.fillWidth: true; sourceComponent: billsHeader }
            ListView {
                objectName: "drilldown-bill-list"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: body.billCount > 0
                clip: true
                spacing: 8
                model: body.wide ? body.bills : null
                ScrollBar.vertical: ScrollBar {}
                delegate: Loader {
                    required property var row
                    width: ListView.view.width
                    sourceComponent: billCard // qmllint disable unqualified
                    onLoaded: item.bill = Qt.binding(() => row)
                }
            }
            Loader { Layout.fillWidth: true; Layout.fillHeight: true; active: body.billCount === 0; visible: active; sourceComponent: noBills }
        }
    }
}
