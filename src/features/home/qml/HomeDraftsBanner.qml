import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// Points to the pending smart-recognised bill drafts.
AbstractButton {
    id: banner
    property int count: 0
    objectName: "home_pending_drafts_banner"
    visible: count >= 1
    implicitHeight: 44
    hoverEnabled: true
    background: Rectangle { radius: 14; color: Theme.primaryContainer }
    contentItem: RowLayout {
        spacing: 8
        Item { Layout.preferredWidth: 6 }
        ZorvelIcon { name: "bolt_outlined"; width: 18; height: 18; color: Theme.onPrimaryContainer }
        Label {
            objectName: "home_pending_drafts_action"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: "有 " + banner.count + " 笔智能识别账单待确认"
            elide: Text.ElideRight
            color: Theme.onPrimaryContainer
            font.pixelSize: 14
        }
        ZorvelIcon { name: "chevron_right_rounded"; width: 18; height: 18; color: Theme.onPrimaryContainer }
        Item { Layout.preferredWidth: 6 }
    }
    onClicked: Router.push("/automation/auto-bill?tab=drafts")
}
