import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The migration dialog of a deletion: what refers to the category and the
// target its data moves to (the first candidate at first). Closes its host
// with {categoryId, targetId} on "迁移并删除", with false on "取消".
FocusScope {
    id: body
    property var host
    property deleteMigration setup
    property int targetId: setup.firstTarget

    implicitHeight: scaffold.implicitHeight

    ZorvelModalScaffold {
        id: scaffold
        anchors.fill: parent
        host: body.host
        title: "迁移并删除分类"
        actions: [
            ZorvelSoftButton {
                text: "取消"
                onClicked: body.host.close(false)
            },
            ZorvelFilledButton {
                objectName: "confirm-migrate-delete"
                text: "迁移并删除"
                onClicked: body.host.close({ categoryId: body.setup.categoryId, targetId: body.targetId })
            }
        ]

        ColumnLayout {
            width: parent.width
            spacing: 10
            Label {
                objectName: "category-migration-first-line"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: body.setup.firstLine
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: Theme.onSurface
            }
            Label {
                Layout.fillWidth: true
                text: "删除前请选择将关联数据迁移至的目标分类："
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Theme.onSurfaceVariant
            }
            ZorvelSelectField {
                objectName: "target-category-dropdown"
                Layout.fillWidth: true
                label: "目标分类"
                sheetTitle: "目标分类"
                value: body.targetId
                options: body.setup.targets
                onChanged: v => { if (v !== undefined && v !== null) body.targetId = v }
            }
        }
    }
}
