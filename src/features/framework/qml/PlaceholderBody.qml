import QtQuick
import Zorvelmoor.Ui

// What a screen that a later part of the application builds shows in place
// of its content: its title and "此页面尚未提供。", centred. Pages, workspace
// modules and sheets all use this one form.
Item {
    id: body
    property string title

    implicitWidth: notice.implicitWidth
    implicitHeight: notice.implicitHeight

    ZorvelEmptyState {
        id: notice
        objectName: "placeholder-notice"
        titleObjectName: "page-title"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        iconName: "construction_rounded"
        title: body.title
        description: "此页面尚未提供。"
    }
}
