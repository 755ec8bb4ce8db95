import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The plan tab of the savings and deposits hub until the savings plans have
// their list: an empty state that leads to the plan editor's route.
Item {
    id: body
    objectName: "savings_plans_placeholder"
    function openEditor() { Router.pushDesktopModal("/savings/new", 560, 700) }

    ZorvelEmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 24, 480)
        iconName: "savings_rounded"
        title: "暂无存钱计划"
        description: "设定目标金额与周期，按计划把钱存进指定账户"
    }
}
