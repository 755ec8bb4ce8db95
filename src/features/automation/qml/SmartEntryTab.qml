import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// Tab 0 of the auto-bill page, "智能识账": the recognition status card above
// the smart quick-entry content. The card's button opens the engine
// settings (`configureRequested`).
Item {
    id: tab
    objectName: "auto_bill_smart_tab"
    property AutoBillPageNotifier notifier // qmllint disable property
    signal configureRequested()

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            width: flick.width
            spacing: 12
            OcrProviderStatusCard {
                Layout.fillWidth: true
                view: tab.notifier.ocrCard // qmllint disable unqualified
                onConfigure: tab.configureRequested()
            }
            ZorvelEmptyState {
                objectName: "auto_bill_smart_hint"
                Layout.fillWidth: true
                iconName: "auto_awesome_rounded"
                title: "智能识账"
                description: "粘贴或输入账单文字、拖入截图，识别后核对入账；识图引擎与 AI 解析可在上方「识别设置」中配置"
            }
        }
    }
}
