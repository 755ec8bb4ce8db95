import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// A single-choice option list shown as an adaptive modal (460 wide at most):
// choose(items, selected, title) opens it; chosen(value) when a row is
// picked, dismissed() when it closes without a choice.
Item {
    id: root
    signal chosen(var value)
    signal dismissed()

    readonly property bool isOpen: modal.isOpen

    function choose(items, selected, title) {
        modal.open({ items: items, selected: selected, title: title })
    }

    AdaptiveSheetOrDialog {
        id: modal
        maxDialogWidth: 460
        dialogObjectName: "zorvel-option-dialog"
        content: optionContent
        onFinished: result => {
            if (result && result.picked)
                root.chosen(result.value)
            else
                root.dismissed()
        }
    }

    Component {
        id: optionContent
        OptionSheetBody {}
    }
}
