import QtQuick
import Zorvelmoor.Ui

// A field shell for one value out of `options` ({value, label, subtitle,
// searchText, tileKey, showLeadingInField, …}). A tap opens the searchable
// list (or emits `tapped` alone when `customTap` is set); a pick emits
// changed(value), also when it equals the current value.
ZorvelFieldShell {
    id: field
    property var value
    property var options: []
    property string placeholder
    property string displayText
    property bool searchable: false
    property string sheetTitle
    property bool customTap: false
    property bool hasChangeHandler: true
    property Item fixedLeading: null
    signal changed(var value)
    signal customTapped()

    readonly property var selectedOption: {
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === value)
                return options[i]
        return null
    }
    readonly property bool hasValue: displayText !== "" || selectedOption !== null
    valueText: displayText !== "" ? displayText : selectedOption ? selectedOption.label : placeholder
    showingPlaceholder: !hasValue
    tappable: customTap || hasChangeHandler
    leading: fixedLeading ? fixedLeading
           : (selectedOption && selectedOption.showLeadingInField !== false && optionLead.hasAvatar ? optionLead : null)

    ZorvelOptionLeading {
        id: optionLead
        option: field.selectedOption
        size: 28
        visible: field.leading === optionLead
    }

    onTapped: {
        if (customTap) {
            field.customTapped()
            return
        }
        if (!hasChangeHandler || options.length === 0)
            return
        sheet.choose(value, options, sheetTitle !== "" ? sheetTitle : label, searchable)
    }

    property alias sheet: sheet
    ZorvelSelectSheet {
        id: sheet
        onPicked: v => field.changed(v)
    }
}
