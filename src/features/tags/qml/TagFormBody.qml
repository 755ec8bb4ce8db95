import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The tag form: the name, for a new top-level tag the "作为一级标签组" check
// box, and the colour. It validates and writes nothing: the submit button
// closes it with a TagFormResult, "取消" and every other way out with nothing.
FocusScope {
    id: root
    property var host
    property string configuredTitle: ""
    property string parentTagId: ""
    property string initialName: ""
    property string initialColor: ""
    property bool groupOption: false
    property string nameKey: "tag-name"
    property string submitKey: "tag-save"
    property string submitLabel: "创建"

    objectName: "tag_form"
    implicitHeight: scaffold.implicitHeight

    TagFormState {
        id: formState
        configuredTitle: root.configuredTitle
        parentTagId: root.parentTagId
        groupOption: root.groupOption
        initialColor: root.initialColor
    }

    Component.onCompleted: {
        nameField.text = root.initialName
        nameField.forceActiveFocus()
    }

    ZorvelModalScaffold {
        id: scaffold
        anchors.fill: parent
        host: root.host
        title: formState.title
        actions: [
            ZorvelSoftButton {
                objectName: "tag-cancel"
                text: "取消"
                onClicked: root.host.close(undefined)
            },
            ZorvelFilledButton {
                objectName: root.submitKey
                text: root.submitLabel
                onClicked: root.host.close(formState.resultFor(nameField.text))
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 14
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Label { text: "标签名称"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                ZorvelTextField {
                    id: nameField
                    objectName: root.nameKey
                    Layout.fillWidth: true
                    focus: true
                }
            }
            ZorvelCheckBox {
                objectName: "tag-as-group"
                visible: root.groupOption
                Layout.fillWidth: true
                text: "作为一级标签组"
                subtitle: "标签组可用于对二级标签进行归类"
                checked: formState.asGroup
                onToggled: formState.asGroup = checked
            }
            TagColorPicker {
                Layout.fillWidth: true
                form: formState
            }
        }
    }
}
