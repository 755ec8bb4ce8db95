pragma ComponentBehavior: Bound
import QtQuick
import Zorvelmoor
import Zorvelmoor.Features

// One navigator: a layer per route row, bottom first. Layers below the top
// page are hidden but keep their state.
FocusScope {
    id: stack
    property RouteStackModel model
    // The root navigator: the shell lies beneath its first route.
    readonly property bool isRoot: model === Router.rootStack // qmllint disable type

    Repeater {
        model: stack.model
        delegate: RouteLayer {
            required property var model
            required property int index

            anchors.fill: parent
            layerIndex: index
            routeKey: model.routeKey
            location: model.location
            pageUrl: model.page
            args: model.args
            modal: model.modal
            frameMaxWidth: model.maxWidth
            frameMaxHeight: model.maxHeight
            title: model.title
            screen: model.screen
            fromRouter: model.fromRouter
            barrierDismissible: model.barrierDismissible
            openedAsDialog: model.openedAsDialog
            canGoBack: stack.isRoot || index > 0
            // A layer on its way out (index -1) is never the top one.
            isTop: index >= 0 && index === stack.model.count - 1
            visible: index >= stack.model.topOpaqueRow
        }
    }
}
