import QtQuick

// Notes whether the user has changed a form: once `ready` (the form has
// loaded its values), it connects to the user-input signals of every
// control inside `root` — text edits, switches, toggles, segment and
// option choices, pickers — and sets `edited` on the first one. Values the
// page or its model put into the controls never count. Controls created
// later (an opened section, a new row) are taken in by rescan().
QtObject {
    id: watch
    property Item root: null
    property bool ready: false
    property bool edited: false

    // The user-input signals of the controls and kit fields.
    readonly property var signalNames: ["textEdited", "toggled", "activated", "switched", "picked", "chosen"]

    // The controls connected so far.
    property var seen: []

    function markEdited() { watch.edited = true }
    function connectItem(item) {
        if (watch.seen.indexOf(item) >= 0)
            return
        let any = false
        for (const name of watch.signalNames) {
            const s = item[name]
            if (s && typeof s.connect === "function") {
                s.connect(watch.markEdited)
                any = true
            }
        }
        // Select fields report a user's choice through `changed(value)`.
        if (item.options !== undefined && item.changed && typeof item.changed.connect === "function") {
            item.changed.connect(watch.markEdited)
            any = true
        }
        if (any)
            watch.seen.push(item)
    }
    function walk(item) {
        if (!item)
            return
        connectItem(item)
        const kids = item.children
        for (let i = 0; i < kids.length; ++i)
            walk(kids[i])
    }
    function rescan() { if (watch.ready) walk(watch.root) }

    onReadyChanged: if (ready) Qt.callLater(watch.rescan) // qmllint disable type
    onRootChanged: rescan()
    Component.onCompleted: if (ready) Qt.callLater(watch.rescan) // qmllint disable type
}
