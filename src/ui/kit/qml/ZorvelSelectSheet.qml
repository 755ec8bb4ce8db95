import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The searchable single-select list as a dialog (radius 18, at most 440 ×
// 540, closed by a tap outside) or a bottom sheet (72 % high at most).
// choose(value, options, title, searchable) opens it; picked(value) carries
// the chosen option's value (possibly null for a "none" option);
// dismissed() when it closes without a choice.
Item {
    id: root
    signal picked(var value)
    signal dismissed()
    readonly property bool isOpen: modal.isOpen
    readonly property bool isDialog: modal.isDialog

    function choose(value, options, title, searchable) {
        modal.open({ current: value, options: options || [], title: title || "",
                     searchable: searchable === true })
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 440 + 48
        maxDialogHeight: 540
        dialogRadius: 18
        dialogColor: Theme.surfaceContainerHigh
        sheetColor: Theme.surface
        sheetMaxHeightRatio: 0.72
        dialogObjectName: "zorvel-select-dialog"
        content: selectContent
        onFinished: result => {
            if (result && result.picked)
                root.picked(result.value)
            else
                root.dismissed()
        }
    }

    Component {
        id: selectContent
        SelectListBody {
            multi: false
        }
    }
}
