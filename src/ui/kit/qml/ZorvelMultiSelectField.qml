import QtQuick
import Zorvelmoor.Ui

// A field shell for a set of values: the summary "a、b", "已选 N 项" or the
// placeholder; a tap opens the multi-select list, "确定" emits
// changed(values), also when the set is unchanged.
ZorvelFieldShell {
    id: field
    property var values: []
    property var options: []
    property string placeholder

    signal changed(var values)

    readonly property var matchedLabels: options.filter(o => values.some(v => v === o.value)).map(o => o.label)
    valueText: Kit.multiSelectSummary(matchedLabels, values.length, placeholder)
    showingPlaceholder: values.length === 0
    onTapped: sheet.choose(values, options, label.trim() !== "" ? label : "请选择")

    property alias sheet: sheet
    ZorvelMultiSelectSheet {
        id: sheet
        onConfirmed: v => field.changed(v)
    }
}
