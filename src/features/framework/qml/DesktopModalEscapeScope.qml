import QtQuick

// Wraps a page's content so that Escape rising from a focused item inside it
// closes the page's route while `active` (pages bind it to their route's
// `centeredModal`, so a full page ignores Escape). The scope never takes the
// focus itself. The key is taken only when the route is the top one; a page
// that refuses to close (`canPop: false`) stays, the key still taken. Inside
// no route, or while inactive, Escape goes on to the items around.
//
// The flag is `active` rather than `enabled`: an Item's own `enabled` would
// disable the content.
Item {
    id: scope
    property bool active: true
    // The page's route (the `route` a page receives); looked up among the
    // parents when not given.
    property var route: null

    function enclosingRoute() {
        for (let p = scope.parent; p; p = p.parent) {
            if (p.isRouteLayer === true)
                return p
        }
        return null
    }

    Keys.onEscapePressed: (event) => {
        const around = scope.route ? scope.route : scope.enclosingRoute()
        if (!scope.active || !around || around.isRouteLayer !== true || !around.isTop) {
            event.accepted = false
            return
        }
        around.maybeClose()
        event.accepted = true
    }
}
