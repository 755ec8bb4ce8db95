import QtQuick
import Zorvelmoor.Ui

// The stack of sub-pages of an inline stack modal, bottom first (the root
// content is not in it). A sub-page is {id, title, component, actions}.
QtObject {
    id: controller
    property var stack: []
    readonly property bool canPop: stack.length > 0
    readonly property int depth: stack.length

    // Appends the page, or replaces the top one when it has the same id.
    function push(page) {
        const next = stack.slice()
        if (next.length > 0 && next[next.length - 1].id === page.id)
            next[next.length - 1] = page
        else
            next.push(page)
        stack = next
    }

    // Removes the top page; false (and no change) on an empty stack.
    function pop() {
        if (stack.length === 0)
            return false
        stack = stack.slice(0, stack.length - 1)
        return true
    }
}
