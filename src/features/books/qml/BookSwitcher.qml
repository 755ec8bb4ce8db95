import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The book switcher of a screen that shows one book: open() reads the books
// and, while the calling screen is still shown and its route (if any) is the
// top one, lists them titled "切换账本" with the current book checked, as a
// centred dialog (at most 360 × 480) where centred dialogs are used and a
// bottom sheet otherwise. A chosen book becomes the current book and the home
// and budget periods return to their current period; "账本管理" closes the
// list and opens "/books". Place it inside the calling page; a second open()
// while the switcher is busy does nothing.
Item {
    id: switcher
    // The caller's route layer; null for a screen without a route of its own.
    property var route: null
    // The manage button's text in the sheet form (the dialog always reads
    // "账本管理").
    property string mobileManageLabel: "账本管理"
    readonly property bool busy: model.busy
    readonly property bool isOpen: modal.isOpen

    signal switched(var bookId)

    function open() {
        model.load()
    }
    // Whether the caller is on screen and its route is not covered.
    function callerShown() {
        return switcher.visible && !!switcher.Window.window && (!switcher.route || switcher.route.isTop !== false)
    }

    width: 0
    height: 0

    BookSwitcherModel { // qmllint disable property
        id: model
        onLoaded: (books, currentId) => {
            if (!switcher.callerShown()) {
                model.dismissed()
                return
            }
            modal.open({ books: books, currentId: currentId, manageLabel: switcher.mobileManageLabel })
        }
        onSwitched: (bookId) => switcher.switched(bookId)
        onFailed: (message) => ShellMessages.showShort(message)
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 360 + 48
        maxDialogHeight: 480
        dialogRadius: 18
        dialogColor: Theme.surfaceContainerHigh
        sheetColor: Theme.surface
        sheetMaxHeightRatio: 0.72
        dialogObjectName: "desktop-book-switcher-dialog"
        content: body
        onFinished: (result) => {
            if (result && result.manage) {
                model.dismissed()
                if (switcher.callerShown())
                    Router.push("/books")
            } else if (result && result.bookId !== undefined && switcher.callerShown()) {
                model.choose(result.bookId)
            } else {
                model.dismissed()
            }
        }
    }

    Component {
        id: body
        BookSwitcherBody {}
    }
}
