import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The content of the single- and multi-select lists: header, search input
// (single: when searchable or more than 15 options; multi: more than 12),
// the filtered option tiles and, for the multi-select, "取消"/"确定".
FocusScope {
    id: body
    property var host
    property bool multi: false
    property string title
    property var options: []
    property var current
    property bool searchable: false
    // Multi-select: the working selection, in insertion order.
    property var selection: []

    readonly property bool dialogForm: Adaptive.useCenteredModalDialog
    readonly property bool searchShown: multi ? options.length > 12 : (searchable || options.length > 15)
    readonly property string query: search.text
    // The options matching the query; a key removes and inserts only the
    // rows whose match changed.
    readonly property OptionFilterModel filtered: OptionFilterModel {
        options: body.options
        query: body.query
    }
    readonly property bool searching: query.trim() !== ""
    // The list's height without a query: while searching the body keeps it,
    // so the dialog or sheet does not resize on every key.
    property real listHeightAtRest: 0
    readonly property real listHeight: listArea.implicitHeight
    onListHeightChanged: if (!searching) listHeightAtRest = listHeight
    readonly property bool allSelected: options.length > 0 && options.every(o => body.isSelected(o.value))

    function isSelected(v) {
        if (!multi)
            return v === current
        for (let i = 0; i < selection.length; ++i)
            if (selection[i] === v)
                return true
        return false
    }
    function toggle(v) {
        if (isSelected(v))
            selection = selection.filter(x => x !== v)
        else
            selection = selection.concat([v])
    }
    function selectAll() {
        const next = selection.slice()
        for (const o of options)
            if (!next.some(x => x === o.value))
                next.push(o.value)
        selection = next
    }

    implicitHeight: header.height + (searchShown ? search.height + 8 : 0)
                    + (searching ? listHeightAtRest : listArea.implicitHeight)
                    + (footer.visible ? footer.height : 0)

    RowLayout {
        id: header
        x: 18
        y: body.dialogForm ? 12 : (body.multi ? 4 : 0)
        width: body.width - x - (body.dialogForm ? 10 : (body.multi ? 12 : 18))
        height: 36 + 8 + y
        spacing: 0
        Label {
            Layout.fillWidth: true
            Layout.topMargin: -8
            textFormat: Text.PlainText
            text: body.title
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        ZorvelTextButton {
            objectName: "zorvel-multiselect-clear-btn"
            visible: body.multi
            compact: true
            Layout.topMargin: -8
            text: "清空"
            enabled: body.selection.length > 0
            onClicked: body.selection = []
        }
        ZorvelTextButton {
            objectName: "zorvel-multiselect-select-all-btn"
            visible: body.multi
            compact: true
            Layout.topMargin: -8
            text: "全选"
            enabled: body.options.length > 0 && !body.allSelected
            onClicked: body.selectAll()
        }
        Item { visible: body.multi && body.dialogForm; implicitWidth: 4 }
        ZorvelCloseButton {
            objectName: "zorvel-select-close"
            visible: body.dialogForm
            Layout.topMargin: -8
            onClicked: body.host.close(undefined)
        }
    }
    ZorvelSearchInput {
        id: search
        objectName: body.multi ? "zorvel-multiselect-search-input" : "zorvel-select-search-input"
        visible: body.searchShown
        x: 16
        y: header.y + header.height
        width: body.width - 32
        height: visible ? implicitHeight : 0
    }
    Item {
        id: listArea
        anchors.left: parent.left
        anchors.right: parent.right
        y: header.y + header.height + (body.searchShown ? search.height + 8 : 0)
        height: Math.max(0, body.height - y - (footer.visible ? footer.height : 0))
        implicitHeight: body.filtered.count === 0 ? emptyLabel.implicitHeight
                                                   : list.contentHeight + (body.multi ? 8 : 14)
        Label {
            id: emptyLabel
            objectName: "zorvel-select-empty"
            visible: body.filtered.count === 0
            width: parent.width
            topPadding: body.multi ? 28 : 32
            bottomPadding: body.multi ? 28 : 32
            leftPadding: 24
            rightPadding: 24
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: body.multi && body.options.length === 0 ? "暂无可选项" : "无匹配选项"
            font.pixelSize: 14
            color: Theme.onSurfaceVariant
        }
        ListView {
            id: list
            visible: body.filtered.count > 0
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.bottomMargin: body.multi ? 8 : 14
            clip: true
            spacing: 4
            boundsBehavior: Flickable.StopAtBounds
            // A key removes and inserts rows; their tiles go to a pool and
            // come back for the rows that show next instead of each row
            // building a new tile.
            reuseItems: true
            model: body.filtered
            ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            delegate: SelectOptionTile {
                required property var optionData
                width: ListView.view.width
                option: optionData
                selected: body.isSelected(optionData.value) // qmllint disable unqualified
                reserveCheck: body.multi // qmllint disable unqualified
                ListView.onPooled: pooled = true
                ListView.onReused: pooled = false
                onClicked: {
                    if (body.multi) // qmllint disable unqualified
                        body.toggle(optionData.value)
                    else
                        body.host.close({ picked: true, value: optionData.value })
                }
            }
        }
    }
    Item {
        id: footer
        visible: body.multi
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? bar.implicitHeight + 8 + (body.dialogForm ? 16 : 14) : 0
        ZorvelActionBar {
            id: bar
            x: 16
            y: 8
            width: parent.width - 32
            sheetForm: !body.dialogForm
            items: [
                ZorvelSoftButton {
                    objectName: "zorvel-multiselect-cancel-btn"
                    text: "取消"
                    onClicked: body.host.close(undefined)
                },
                ZorvelFilledButton {
                    objectName: "zorvel-multiselect-confirm-btn"
                    text: "确定"
                    onClicked: body.host.close({ picked: true, value: body.selection.slice() })
                }
            ]
        }
    }
}
