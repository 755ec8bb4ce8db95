import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// One widget kind on the widget tab: its title, size, how many are placed,
// the pin button, its description and a stage holding its preview (the
// card's children).
ZorvelCard {
    id: section
    property var notifier
    property int kindIndex: 0
    readonly property string kindId: section.notifier.kindIds[section.kindIndex]
    readonly property int placed: section.notifier.placedCounts[section.kindIndex]
    readonly property real stageWidth: stage.width - 32
    default property alias preview: stageContent.data
    objectName: "widget_section_" + section.kindId
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 8
        Label {
            textFormat: Text.PlainText
            text: section.notifier.kindTitles[section.kindIndex]
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        ZorvelChip {
            checkable: false
            text: section.notifier.kindSizeLabels[section.kindIndex]
        }
        ZorvelChip {
            objectName: "widget_placed_" + section.kindId
            visible: section.placed > 0
            checkable: false
            text: "已添加 " + section.placed
        }
        Item { Layout.fillWidth: true }
        ZorvelSoftButton {
            objectName: "widget_pin_" + section.kindId
            compact: true
            iconName: section.notifier.available ? "add_to_home_screen_rounded" : "block_rounded"
            text: section.notifier.available ? "添加到桌面" : "当前平台不支持"
            enabled: section.notifier.available
            onClicked: section.notifier.pinWidget(section.kindIndex)
        }
    }
    Label {
        width: parent.width
        textFormat: Text.PlainText
        text: section.notifier.kindDescriptions[section.kindIndex]
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Theme.onSurfaceVariant
    }
    Rectangle {
        id: stage
        objectName: "widget_stage_" + section.kindId
        width: parent.width
        height: stageContent.childrenRect.height + 32
        radius: 14
        color: Theme.nestedSurfaceColor
        Item {
            id: stageContent
            x: 16
            y: 16
            width: parent.width - 32
            height: childrenRect.height
        }
    }
}
