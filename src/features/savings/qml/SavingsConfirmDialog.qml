import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A question of the savings detail with its own button labels and, when
// `checkText` is set, a check box. Closes with { confirmed: true, checked }
// on the confirming button; any other way of closing confirms nothing.
FocusScope {
    id: root
    property var host
    property string title
    property string text
    property string checkText: ""
    property string checkObjectName: ""
    property string cancelLabel: "取消"
    property string okLabel: "确定"
    property string okObjectName: ""
    implicitHeight: checkText !== "" ? 250 : 200

    ZorvelModalScaffold {
        anchors.fill: parent
        host: root.host
        title: root.title
        actions: [
            ZorvelSoftButton { text: root.cancelLabel; onClicked: root.host.close(undefined) },
            ZorvelFilledButton {
                objectName: root.okObjectName
                text: root.okLabel
                onClicked: root.host.close({ confirmed: true, checked: root.checkText !== "" && box.checked })
            }
        ]
        ColumnLayout {
            width: parent.width
            spacing: 12
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: root.text
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            ZorvelCheckBox {
                id: box
                objectName: root.checkText !== "" ? root.checkObjectName : ""
                Layout.fillWidth: true
                visible: root.checkText !== ""
                text: root.checkText
            }
        }
    }
}
