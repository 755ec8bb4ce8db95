import QtQuick
import Zorvelmoor
import Zorvelmoor.Features
import Zorvelmoor.Ui
import QtQuick.Controls
import QtQuick.Layouts

// One route: its page full-size, or centred in a dialog frame over a barrier
// while the route is modal. The page object stays where it is when the form
// changes; only the geometry moves. Escape closes the top modal; a click on
// the barrier closes it when the route was pushed barrier-dismissible. A page
// that must not be left now (while it saves) sets `canPop: false`; closing
// then leaves it open. A page that fails to load is replaced by a notice with
// the route's title and the way back (back or close button, and Escape), so
// the route can always be left.
FocusScope {
    id: layer
    objectName: "route-layer-" + (location !== "" ? location : String(pageUrl).split("/").pop())

    // What pages read as `route`.
    readonly property bool isRouteLayer: true
    property int layerIndex: 0
    property int routeKey: 0
    property string location
    property url pageUrl
    property var args: ({})
    property bool modal: false
    property int frameMaxWidth: 560
    property int frameMaxHeight: 700
    property string title
    property string screen
    property bool isTop: false
    // False for a page pushed outside the route table.
    property bool fromRouter: true
    property bool barrierDismissible: false
    // Opened as a dialog over another screen (Router.openDialog, or a page
    // pushed outside the route table): its own further screens open the same way.
    property bool openedAsDialog: false
    // Whether going back is possible (false for the first page of a branch).
    property bool canGoBack: true
    // The page is shown as a centred modal now (isCenteredModalPopupRoute).
    readonly property bool centeredModal: modal && canGoBack

    // Pops this route when it is the top one and its page lets it go;
    // answers whether it was popped. A dismissal (no result) of a page with
    // unsaved changes asks first and answers false.
    function maybeClose(result) {
        if (layer.page && layer.page.canPop === false) // qmllint disable type
            return false
        if ((result === undefined || result === null) && layer.page
                && typeof layer.page.hasUnsavedChanges === "function" && layer.page.hasUnsavedChanges()) {
            if (!discardQuestion.isOpen)
                discardQuestion.ask("放弃本次编辑？", "已填写的内容尚未保存，关闭后将不会保留。", "放弃")
            return false
        }
        return Router.popKey(layer.routeKey, result)
    }
    ZorvelConfirm {
        id: discardQuestion
        dialogObjectName: "route-discard-dialog"
        onAnswered: confirmed => {
            if (confirmed)
                Router.popKey(layer.routeKey, null)
            else
                layer.forceActiveFocus()
        }
    }

    focus: isTop
    onIsTopChanged: if (isTop) forceActiveFocus()
    Component.onCompleted: {
        pageLoader.setSource(pageUrl, { route: layer })
        if (isTop)
            forceActiveFocus()
    }

    // The page object once loaded.
    readonly property Item page: pageLoader.item // qmllint disable type
    // The page's file did not load (the engine has logged why).
    readonly property bool pageFailed: pageLoader.status === Loader.Error

    Keys.onEscapePressed: (event) => {
        if (layer.pageFailed) {
            event.accepted = Router.popKey(layer.routeKey)
            return
        }
        event.accepted = layer.modal && layer.isTop
        if (event.accepted)
            layer.maybeClose()
    }

    // While the route is the top dialog the keyboard focus stays inside it:
    // a Tab past its last control (or a Backtab before its first) wraps round
    // to its first (or last) one instead of reaching the controls behind the
    // barrier. Focus in a popup above the window's content is left alone.
    property Item lastFocusInside: null
    Connections {
        target: layer.Window.window
        enabled: layer.modal && layer.isTop
        // Checked once the change has settled: a route that is being popped
        // hands the focus on first.
        function onActiveFocusItemChanged() { Qt.callLater(layer.keepFocusInside) } // qmllint disable type
    }
    function holds(item) {
        for (let p = item; p; p = p.parent) {
            if (p === layer)
                return true
        }
        return false
    }
    // Whether `item` lies in the window's content (the shell and the routes)
    // rather than in a popup's layer above it.
    function behindBarrier(item) {
        let content = layer
        while (content.parent && content.parent.parent)
            content = content.parent
        for (let p = item; p; p = p.parent) {
            if (p === content)
                return true
        }
        return false
    }
    // The first or last control of this route in the focus chain; null when
    // it has none.
    function edgeFocusable(first) {
        let probe = layer
        let found = null
        for (let i = 0; i < 2000; ++i) {
            probe = probe.nextItemInFocusChain(true)
            if (!probe || !layer.holds(probe))
                break
            found = probe
            if (first)
                break
        }
        return found
    }
    property bool refocusing: false
    function keepFocusInside() {
        const now = Window.activeFocusItem
        if (!now || layer.refocusing || !layer.modal || !layer.isTop)
            return
        if (layer.holds(now)) {
            layer.lastFocusInside = now
            return
        }
        // An item around this route holds the focus while it moves inward.
        for (let p = layer.parent; p; p = p.parent) {
            if (p === now)
                return
        }
        if (!layer.behindBarrier(now))
            return
        const before = layer.lastFocusInside
        const forward = !before || before.nextItemInFocusChain(true) === now
        const edge = layer.edgeFocusable(forward)
        layer.refocusing = true
        if (edge)
            edge.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        else
            layer.forceActiveFocus()
        layer.refocusing = false
    }

    Rectangle {
        id: barrier
        objectName: layer.modal ? "desktop-modal-barrier" : ""
        anchors.fill: parent
        visible: layer.modal
        color: Theme.barrierColor
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => { wheel.accepted = true }
            onClicked: if (layer.barrierDismissible && layer.isTop) layer.maybeClose()
        }
    }

    readonly property real frameWidth: Math.min(frameMaxWidth > 0 ? frameMaxWidth : 560, width - 48)
    readonly property real frameHeight: Math.min(frameMaxHeight > 0 ? frameMaxHeight : 700, height - 48)

    Rectangle {
        id: frame
        objectName: layer.modal ? "desktop-modal-dialog-surface" : ""
        visible: layer.modal
        x: (layer.width - layer.frameWidth) / 2
        y: (layer.height - layer.frameHeight) / 2
        width: layer.frameWidth
        height: layer.frameHeight
        radius: 20
        color: Theme.surfaceContainerLowest
        border.color: Qt.rgba(0, 0, 0, 0.06)
        // A click inside the dialog never reaches the barrier.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: !layer.modal
        color: Theme.surface
    }

    Loader {
        id: pageLoader
        focus: true
        // The page holds the layer's focus, so its own keys (Escape) reach it.
        onLoaded: item.focus = true
        // Inside the frame, padded so that the rounded corners stay clear.
        x: layer.modal ? frame.x + 8 : 0
        y: layer.modal ? frame.y + 8 : 0
        width: layer.modal ? frame.width - 16 : layer.width
        height: layer.modal ? frame.height - 16 : layer.height
    }

    Loader {
        id: failure
        objectName: active ? "route-load-failure" : ""
        // Read by the notice below (inside it `layer` names the item's own
        // layer properties).
        readonly property bool modal: layer.modal
        readonly property bool backable: !layer.modal && layer.routeKey > 0
        readonly property string title: layer.title
        readonly property int routeKey: layer.routeKey
        active: layer.pageFailed
        x: pageLoader.x
        y: pageLoader.y
        width: pageLoader.width
        height: pageLoader.height
        sourceComponent: Item {
            RowLayout {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 56
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                ZorvelIconButton {
                    objectName: visible ? "page-back-button" : ""
                    visible: failure.backable // qmllint disable unqualified
                    iconName: "arrow_back"
                    size: 36
                    tip: "返回"
                    onClicked: Router.popKey(failure.routeKey) // qmllint disable unqualified
                }
                Item { Layout.fillWidth: true }
                ZorvelCloseButton {
                    objectName: visible ? "page-close-button" : ""
                    visible: failure.modal // qmllint disable unqualified
                    onClicked: Router.popKey(failure.routeKey) // qmllint disable unqualified
                }
            }
            ZorvelEmptyState {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                iconName: "error_outline"
                title: failure.title // qmllint disable unqualified
                titleObjectName: "page-title"
                description: "页面加载失败，请返回后重试。"
            }
        }
    }
}
