import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "/stats/category/:id": the drill-down of one category (-1: the
// uncategorised bills) in the category statistics as they are configured
// now, rebuilt whenever they change. While they load a spinner, on failure
// the error view.
FocusScope {
    id: page
    objectName: "category-route-drilldown-page"
    property var route
    readonly property bool isModal: !!route && route.centeredModal
    readonly property int categoryId: route && route.args ? Number(route.args.id) : -1

    CategoryStatsNotifier { id: vm; drillCategoryId: page.categoryId } // qmllint disable property
    readonly property categoryDrilldown info: vm.drill

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal
        route: page.route
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            ZorvelAppBar {
                objectName: "category-drilldown-app-bar"
                Layout.fillWidth: true
                title: vm.hasResult ? page.info.title : "分类明细"
                isModal: page.isModal
                showBack: !page.isModal && Router.canPop()
                onBackRequested: page.route.maybeClose()
                onCloseRequested: page.route.maybeClose()
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: !vm.hasResult && vm.resultError === ""
                    running: visible
                }
                ZorvelErrorView {
                    anchors.fill: parent
                    visible: vm.resultError !== ""
                    error: vm.resultError
                }
                CategoryDrilldownBody {
                    anchors.fill: parent
                    visible: vm.hasResult
                    info: page.info
                    bills: vm.drillBills
                    sortByAmount: vm.drillByAmount
                    onSortChosen: (byAmount) => vm.drillByAmount = byAmount
                    route: page.route
                }
            }
        }
    }
}
