import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "新增常用备注" / "编辑常用备注": the content (at most 200 characters) and
// the category it belongs to. A refusal shows inside the dialog, which
// stays open; a save closes it with { saved: true, created }.
FocusScope {
    id: root
    property var host
    property var remark: null
    property var categories: []
    property int defaultCategoryId: -1

    objectName: "remark_edit_dialog_body"
    implicitHeight: scaffold.implicitHeight

    RemarkEditNotifier { // qmllint disable property
        id: vm
        onSaved: root.host.close({ saved: true, created: !root.remark })
    }

    Component.onCompleted: {
        vm.remarkId = root.remark ? root.remark.id : -1
        vm.usedTimes = root.remark ? root.remark.usedTimes : 0
        vm.categoryId = root.remark ? root.remark.categoryId : root.defaultCategoryId
        vm.content = root.remark ? root.remark.content : ""
        contentField.text = vm.content
        contentField.forceActiveFocus()
    }

    // The value the category field shows: the chosen one when offered, else
    // the generic remark's.
    readonly property int shownCategory: {
        for (let i = 0; i < root.categories.length; ++i)
            if (root.categories[i].value === vm.categoryId)
                return vm.categoryId
        return -1
    }

    ZorvelModalScaffold {
        id: scaffold
        anchors.fill: parent
        host: root.host
        title: root.remark ? "编辑常用备注" : "新增常用备注"
        actions: [
            ZorvelSoftButton {
                objectName: "remark_dialog_cancel"
                text: "取消"
                enabled: !vm.saving
                onClicked: root.host.close(false)
            },
            ZorvelFilledButton {
                objectName: "remark_dialog_save"
                text: vm.saving ? "保存中…" : "保存"
                enabled: !vm.saving
                onClicked: vm.save()
            }
        ]

        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: 6
            Label { text: "备注内容"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
            ZorvelTextField {
                id: contentField
                objectName: "remark_dialog_content_input"
                Layout.fillWidth: true
                maximumLength: 200
                enabled: !vm.saving
                onTextEdited: vm.content = text
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                textFormat: Text.PlainText
                text: contentField.length + "/200"
                color: Theme.onSurfaceVariant
                font.pixelSize: 11
            }
            ZorvelSelectField {
                objectName: "remark_dialog_category_dropdown"
                Layout.fillWidth: true
                enabled: !vm.saving
                label: "归属分类"
                sheetTitle: "归属分类"
                value: root.shownCategory
                options: root.categories
                onChanged: v => { if (v !== null && v !== undefined) vm.categoryId = v }
            }
            Label {
                objectName: "remark_dialog_error"
                visible: vm.error !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: vm.error
                color: Theme.error
                wrapMode: Text.Wrap
            }
        }
    }
}
