import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// A form's refusal under its fields, kept where the user looks: whenever
// the text turns non-empty (or changes), the form's `flickable` scrolls so
// the whole message is in view, so a refusal at the foot of a long form
// never leaves "保存" looking dead. Hidden while the text is empty.
Label {
    id: label
    // The Flickable the form scrolls in; null leaves the position alone.
    property Flickable flickable: null

    visible: text !== ""
    wrapMode: Text.Wrap
    color: Theme.error

    // Scrolls the flickable by the least amount that shows the message
    // whole, with a small margin; nothing when it already shows.
    function reveal() {
        const f = label.flickable
        if (!f || !label.visible)
            return
        const top = label.mapToItem(f.contentItem, 0, 0).y
        const margin = 16
        const most = Math.max(0, f.contentHeight - f.height)
        let y = f.contentY
        if (top + label.height + margin > f.contentY + f.height)
            y = top + label.height + margin - f.height
        if (top - margin < y)
            y = top - margin
        f.contentY = Math.max(0, Math.min(most, y))
    }
    // After the layout has placed the now visible message: a new message
    // waits for the layout's next pass (its place and size may still move)
    // and is revealed once that has settled.
    property bool revealPending: false
    onTextChanged: if (label.text !== "") { label.revealPending = true; settle.restart() }
    onYChanged: if (label.revealPending) settle.restart()
    onHeightChanged: if (label.revealPending) settle.restart()
    property Timer settle: Timer {
        interval: 30
        onTriggered: { label.reveal(); label.revealPending = false }
    }
}
