import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The cross-book copy tab: source and target books, the two switches, the
// ticked categories when only those are copied, and the copy button.
ColumnLayout {
    id: tab
    property CategoryTransferNotifier vm: null
    readonly property var tabState: vm ? vm.copy : null
    spacing: 12

    Label {
        objectName: "cat-copy-one-book"
        visible: !!tab.tabState && tab.tabState.oneBook
        Layout.fillWidth: true
        Layout.topMargin: 40
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "当前仅有一个账本。新建更多账本后，可在此一键跨账本复制两级分类树。"
        color: Theme.onSurfaceVariant
    }

    TransferSectionCard {
        visible: !!tab.tabState && !tab.tabState.oneBook
        Layout.fillWidth: true
        title: "跨账本分类复制"
        ZorvelSelectField {
            objectName: "cat-copy-source-book"
            Layout.fillWidth: true
            enabled: !tab.vm.busy
            label: "源账本（复制来源）"
            sheetTitle: "源账本（复制来源）"
            value: tab.tabState ? tab.tabState.sourceId : -1
            options: tab.vm.books
            onChanged: v => tab.vm.setCopySource(v)
        }
        ZorvelSelectField {
            objectName: "cat-copy-target-book"
            Layout.fillWidth: true
            enabled: !tab.vm.busy
            label: "目标账本（合并去向）"
            sheetTitle: "目标账本（合并去向）"
            value: tab.tabState ? tab.tabState.targetId : -1
            options: tab.tabState ? tab.tabState.targets : []
            onChanged: v => tab.vm.setCopyTarget(v)
        }
        ZorvelSwitchRow {
            Layout.fillWidth: true
            switchObjectName: "cat-copy-include-hidden"
            enabled: !tab.vm.busy
            title: "包含已隐藏分类"
            isOn: !!tab.tabState && tab.tabState.includeHidden
            onSwitched: v => tab.vm.setCopyIncludeHidden(v)
        }
        ZorvelSwitchRow {
            Layout.fillWidth: true
            switchObjectName: "cat-copy-subset-toggle"
            enabled: !tab.vm.busy
            title: "仅复制勾选的指定分类"
            subtitle: "关闭时复制源账本全部可用分类"
            isOn: !!tab.tabState && tab.tabState.selectedOnly
            onSwitched: v => tab.vm.setCopySelectedOnly(v)
        }
        ProgressBar {
            visible: !!tab.tabState && tab.tabState.selectedOnly && tab.tabState.optionsLoading
            Layout.fillWidth: true
            indeterminate: true
        }
        Label {
            visible: !!tab.tabState && tab.tabState.selectedOnly && tab.tabState.optionsError !== ""
            textFormat: Text.PlainText
            text: tab.tabState ? tab.tabState.optionsError : ""
            color: Theme.error
        }
        Repeater {
            model: tab.tabState && tab.tabState.selectedOnly ? tab.tabState.options : []
            ZorvelCheckBox {
                required property var modelData
                objectName: "cat-copy-check-" + modelData.id
                Layout.fillWidth: true
                enabled: !tab.vm.busy // qmllint disable unqualified
                text: modelData.label
                subtitle: modelData.subtitle
                checked: modelData.checked
                onClicked: tab.vm.toggleCopyCategory(modelData.id) // qmllint disable unqualified
            }
        }
        ZorvelFilledButton {
            objectName: "cat-copy-submit-btn"
            Layout.fillWidth: true
            enabled: !tab.vm.busy && !!tab.tabState && tab.tabState.targetId >= 0
            text: "开始复制到目标账本"
            onClicked: tab.vm.submitCopy()
        }
    }
}
