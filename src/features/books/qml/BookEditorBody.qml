import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The book editor: the name (focused on opening) and the month start day
// (at most two digits; empty means 1). Closes its host with {name, day}
// on confirm; "取消" and any dismissal give no result. The service checks
// both after the editor closed.
FocusScope {
    id: body
    property var host
    property string title
    property string confirmLabel
    property string nameKey
    property string dayKey
    property string saveKey
    property string initialName: ""
    property int initialDay: 1

    implicitHeight: scaffold.implicitHeight
    Component.onCompleted: {
        nameField.text = initialName
        dayField.text = String(initialDay)
        nameField.forceActiveFocus()
    }

    ZorvelModalScaffold {
        id: scaffold
        anchors.fill: parent
        host: body.host
        title: body.title
        actions: [
            ZorvelSoftButton {
                text: "取消"
                onClicked: body.host.close(undefined)
            },
            ZorvelFilledButton {
                objectName: body.saveKey
                text: body.confirmLabel
                onClicked: body.host.close({ name: nameField.text.trim(), day: dayField.text })
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 12
            ZorvelTextField {
                id: nameField
                objectName: body.nameKey
                Layout.fillWidth: true
                placeholderText: "账本名称"
                onAccepted: dayField.forceActiveFocus()
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                ZorvelTextField {
                    id: dayField
                    objectName: body.dayKey
                    Layout.fillWidth: true
                    placeholderText: "月起始日 (1-28)"
                    maximumLength: 2
                    inputMethodHints: Qt.ImhDigitsOnly
                    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,2}/ }
                }
                Label {
                    text: "账期统计从每月该日开始"
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                }
            }
        }
    }
}
