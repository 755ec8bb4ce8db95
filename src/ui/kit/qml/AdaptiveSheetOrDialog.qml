import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// Shows transient modal content as a centred dialog (where
// Adaptive.useCenteredModalDialog holds) or as a bottom sheet with a drag
// handle, chosen when it opens. The content is created once from `content`
// with a `host` property pointing here and closes the modal with
// host.close(result); a dismissal (barrier, Escape, drag) finishes with
// undefined. Closing gives the focus back to what had it before the open.
Item {
    id: root

    property Component content
    property real maxDialogWidth: 440
    property real maxDialogHeight: 680
    property real dialogRadius: 20
    property real dialogInset: 24
    property color dialogColor: Theme.modalSurface
    property color sheetColor: Theme.modalSurface
    property bool dismissOnOutside: true
    // False while the content must not be dismissed (it is busy): Escape, a
    // tap outside and a drag do nothing; host.close(result) still closes.
    property bool dismissible: true
    property real sheetMaxHeightRatio: 0.88
    property real sheetMinMaxHeight: 0
    property bool sheetDragHandle: true
    property string dialogObjectName: ""
    property string sheetObjectName: ""
    // When 0 or more: the dialog's height limit instead of maxDialogHeight
    // and the window's inset (the automation panels' clamp).
    property real dialogHeightCap: -1

    readonly property bool isOpen: d.open
    readonly property bool isDialog: d.dialogForm
    readonly property Item contentObject: d.item
    readonly property var popup: d.dialogForm ? dialog : sheet

    // Emitted once per opening, after the modal has gone.
    signal finished(var result)

    // Opens the modal with `properties` for the content; does nothing while
    // it is open.
    function open(properties) {
        if (d.open || !content)
            return
        d.dialogForm = Adaptive.useCenteredModalDialog
        d.hasResult = false
        d.result = undefined
        d.focusBefore = root.Window.activeFocusItem
        const slot = d.dialogForm ? dialogSlot : sheetSlot
        const props = Object.assign({ host: root }, properties || {})
        d.item = content.createObject(slot, props)
        if (!d.item) {
            console.warn("AdaptiveSheetOrDialog: content failed", content.errorString())
            return
        }
        d.item.width = Qt.binding(() => slot.width)
        d.item.height = Qt.binding(() => slot.height)
        d.open = true
        PopupTracker.opened(root)
        if (d.dialogForm)
            dialog.open()
        else
            sheet.open()
    }

    // Closes the modal with `result`.
    function close(result) {
        if (!d.open)
            return
        d.hasResult = true
        d.result = result
        root.popup.close()
    }

    QtObject {
        id: d
        property bool open: false
        property bool dialogForm: true
        property bool hasResult: false
        property var result
        property Item item: null
        // What had the focus when the modal opened; it gets it back on
        // close, so the page's next key or click does not go to the modal.
        property Item focusBefore: null

        function finish() {
            if (!open)
                return
            open = false
            PopupTracker.closed(root)
            const r = hasResult ? result : undefined
            const old = item
            item = null
            hasResult = false
            result = undefined
            if (old)
                old.destroy()
            const before = focusBefore
            focusBefore = null
            if (before && before.visible && before.enabled)
                before.forceActiveFocus()
            root.finished(r)
        }
    }

    readonly property real _contentHeight: d.item ? d.item.implicitHeight : 0

    // Their enter and exit transitions, for the settledness probe.
    RunningMotion { running: dialog.visible && !dialog.opened }
    RunningMotion { running: sheet.visible && !sheet.opened }

    Popup {
        id: dialog
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        focus: true
        padding: 0
        width: parent ? Math.min(root.maxDialogWidth, parent.width - 2 * root.dialogInset) : root.maxDialogWidth
        height: root.dialogHeightCap >= 0 ? Math.min(root.dialogHeightCap, root._contentHeight)
              : parent ? Math.min(root.maxDialogHeight, parent.height - 2 * root.dialogInset, root._contentHeight)
                       : root._contentHeight
        closePolicy: !root.dismissible ? Popup.NoAutoClose
                   : root.dismissOnOutside ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.CloseOnEscape
        Overlay.modal: Rectangle { color: Theme.barrierColor }
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 * Motion.factor } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 90 * Motion.factor } }
        background: Rectangle {
            objectName: root.dialogObjectName
            radius: root.dialogRadius
            color: root.dialogColor
        }
        contentItem: Item { // qmllint disable deferred-property-id
            id: dialogSlot
            focus: true
        }
        onOpened: if (d.item) d.item.forceActiveFocus()
        onClosed: d.finish()
    }

    Drawer {
        id: sheet
        parent: Overlay.overlay
        edge: Qt.BottomEdge
        modal: true
        dim: true
        focus: true
        padding: 0
        interactive: root.dismissible
        closePolicy: root.dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
        width: parent ? parent.width : 0
        height: {
            const cap = parent ? Math.max(parent.height * root.sheetMaxHeightRatio, root.sheetMinMaxHeight) : 0
            return Math.min(cap, root._contentHeight + handle.height)
        }
        Overlay.modal: Rectangle { color: Theme.barrierColor }
        enter: Transition { NumberAnimation { property: "position"; to: 1.0; duration: 0 } }
        exit: Transition { NumberAnimation { property: "position"; to: 0.0; duration: 0 } }
        background: Item {
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: root.sheetColor
            }
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 24
                color: root.sheetColor
            }
        }
        contentItem: Item { // qmllint disable deferred-property-id
            focus: true
            Item {
                id: handle
                width: parent.width
                height: root.sheetDragHandle ? 18 : 0
                visible: root.sheetDragHandle
                Rectangle {
                    x: (parent.width - width) / 2
                    y: 10
                    width: 36
                    height: 4
                    radius: 2
                    color: Theme.alpha(Theme.onSurfaceVariant, 0.28)
                }
            }
            Item {
                id: sheetSlot
                objectName: root.sheetObjectName
                focus: true
                anchors { left: parent.left; right: parent.right; top: handle.bottom; bottom: parent.bottom }
            }
        }
        onOpened: if (d.item) d.item.forceActiveFocus()
        onClosed: d.finish()
    }
}
