import QtQuick
import Zorvelmoor.Ui

// A field shell that shows a caller-formatted date; the caller opens its own
// picker on `tapped` and clears on `cleared`. The clear button shows only
// when enabled, a value is present and `clearable` is set.
ZorvelFieldShell {
    id: field
    property string placeholder: "请选择"
    property string value: ""
    property bool clearable: false
    signal cleared()

    readonly property bool hasValue: value !== ""
    valueText: hasValue ? value : placeholder
    showingPlaceholder: !hasValue
    clearVisible: enabled && hasValue && clearable
    onClearClicked: field.cleared()
}
