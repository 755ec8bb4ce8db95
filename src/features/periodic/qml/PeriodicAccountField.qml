import QtQuick
import QtQuick.Layouts
import Zorvelmoor.Ui

// An account of a rule: the kit's account picker over the active accounts
// (an archived chosen account listed last as "… (已停用)"), or, when the
// chosen account was deleted, a plain select that keeps "账户#N (已删除)"
// as its value. picked(id) carries -1 for the none choice.
ColumnLayout {
    id: field
    property var vm
    property string key
    property string label
    property string hint: ""
    property bool allowNone: false
    property string noneLabel: "不选账户"
    property int selectedId: -1
    signal picked(int id)

    // vm.form and vm.pickerAccountCount: re-read when the form or the
    // account lists change.
    readonly property bool deleted: { vm.form; vm.pickerAccountCount; return vm.accountDeleted(selectedId) }
    spacing: 0

    ZorvelSelectField {
        objectName: field.deleted ? field.key : ""
        visible: field.deleted
        Layout.fillWidth: true
        label: field.label
        sheetTitle: field.label
        placeholder: field.hint
        value: field.selectedId
        options: { field.vm.form; field.vm.pickerAccountCount; return field.deleted ? field.vm.accountOptions(field.selectedId, field.allowNone) : [] }
        onChanged: v => field.picked(v === undefined || v === null ? -1 : v)
    }
    ZorvelAccountSelectField {
        objectName: field.deleted ? "" : field.key
        visible: !field.deleted
        Layout.fillWidth: true
        label: field.label
        allowNone: field.allowNone
        noneLabel: field.allowNone ? field.noneLabel : field.hint
        assets: { field.vm.form; field.vm.pickerAccountCount; return field.deleted ? [] : field.vm.pickerAssets(field.selectedId) }
        assetId: field.selectedId === -1 ? null : field.selectedId
        onChanged: id => {
            if (id !== null && id !== undefined)
                field.picked(id)
            else if (field.allowNone)
                field.picked(-1)
        }
    }
}
