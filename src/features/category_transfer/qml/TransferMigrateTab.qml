import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The migration tab: the book, the type, the source and the target, the
// coupled switches and the button that asks before migrating.
ColumnLayout {
    id: tab
    property CategoryTransferNotifier vm: null
    readonly property var tabState: vm ? vm.migrate : null
    spacing: 12

    ZorvelLoading { visible: !!tab.tabState && tab.tabState.loading; Layout.alignment: Qt.AlignHCenter }
    Label {
        visible: !!tab.tabState && tab.tabState.error !== ""
        textFormat: Text.PlainText
        text: tab.tabState ? tab.tabState.error : ""
        color: Theme.error
    }

    TransferSectionCard {
        visible: !!tab.tabState && !tab.tabState.loading && tab.tabState.error === ""
        Layout.fillWidth: true
        title: "同账本分类迁移"
        ZorvelSelectField {
            objectName: "cat-migrate-book"
            Layout.fillWidth: true
            enabled: !tab.vm.busy
            label: "所属账本"
            sheetTitle: "所属账本"
            value: tab.tabState ? tab.tabState.bookId : -1
            options: tab.vm.books
            onChanged: v => tab.vm.setMigrateBook(v)
        }
        ZorvelSegmentedButton {
            objectName: "cat-migrate-type"
            Layout.fillWidth: true
            enabled: !tab.vm.busy
            keyPrefix: "cat-migrate-type-"
            value: tab.tabState ? tab.tabState.type : 0
            segments: [ { value: 0, label: "支出分类" }, { value: 1, label: "收入分类" } ]
            onActivated: v => tab.vm.setMigrateType(v)
        }
        Rectangle {
            objectName: "cat-migrate-not-enough"
            visible: !!tab.tabState && tab.tabState.notEnough
            Layout.fillWidth: true
            radius: 12
            color: Theme.surfaceContainerHigh
            implicitHeight: notice.implicitHeight + 24
            Label {
                id: notice
                anchors.fill: parent
                anchors.margins: 12
                text: "当前类型下不足两个分类，无法执行分类间迁移。"
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
            }
        }
        ColumnLayout {
            visible: !!tab.tabState && !tab.tabState.notEnough
            Layout.fillWidth: true
            spacing: 10
            ZorvelSelectField {
                objectName: "cat-migrate-source"
                Layout.fillWidth: true
                enabled: !tab.vm.busy
                label: "迁出源分类"
                sheetTitle: "迁出源分类"
                value: tab.tabState ? tab.tabState.sourceId : -1
                options: tab.tabState ? tab.tabState.sources : []
                onChanged: v => tab.vm.setMigrateSource(v)
            }
            ZorvelSelectField {
                objectName: "cat-migrate-target"
                Layout.fillWidth: true
                enabled: !tab.vm.busy
                label: "迁入目标分类"
                sheetTitle: "迁入目标分类"
                value: tab.tabState ? tab.tabState.targetId : -1
                options: tab.tabState ? tab.tabState.targets : []
                onChanged: v => tab.vm.setMigrateTarget(v)
            }
            ZorvelSwitchRow {
                visible: !!tab.tabState && tab.tabState.sourceTopLevel
                Layout.fillWidth: true
                switchObjectName: "cat-migrate-include-subs"
                enabled: !tab.vm.busy
                title: "包含源分类下的全部二级子分类"
                isOn: !!tab.tabState && tab.tabState.includeChildren
                onSwitched: v => tab.vm.setMigrateIncludeChildren(v)
            }
            ZorvelSwitchRow {
                Layout.fillWidth: true
                switchObjectName: "cat-migrate-delete-source"
                enabled: !tab.vm.busy
                title: "迁移完成后删除源分类"
                isOn: !!tab.tabState && tab.tabState.deleteSource
                onSwitched: v => tab.vm.setMigrateDeleteSource(v)
            }
            ZorvelFilledButton {
                objectName: "cat-migrate-submit-btn"
                Layout.fillWidth: true
                enabled: !tab.vm.busy && !!tab.tabState && tab.tabState.canSubmit
                text: "执行关联数据迁移"
                onClicked: confirm.ask("确认迁移分类关联数据", tab.tabState.confirmMessage, "确认迁移")
            }
        }
    }

    ZorvelConfirm {
        id: confirm
        dialogObjectName: "cat-migrate-confirm"
        onAnswered: ok => { if (ok) tab.vm.submitMigration() }
    }
}
