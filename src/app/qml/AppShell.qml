import QtQuick
import Zorvelmoor
import Zorvelmoor.Features

// The shell with its branches, and above it the routes of the root stack.
// The shell hides while a root route shows as a page.
Item {
    id: shellRoot

    Shell {
        id: shell
        anchors.fill: parent
        visible: Router.rootStack.topOpaqueRow < 0
        focus: Router.rootStack.count === 0
    }

    RouteStack {
        anchors.fill: parent
        model: Router.rootStack
        focus: Router.rootStack.count > 0
    }
}
