import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The save and open panels of one view model's file chooser; every way a
// panel ends answers it (a panel that could not be shown answers
// unavailable).
Item {
    id: root
    property DialogFileChooser chooser: null
    property string saveTitle: "保存文件"
    property string openTitle: "选择文件"
    property string keyPrefix: "import"

    Connections {
        target: root.chooser
        function onSaveRequested(nameFilters, suggestedFile) {
            saveDialog.nameFilters = nameFilters
            saveDialog.selectedFile = suggestedFile
            saveDialog.open()
            if (!saveDialog.visible)
                root.chooser.unavailable()
        }
        function onOpenRequested(nameFilters, folder) {
            openDialog.currentFolder = folder
            openDialog.nameFilters = nameFilters.length > 0 ? nameFilters : ["所有文件 (*)"]
            openDialog.open()
            if (!openDialog.visible)
                root.chooser.unavailable()
        }
        function onDirectoryRequested(initialFolder) { root.chooser.unavailable() }
    }
    ZorvelFileDialog {
        id: saveDialog
        objectName: root.keyPrefix + "-save-dialog"
        title: root.saveTitle
        fileMode: ZorvelFileDialog.SaveFile
        acceptLabel: "保存"
        rejectLabel: "取消"
        defaultSuffix: "csv"
        onAccepted: root.chooser.chosen(selectedFile)
        onRejected: root.chooser.dismissed()
    }
    ZorvelFileDialog {
        id: openDialog
        objectName: root.keyPrefix + "-open-dialog"
        title: root.openTitle
        fileMode: ZorvelFileDialog.OpenFile
        acceptLabel: "打开"
        rejectLabel: "取消"
        onAccepted: root.chooser.chosen(selectedFile)
        onRejected: root.chooser.dismissed()
    }
    Component.onDestruction: {
        saveDialog.close()
        openDialog.close()
    }
}
