import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The file dialogs of the shared file access (the kit's own, in Chinese):
// saving under a chosen name, opening one file and choosing a folder. Every
// way a dialog ends answers the question (a dialog that could not be shown
// answers unavailable). Loaded by the shell at the first question.
Item {
    id: host

    property var chooser: null

    function showSave(nameFilters, suggestedFile) {
        saveDialog.nameFilters = nameFilters.length > 0 ? nameFilters : ["所有文件 (*)"]
        saveDialog.selectedFile = suggestedFile
        saveDialog.open()
        if (!saveDialog.visible)
            host.chooser.unavailable()
    }
    function showOpen(nameFilters, folder) {
        openDialog.currentFolder = folder
        openDialog.nameFilters = nameFilters.length > 0 ? nameFilters : ["所有文件 (*)"]
        openDialog.open()
        if (!openDialog.visible)
            host.chooser.unavailable()
    }
    function showFolder(initialFolder) {
        if (initialFolder.toString().length > 0)
            folderDialog.currentFolder = initialFolder
        folderDialog.open()
        if (!folderDialog.visible)
            host.chooser.unavailable()
    }

    ZorvelFileDialog {
        id: saveDialog
        objectName: "shell-save-dialog"
        dialogObjectName: "shell-save-dialog-surface"
        title: "保存文件"
        fileMode: ZorvelFileDialog.SaveFile
        acceptLabel: "保存"
        rejectLabel: "取消"
        onAccepted: host.chooser.chosen(selectedFile)
        onRejected: host.chooser.dismissed()
    }
    ZorvelFileDialog {
        id: openDialog
        objectName: "shell-open-dialog"
        dialogObjectName: "shell-open-dialog-surface"
        title: "选择文件"
        fileMode: ZorvelFileDialog.OpenFile
        acceptLabel: "打开"
        rejectLabel: "取消"
        onAccepted: host.chooser.chosen(selectedFile)
        onRejected: host.chooser.dismissed()
    }
    ZorvelFileDialog {
        id: folderDialog
        objectName: "shell-folder-dialog"
        dialogObjectName: "shell-folder-dialog-surface"
        fileMode: ZorvelFileDialog.Folder
        title: "选择备份文件夹"
        acceptLabel: "选择"
        rejectLabel: "取消"
        onAccepted: host.chooser.chosen(selectedFolder)
        onRejected: host.chooser.dismissed()
    }
    Component.onDestruction: {
        saveDialog.close()
        openDialog.close()
        folderDialog.close()
    }
}
