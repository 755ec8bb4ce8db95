import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One archive of a list: the conflict badge, the file name, its time and
// size (and for local archives the manifest line), "恢复" and delete.
Item {
    id: row
    property string keyPrefix // "local" or "webdav"
    property string fileName
    property bool conflictBadge
    property string subtitle
    property string manifestLine
    property bool actionsEnabled: true
    signal restoreRequested()
    signal deleteRequested()

    objectName: row.keyPrefix + "_backup_item_" + row.fileName
    implicitHeight: content.implicitHeight + 16

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                BackupPill {
                    visible: row.conflictBadge
                    text: "冲突保护"
                    color: Theme.errorContainer
                    textColor: Theme.onErrorContainer
                }
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: row.fileName
                    elide: Text.ElideMiddle
                    color: Theme.onSurface
                    font.pixelSize: 14
                }
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.subtitle
                elide: Text.ElideRight
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
            Label {
                Layout.fillWidth: true
                visible: row.manifestLine.length > 0
                textFormat: Text.PlainText
                text: row.manifestLine
                elide: Text.ElideRight
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
        }
        ZorvelTextButton {
            objectName: row.keyPrefix + "_restore_" + row.fileName
            text: "恢复"
            compact: true
            enabled: row.actionsEnabled
            onClicked: row.restoreRequested()
        }
        ZorvelIconButton {
            objectName: row.keyPrefix + "_delete_" + row.fileName
            iconName: "delete_outlined"
            tip: "删除"
            size: 34
            glyphSize: 20
            enabled: row.actionsEnabled
            onClicked: row.deleteRequested()
        }
    }
}
