import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The list under a backup card: a spinner while it loads, the failure's or
// the empty text, else the first three rows and "查看全部（共 n 份）/ 批量管理".
Column {
    id: block
    property string keyPrefix
    property var summary
    property var rows
    property bool actionsEnabled: true
    property string emptyKey
    property string viewAllKey
    signal restoreRequested(string fileName)
    signal deleteRequested(string fileName)
    signal viewAllRequested()
    spacing: 4

    ZorvelLoading {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: block.summary.listState === BackupListStates.loading
        height: visible ? 48 : 0
    }
    Label {
        objectName: block.emptyKey
        width: parent.width
        visible: block.summary.listState === BackupListStates.empty || block.summary.listState === BackupListStates.failed
        textFormat: Text.PlainText
        text: block.summary.message
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: block.summary.listState === BackupListStates.failed ? Theme.error : Theme.onSurfaceVariant
        topPadding: 8
        bottomPadding: 8
    }
    Repeater {
        model: block.rows
        // The rows read the block across their component boundary.
        // qmllint disable unqualified
        delegate: BackupRow {
            required fileName
            required conflictBadge
            required subtitle
            required manifestLine
            width: block.width
            keyPrefix: block.keyPrefix
            actionsEnabled: block.actionsEnabled
            onRestoreRequested: block.restoreRequested(fileName)
            onDeleteRequested: block.deleteRequested(fileName)
        }
        // qmllint enable unqualified
    }
    ZorvelSoftButton {
        objectName: block.viewAllKey
        width: parent.width
        visible: block.summary.listState === BackupListStates.rows
        text: block.summary.viewAllLabel
        iconName: "search_rounded"
        enabled: block.actionsEnabled
        onClicked: block.viewAllRequested()
    }
}
