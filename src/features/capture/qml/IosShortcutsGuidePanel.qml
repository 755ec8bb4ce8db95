import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// "iOS 快捷指令 3 步绑定向导": the three steps of binding the app's shortcut
// actions, closed by "我知道了".
AutomationAdaptivePanel {
    id: panel
    objectName: "ios_shortcuts_guide_panel"
    title: "iOS 快捷指令 3 步绑定向导"

    component GuideStep: ColumnLayout {
        property string heading
        property string body
        Layout.fillWidth: true
        spacing: 4
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: parent.heading
            wrapMode: Text.Wrap
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: parent.body
            wrapMode: Text.Wrap
            font.pixelSize: 13
            lineHeight: 1.3
            color: Theme.onSurfaceVariant
        }
    }

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 14
        GuideStep {
            heading: "1. 选择触发方式"
            body: "打开系统「设置 → 辅助功能 → 触控 → 轻点背面（轻点两下）」，或在苹果「快捷指令 → 自动化」中新建「操作按钮 / 收到银行短信自动运行」。"
        }
        GuideStep {
            heading: "2. 搜索“Brisaleth”内置动作"
            body: "在快捷指令动作库搜索“Brisaleth”，可配合「截屏 → 提取图中文字」将结果传入Brisaleth动作。"
        }
        GuideStep {
            heading: "3. 选择核对或静默入箱"
            body: "• 「智能识别账单（打开核对）」：直接拉起Brisaleth预填面板核对确认；\n• 「静默暂存账单」：后台直接写入待确认账单（满足熟店规则可自动入账）。"
        }
    }

    actions: [
        ZorvelFilledButton {
            objectName: "auto_bill_ios_guide_done_button"
            text: "我知道了"
            onClicked: if (panel.host) panel.host.close(undefined)
        }
    ]
}
