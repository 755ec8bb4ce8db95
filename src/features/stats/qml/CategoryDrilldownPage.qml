import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The drill-down pushed directly (as a centred dialog where those are used):
// it shows the statistics handed over when it was opened
// (`route.args.snapshot`, a CategoryStatsNotifier.drilldown value).
FocusScope {
    id: page
    objectName: "category-drilldown-page"
    property var route
    readonly property bool isModal: !!route && route.centeredModal
    readonly property var snapshot: route && route.args ? route.args.snapshot || ({}) : ({})

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal
        route: page.route
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            ZorvelAppBar {
                Layout.fillWidth: true
                title: page.snapshot.title || "分类明细"
                isModal: page.isModal
                showBack: !page.isModal && Router.canPop()
                onBackRequested: page.route.maybeClose()
                onCloseRequested: page.route.maybeClose()
            }
            CategoryDrilldownBody {
                Layout.fillWidth: true
                Layout.fillHeight: true
                info: page.snapshot
                route: page.route
            }
        }
    }
}
