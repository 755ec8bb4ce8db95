import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Content of the account picker: header (sort, manage, close), the normal
// list with the no-account row, or the reorder list with drag handles.
FocusScope {
    id: body
    property var host
    property string title
    property var accounts: []
    property var items: accounts.slice()
    property var selectedId: -1
    property bool allowNone: false
    property string noneLabel
    property var defaultAccountId: -1
    property bool reorderMode: false
    property bool busy: false
    property string snackText: ""
    property bool dialogForm: host ? host.isDialog : Adaptive.useCenteredModalDialog
    property bool hideAllAmounts: false
    property var hiddenAmountAssetIds: []
    property var reorderHandler: null
    signal reordered()
    readonly property bool canReorder: body.reorderHandler !== null && items.length >= 2
    readonly property real avatarSize: dialogForm ? 34 : 36
    readonly property real rowHeight: 60

    implicitHeight: header.height + listArea.naturalHeight + 12

    // Whether the balance of account `id` shows as "***": asked by the
    // caller, or masked app-wide (the hide-amounts setting and the accounts
    // hidden one by one, as AppProviders keeps them).
    function masked(id) {
        return body.hideAllAmounts || body.hiddenAmountAssetIds.indexOf(id) >= 0
            || (AppProviders.maskRevision >= 0 && AppProviders.isAssetAmountHidden(id))
    }
    function handleReorder(from, to) {
        if (!body.reorderHandler || from < 0 || to < 0 || from >= items.length
                || to >= items.length || from === to)
            return
        const previous = items.slice()
        const ids = Kit.movedIds(items.map(a => a.id), from, to)
        const moved = items.slice()
        const [account] = moved.splice(from, 1)
        moved.splice(to, 0, account)
        items = moved
        busy = true
        const done = () => { if (!body) return; body.busy = false; body.reordered() }
        const fail = error => {
            if (!body)
                return
            body.items = previous
            body.busy = false
            body.snackText = error && error.isFailure === true && error.message
                ? error.message : "操作未完成，请重试。"
            snackTimer.restart()
        }
        try {
            const pending = body.reorderHandler(ids)
            if (pending && typeof pending.then === "function")
                pending.then(done, fail)
            else
                done()
        } catch (e) {
            fail(e)
        }
    }

    Timer {
        id: snackTimer
        interval: 3000
        onTriggered: body.snackText = ""
    }

    RowLayout {
        id: header
        x: 18
        y: body.dialogForm ? 12 : 0
        width: body.width - x - (body.dialogForm ? 10 : 14)
        height: 36 + 8
        spacing: 4
        Label {
            Layout.fillWidth: true
            Layout.topMargin: -8
            textFormat: Text.PlainText
            text: body.title
            font.pixelSize: 16
            font.weight: body.dialogForm ? Font.DemiBold : Font.Medium
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        ZorvelTextButton {
            objectName: "toggle-account-picker-reorder-btn"
            visible: body.canReorder
            compact: true
            Layout.topMargin: -8
            enabled: !body.busy
            text: body.reorderMode ? "完成" : "排序"
            onClicked: body.reorderMode = !body.reorderMode
        }
        ZorvelSoftButton {
            objectName: "manage-assets-sheet-btn"
            compact: true
            Layout.topMargin: -8
            iconName: "tune"
            text: "管理账户"
            enabled: !body.busy
            onClicked: body.host.close({ manager: true })
        }
        ZorvelCloseButton {
            visible: body.dialogForm
            Layout.topMargin: -8
            onClicked: body.host.close(undefined)
        }
    }

    Item {
        id: listArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        readonly property real naturalHeight: (body.reorderMode ? reorderList.contentHeight
                                                                : normalList.contentHeight) + 8
        ListView {
            id: normalList
            visible: !body.reorderMode
            anchors.fill: parent
            anchors.leftMargin: body.dialogForm ? 8 : 0
            anchors.rightMargin: body.dialogForm ? 8 : 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: normalList.contentHeight > normalList.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            header: Column {
                width: normalList.width // qmllint disable unqualified
                AccountPickerRow {
                    visible: body.allowNone // qmllint disable unqualified
                    height: visible ? body.rowHeight : 0 // qmllint disable unqualified
                    objectName: "picker-account-row-none"
                    width: parent.width
                    noneRow: true
                    title: body.noneLabel // qmllint disable unqualified
                    selected: body.selectedId === -1 // qmllint disable unqualified
                    rounded: body.dialogForm // qmllint disable unqualified
                    avatarSize: body.avatarSize // qmllint disable unqualified
                    onClicked: body.host.close({ picked: true, id: -1 }) // qmllint disable unqualified
                }
            }
            model: body.items
            delegate: AccountPickerRow {
                required property var modelData
                objectName: "picker-account-row-" + modelData.id
                width: ListView.view.width
                height: body.rowHeight // qmllint disable unqualified
                account: modelData
                title: modelData.name
                subtitle: Kit.accountSubtitle(modelData.type || 0, modelData.currency || "",
                                              modelData.balanceMinor || 0, body.masked(modelData.id))
                defaultBadge: Kit.showsDefaultBadge(body.defaultAccountId, modelData.id, // qmllint disable unqualified
                                                    modelData.status || 0, modelData.type || 0)
                selected: body.selectedId === modelData.id // qmllint disable unqualified
                rounded: body.dialogForm // qmllint disable unqualified
                avatarSize: body.avatarSize // qmllint disable unqualified
                onClicked: body.host.close({ picked: true, id: modelData.id }) // qmllint disable unqualified
            }
        }
        ListView {
            id: reorderList
            objectName: "account-picker-reorder-list"
            visible: body.reorderMode
            anchors.fill: parent
            anchors.leftMargin: body.dialogForm ? 8 : 0
            anchors.rightMargin: body.dialogForm ? 8 : 0
            clip: true
            interactive: false
            model: body.items
            delegate: AccountPickerRow {
                id: dragRow
                required property var modelData
                required property int index
                objectName: "picker-account-item-" + modelData.id
                width: ListView.view.width
                height: body.rowHeight // qmllint disable unqualified
                account: modelData
                title: modelData.name
                subtitle: Kit.accountSubtitle(modelData.type || 0, modelData.currency || "",
                                              modelData.balanceMinor || 0, body.masked(modelData.id))
                defaultBadge: Kit.showsDefaultBadge(body.defaultAccountId, modelData.id, // qmllint disable unqualified
                                                    modelData.status || 0, modelData.type || 0)
                rounded: true
                avatarSize: body.avatarSize // qmllint disable unqualified
                lifted: handle.pressed
                z: handle.pressed ? 10 : 0
                transform: Translate { y: handle.pressed ? handle.offset : 0 }
                trailing: MouseArea {
                    id: handle
                    objectName: "account-picker-drag-" + dragRow.modelData.id
                    implicitWidth: 36
                    implicitHeight: 36
                    cursorShape: Qt.OpenHandCursor
                    property real startY: 0
                    property real offset: 0
                    onPressed: mouse => { startY = mapToItem(reorderList, 0, mouse.y).y; offset = 0 }
                    onPositionChanged: mouse => { offset = mapToItem(reorderList, 0, mouse.y).y - startY }
                    onReleased: mouse => {
                        const y = mapToItem(reorderList, 0, mouse.y).y + reorderList.contentY
                        const to = Math.max(0, Math.min(body.items.length - 1, Math.floor(y / body.rowHeight)))
                        offset = 0
                        body.handleReorder(dragRow.index, to)
                    }
                    ZorvelIcon {
                        anchors.centerIn: parent
                        name: "drag_handle"
                        implicitWidth: 22
                        implicitHeight: 22
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
    Rectangle {
        objectName: "account-picker-snack"
        visible: body.snackText !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, snackLabel.implicitWidth + 32)
        height: snackLabel.implicitHeight + 20
        radius: 10
        color: Theme.dark ? Theme.surfaceContainerHighest : Theme.onSurface
        Label {
            id: snackLabel
            anchors.centerIn: parent
            width: parent.width - 32
            textFormat: Text.PlainText
            text: body.snackText
            color: Theme.dark ? Theme.onSurface : Theme.surface
            wrapMode: Text.Wrap
        }
    }
}
