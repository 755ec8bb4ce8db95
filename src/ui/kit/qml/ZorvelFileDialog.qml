pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The application's own file and folder dialog, drawn as its other dialogs
// (a rounded surface over the barrier, title and close button, buttons at
// the foot) and in Chinese throughout. It opens in the folder the last
// dialog of the same `purpose` finished in when that still exists, else in
// `currentFolder` (or the folder of `selectedFile` when saving), else in the
// home folder; nothing is selected until the user picks a row. A folder
// dialog chooses the folder shown, so an empty folder can be chosen, and
// every form can make a new folder. A click on a folder opens it; a
// double-click answers only when both its clicks fell on the same file row
// (a double-click on a folder only opens it), and the dialog closes on the
// release, so no part of the click reaches the page behind. A save dialog
// opens with the focus in its file-name field: Return saves.
// Ctrl+L turns the folder line into a path field: Return on a folder shows
// it, on a listed file picks it (and, opening, answers with it).
// The answer is in selectedFile / selectedFiles / selectedFolder (file
// URLs) when `accepted` is emitted; `rejected` for every other end.
Dialog {
    id: root

    enum Mode { OpenFile, OpenFiles, SaveFile, Folder }

    property int fileMode: ZorvelFileDialog.OpenFile
    title: fileMode === ZorvelFileDialog.Folder ? "选择文件夹" : fileMode === ZorvelFileDialog.SaveFile ? "保存文件" : "选择文件"
    // "label (*.a *.b)" entries; the first is in force at first.
    property var nameFilters: []
    property url currentFolder
    property url selectedFile
    property var selectedFiles: []
    property url selectedFolder
    property string acceptLabel: fileMode === ZorvelFileDialog.Folder ? "选择"
                               : fileMode === ZorvelFileDialog.SaveFile ? "保存" : "打开"
    property string rejectLabel: "取消"
    property string dialogObjectName: "zorvel-file-dialog"
    // Appended (with its dot) to a saved name without a suffix.
    property string defaultSuffix: ""
    // What the dialog is for: dialogs of one purpose start where the last of
    // them finished. Without one, the form and the name filters stand for it.
    property string purpose: ""

    // Each opening starts afresh from what the caller set: nothing picked,
    // the first filter, the starting folder.
    function prepare() {
        root.result = -1
        d.picked = []
        d.lastClicked = ""
        d.acceptOnRelease = false
        d.filterIndex = 0
        d.creating = false
        d.editingPath = false
        d.folderError = ""
        let start = String(currentFolder)
        nameField.text = ""
        if (fileMode === ZorvelFileDialog.SaveFile && String(selectedFile) !== "") {
            const path = d.localPath(String(selectedFile))
            const slash = path.lastIndexOf("/")
            nameField.text = slash >= 0 ? path.slice(slash + 1) : path
            if (slash > 0)
                start = path.slice(0, slash)
        }
        browser.useFilter(d.filterText())
        browser.start(start)
    }

    QtObject {
        id: d
        property var picked: []
        property int filterIndex: 0
        property bool creating: false
        property bool editingPath: false
        property string folderError: ""
        // The folder and name of the row the last single click fell on: the
        // second click of a double-click counts only on that same row.
        property string lastClicked: ""
        // A double-click on a file answers once its button is released.
        property bool acceptOnRelease: false

        function clickKey(name) { return browser.folder + "\n" + name }

        function localPath(url) { return url.startsWith("file://") ? decodeURIComponent(url.slice(7)) : url }
        function urlOf(path) { return "file://" + path.split("/").map(encodeURIComponent).join("/") }
        function filterText() {
            return root.nameFilters.length > 0 ? root.nameFilters[Math.min(filterIndex, root.nameFilters.length - 1)] : ""
        }
        function isPicked(name) { return picked.indexOf(name) >= 0 }
        function pick(name) {
            if (root.fileMode === ZorvelFileDialog.OpenFiles)
                picked = isPicked(name) ? picked.filter(n => n !== name) : picked.concat([name])
            else
                picked = [name]
            if (root.fileMode === ZorvelFileDialog.SaveFile)
                nameField.text = name
        }
        readonly property bool canAccept: {
            switch (root.fileMode) {
            case ZorvelFileDialog.Folder: return browser.folder !== ""
            case ZorvelFileDialog.SaveFile: return nameField.text.trim() !== "" && nameField.text.indexOf("/") < 0
            default: return picked.length > 0
            }
        }
        function accept() {
            if (!canAccept)
                return
            if (root.fileMode === ZorvelFileDialog.Folder) {
                root.selectedFolder = urlOf(browser.folder)
            } else if (root.fileMode === ZorvelFileDialog.SaveFile) {
                let name = nameField.text.trim()
                if (root.defaultSuffix !== "" && name.indexOf(".") < 0)
                    name += "." + root.defaultSuffix
                root.selectedFile = urlOf(browser.pathOf(name))
            } else {
                const urls = picked.map(n => urlOf(browser.pathOf(n)))
                root.selectedFiles = urls
                root.selectedFile = urls[0]
            }
            browser.remember()
            root.accept()
        }
        function editPath() {
            editingPath = true
            pathField.text = browser.folder
            pathField.forceActiveFocus()
            pathField.selectAll()
        }
        // A folder is shown; a file of the listing in its folder is picked.
        function goToPath(text) {
            const path = localPath(text.trim())
            if (browser.open(path)) {
                editingPath = false
                return
            }
            const slash = path.lastIndexOf("/")
            const name = path.slice(slash + 1)
            if (slash < 0 || root.fileMode === ZorvelFileDialog.Folder || !browser.open(slash > 0 ? path.slice(0, slash) : "/"))
                return
            editingPath = false
            if (root.fileMode === ZorvelFileDialog.SaveFile) {
                nameField.text = name
            } else if (browser.listsFile(name)) {
                pick(name)
                if (root.fileMode === ZorvelFileDialog.OpenFile)
                    accept()
            }
        }
        function makeFolder() {
            const refusal = browser.createFolder(folderField.text)
            folderError = refusal
            if (refusal === "") {
                const made = folderField.text.trim()
                creating = false
                browser.open(browser.pathOf(made))
            }
        }
    }

    FileBrowserModel {
        id: browser
        foldersOnly: root.fileMode === ZorvelFileDialog.Folder
        purpose: root.purpose !== "" ? root.purpose : root.fileMode + ":" + root.nameFilters.join("|")
        onFolderChanged: {
            d.picked = []
            d.lastClicked = ""
            d.acceptOnRelease = false
        }
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    padding: 0
    topPadding: 0
    bottomPadding: 0
    header: null
    footer: null
    width: parent ? Math.min(720, parent.width - 48) : 720
    height: parent ? Math.min(600, parent.height - 48) : 600
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.barrierColor }
    background: Rectangle {
        objectName: root.dialogObjectName
        radius: 20
        color: Theme.modalSurface
    }
    onAboutToShow: prepare()
    onOpened: {
        PopupTracker.opened(root)
        if (root.fileMode === ZorvelFileDialog.SaveFile) {
            nameField.forceActiveFocus()
            const dot = nameField.text.lastIndexOf(".")
            nameField.select(0, dot > 0 ? dot : nameField.text.length)
        }
    }
    // Every end answers: a close that neither accepted nor rejected (Escape)
    // tells `rejected` as well. The result says which, whatever order the
    // dialog emits its signals in.
    onClosed: {
        PopupTracker.closed(root)
        if (root.result !== Dialog.Accepted && root.result !== Dialog.Rejected)
            root.rejected()
    }

    // Its enter and exit, for the settledness probe.
    RunningMotion { running: root.visible && !root.opened }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 * Motion.factor } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 90 * Motion.factor } }

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 12
            Layout.topMargin: 14
            Label {
                objectName: "zorvel-file-dialog-title"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: root.title
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            ZorvelCloseButton { onClicked: root.reject() }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 20
            spacing: 4
            ZorvelIconButton {
                objectName: "zorvel-file-dialog-up"
                iconName: "arrow_upward_rounded"
                tip: "上一级"
                enabled: browser.canGoUp
                onClicked: browser.up()
            }
            ZorvelIconButton {
                objectName: "zorvel-file-dialog-home"
                iconName: "home_rounded"
                tip: "主文件夹"
                onClicked: browser.goHome()
            }
            Label {
                objectName: "zorvel-file-dialog-folder"
                visible: !d.editingPath
                Layout.fillWidth: true
                Layout.leftMargin: 4
                textFormat: Text.PlainText
                text: browser.folder
                elide: Text.ElideMiddle
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
            }
            ZorvelTextField {
                id: pathField
                objectName: "zorvel-file-dialog-path"
                visible: d.editingPath
                Layout.fillWidth: true
                placeholderText: "输入路径"
                onAccepted: d.goToPath(text)
                Keys.onEscapePressed: event => {
                    d.editingPath = false
                    event.accepted = true
                }
            }
            Shortcut {
                sequence: "Ctrl+L"
                enabled: root.opened
                onActivated: d.editPath()
            }
            ZorvelSoftButton {
                objectName: "zorvel-file-dialog-new-folder"
                compact: true
                iconName: "create_new_folder_rounded"
                text: "新建文件夹"
                onClicked: {
                    d.creating = true
                    d.folderError = ""
                    folderField.text = ""
                    folderField.forceActiveFocus()
                }
            }
        }

        ColumnLayout {
            visible: d.creating
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                ZorvelTextField {
                    id: folderField
                    objectName: "zorvel-file-dialog-folder-name"
                    Layout.fillWidth: true
                    placeholderText: "新文件夹名称"
                    hasError: d.folderError !== ""
                    onAccepted: d.makeFolder()
                }
                ZorvelTextButton {
                    text: "取消"
                    onClicked: d.creating = false
                }
                ZorvelFilledButton {
                    objectName: "zorvel-file-dialog-create-folder"
                    text: "创建"
                    onClicked: d.makeFolder()
                }
            }
            Label {
                objectName: "zorvel-file-dialog-folder-error"
                visible: d.folderError !== ""
                textFormat: Text.PlainText
                text: d.folderError
                color: Theme.error
                font.pixelSize: 12
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            radius: 12
            color: Theme.cardColor

            ListView {
                id: list
                objectName: "zorvel-file-dialog-list"
                anchors.fill: parent
                anchors.margins: 4
                clip: true
                model: browser
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: row
                    required property string name
                    required property bool isFolder
                    required property string sizeText
                    required property string timeText
                    objectName: "zorvel-file-row-" + name
                    width: ListView.view.width - 12
                    height: 44
                    highlighted: d.isPicked(name)
                    background: Rectangle {
                        radius: 8
                        color: row.highlighted ? Theme.primaryContainer
                             : row.hovered ? Theme.alpha(Theme.onSurface, 0.06) : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 10
                        ZorvelIcon {
                            name: row.isFolder ? "folder_rounded" : "insert_drive_file_rounded"
                            color: row.isFolder ? Theme.primary : Theme.onSurfaceVariant
                            implicitWidth: 22
                            implicitHeight: 22
                        }
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: row.name
                            elide: Text.ElideMiddle
                            color: row.highlighted ? Theme.onPrimaryContainer : Theme.onSurface
                        }
                        Label {
                            textFormat: Text.PlainText
                            text: row.sizeText
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 12
                        }
                        Label {
                            Layout.preferredWidth: 150
                            horizontalAlignment: Text.AlignRight
                            textFormat: Text.PlainText
                            text: row.timeText
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 12
                        }
                    }
                    onClicked: {
                        d.lastClicked = d.clickKey(row.name)
                        if (row.isFolder)
                            browser.open(browser.pathOf(row.name))
                        else if (root.fileMode !== ZorvelFileDialog.Folder)
                            d.pick(row.name)
                    }
                    // The second press of a double-click: only on the row the
                    // first click picked, and answered on its release.
                    onDoubleClicked: {
                        if (row.isFolder || root.fileMode !== ZorvelFileDialog.OpenFile
                                || d.lastClicked !== d.clickKey(row.name))
                            return
                        d.pick(row.name)
                        d.acceptOnRelease = true
                    }
                    onReleased: {
                        if (!d.acceptOnRelease)
                            return
                        d.acceptOnRelease = false
                        d.accept()
                    }
                    onCanceled: d.acceptOnRelease = false
                }
            }
            Label {
                objectName: "zorvel-file-dialog-empty"
                anchors.centerIn: parent
                visible: browser.count === 0
                textFormat: Text.PlainText
                text: root.fileMode === ZorvelFileDialog.Folder ? "此文件夹中没有子文件夹" : "此文件夹为空"
                color: Theme.onSurfaceVariant
            }
        }

        GridLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            columns: 2
            columnSpacing: 10
            rowSpacing: 8
            Label {
                visible: root.fileMode === ZorvelFileDialog.SaveFile
                text: "文件名"
                color: Theme.onSurfaceVariant
            }
            ZorvelTextField {
                id: nameField
                objectName: "zorvel-file-dialog-name"
                visible: root.fileMode === ZorvelFileDialog.SaveFile
                Layout.fillWidth: true
                onAccepted: d.accept()
            }
            Label {
                visible: root.nameFilters.length > 0 && root.fileMode !== ZorvelFileDialog.Folder
                text: "文件类型"
                color: Theme.onSurfaceVariant
            }
            Flow {
                objectName: "zorvel-file-dialog-filters"
                visible: root.nameFilters.length > 1 && root.fileMode !== ZorvelFileDialog.Folder
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: root.nameFilters
                    ZorvelChip {
                        required property string modelData
                        required property int index
                        objectName: "zorvel-file-dialog-filter-" + index
                        text: modelData
                        checkable: true
                        checked: d.filterIndex === index
                        onClicked: {
                            d.filterIndex = index
                            browser.useFilter(d.filterText())
                        }
                    }
                }
            }
            Label {
                objectName: "zorvel-file-dialog-filter-text"
                visible: root.nameFilters.length === 1 && root.fileMode !== ZorvelFileDialog.Folder
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: d.filterText()
                wrapMode: Text.Wrap
                color: Theme.onSurface
            }
            Label {
                visible: root.fileMode === ZorvelFileDialog.Folder
                text: "选择"
                color: Theme.onSurfaceVariant
            }
            Label {
                objectName: "zorvel-file-dialog-chosen-folder"
                visible: root.fileMode === ZorvelFileDialog.Folder
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: browser.folderName
                elide: Text.ElideMiddle
                color: Theme.onSurface
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 18
            spacing: 8
            Item { Layout.fillWidth: true }
            ZorvelTextButton {
                objectName: "zorvel-file-dialog-reject"
                text: root.rejectLabel
                onClicked: root.reject()
            }
            ZorvelFilledButton {
                objectName: "zorvel-file-dialog-accept"
                text: root.acceptLabel
                enabled: d.canAccept
                onClicked: d.accept()
            }
        }
    }
}
