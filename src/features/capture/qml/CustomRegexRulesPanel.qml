import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "自定义正则提取规则": the custom pattern rules' list in an inline stack,
// whose editor opens as a sub-page of the same panel.
ZorvelInlineStackModal {
    id: panel
    objectName: "custom_regex_rules_panel"
    title: "自定义正则提取规则"
    rootComponent: Component { CustomRegexListBody {} }
}
