import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// Shows automation panels (showAutomationAdaptiveSheetOrDialog): a centred
// dialog at most 520 wide and clamp(window height - 48, 240, 720) tall, or a
// bottom sheet that may take the full height, chosen when it opens. `key`
// names the presentation (the dialog's surface or the sheet's content) for
// lookups. open() returns a promise of the value the content closes with
// (undefined when it is dismissed).
AdaptiveSheetOrDialog {
    id: root
    property string key
    readonly property real windowHeight: Overlay.overlay ? Overlay.overlay.height : 800

    maxDialogWidth: 520
    dialogHeightCap: Math.max(240, Math.min(720, windowHeight - 48))
    sheetMaxHeightRatio: 1.0
    dialogObjectName: key
    sheetObjectName: key

    property var _resolve: null

    function show(properties) {
        return new Promise(resolve => {
            if (root.isOpen) {
                resolve(undefined)
                return
            }
            root._resolve = resolve
            root.open(properties)
            if (!root.isOpen) {
                root._resolve = null
                resolve(undefined)
            } else if (root.contentObject && root.contentObject.dialogForm !== undefined) {
                root.contentObject.dialogForm = root.isDialog
            }
        })
    }

    onFinished: result => {
        const resolve = root._resolve
        root._resolve = null
        if (resolve)
            resolve(result)
    }
}
