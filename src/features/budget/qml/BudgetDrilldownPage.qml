pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The records one budget counts in the shown period (pushed by the budget
// page with {title, budgetType, categoryId, recordIds, periodLabel, sumLine,
// countText, isSavings}). The list and the header's sum and count follow the
// budget live, so a record deleted from its detail leaves the list and the
// count alike; until the budget is read the handed-over figures show.
FocusScope {
    id: page
    objectName: "budget_drilldown_page"
    property var route
    readonly property var args: route && route.args ? route.args : ({})
    readonly property bool isModal: route ? route.centeredModal === true || route.modal === true : false
    readonly property color teal: Theme.dark ? "#FF4DB6AC" : "#FF00796B"

    BudgetDrilldownNotifier { // qmllint disable property
        id: vm
        recordIds: page.args.recordIds || []
        isSavings: page.args.isSavings === true
        budgetType: page.args.budgetType !== undefined ? page.args.budgetType : -1
        categoryId: page.args.categoryId !== undefined ? page.args.categoryId : -1 // qmllint disable type
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ZorvelAppBar {
            Layout.fillWidth: true
            title: page.args.title || ""
            isModal: page.isModal
            showBack: !page.isModal
            onBackRequested: Router.pop()
            onCloseRequested: page.route.maybeClose()
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            implicitHeight: header.implicitHeight + 28
            radius: 16
            color: Theme.tonalCardColor
            RowLayout {
                id: header
                x: 16
                y: 14
                width: parent.width - 32
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        textFormat: Text.PlainText
                        text: page.args.periodLabel || ""
                        font.pixelSize: 13
                        color: Theme.onSurfaceVariant
                    }
                    Label {
                        objectName: "budget_drilldown_sum"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: vm.sumLine || page.args.sumLine || ""
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        maximumLineCount: 1
                        color: page.args.isSavings ? page.teal : Theme.onSurface
                    }
                }
                Label {
                    objectName: "budget_drilldown_count"
                    textFormat: Text.PlainText
                    text: vm.countText || page.args.countText || ""
                    font.pixelSize: 14
                    color: Theme.onSurfaceVariant
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ZorvelLoading { anchors.centerIn: parent; visible: !vm.loaded && vm.errorMessage === "" }
            ZorvelErrorView { anchors.fill: parent; visible: vm.errorMessage !== ""; error: vm.errorMessage }
            Label {
                objectName: "budget_drilldown_empty"
                anchors.centerIn: parent
                visible: vm.loaded && vm.rows.length === 0
                text: "暂无计入此预算的账单"
                color: Theme.onSurfaceVariant
            }
            Rectangle {
                x: 16
                y: 16
                width: parent.width - 32
                height: Math.min(parent.height - 32, list.contentHeight + 8)
                visible: list.visible
                radius: 16
                color: Theme.tonalCardColor
            }
            ListView {
                id: list
                x: 20
                y: 20
                width: parent.width - 40
                height: parent.height - 40
                visible: vm.loaded && vm.rows.length > 0
                clip: true
                model: vm.rows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    required property int index
                    objectName: "drilldown_bill_" + modelData.recordId
                    width: list.width
                    implicitHeight: 62
                    color: "transparent"
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: Router.openDialog("/record/" + encodeURIComponent(tile.modelData.recordId))
                    }
                    ColumnLayout {
                        x: 16
                        width: parent.width - 32
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Label {
                                Layout.maximumWidth: tile.modelData.remark !== "" ? 120 : -1
                                textFormat: Text.PlainText
                                text: tile.modelData.categoryName
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Label {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: tile.modelData.remark
                                visible: tile.modelData.remark !== ""
                                font.pixelSize: 13
                                color: Theme.onSurfaceVariant
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Item { Layout.fillWidth: true; visible: tile.modelData.remark === "" }
                            Label {
                                objectName: "drilldown_amount_" + tile.modelData.recordId
                                Layout.maximumWidth: 128
                                textFormat: Text.PlainText
                                text: tile.modelData.amountText
                                font.weight: Font.Bold
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 10
                                color: vm.isSavings ? page.teal : Theme.onSurface
                            }
                        }
                        Label {
                            textFormat: Text.PlainText
                            text: tile.modelData.timeText
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }
}
