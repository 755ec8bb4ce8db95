import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The subcategories of the chosen top-level category as wrapping chips on a
// panel tinted with its colour; "不选二级" chooses the top-level category
// itself. Empty (zero size) without a top category or subcategories.
Rectangle {
    id: strip
    property var topCategory: null
    property var subcategories: []
    property var selectedId: -1
    property bool enabled: true
    signal selected(var categoryId)

    readonly property bool shown: topCategory !== null && subcategories.length > 0
    // The top category's colour and icon, blank while there is none: the
    // chips of the last category may still be there when it goes.
    readonly property string topColorFill: topCategory ? (topCategory.colorFill || "") : ""
    readonly property string topIcon: topCategory ? (topCategory.icon || "") : ""
    readonly property var topVisual: topCategory ? IconVisuals.category(topCategory.colorFill || "", topCategory.icon || "",
                                                                         topCategory.name, topCategory.type || 0, "")
                                                 : ({ color: Theme.primary })
    visible: shown
    implicitHeight: shown ? flow.implicitHeight + 16 : 0
    radius: 12
    color: Theme.alpha(topVisual.color, (Theme.dark ? 26 : 18) / 255)

    component Chip: AbstractButton {
        id: chip
        property bool chosen: false
        property color fill: Theme.primary
        property string iconKey: ""
        property color iconColor: Theme.onSurfaceVariant
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        leftPadding: 10
        rightPadding: 12
        topPadding: 5
        bottomPadding: 5
        background: Rectangle {
            radius: height / 2
            color: chip.chosen ? chip.fill
                 : chip.hovered && strip.enabled ? Theme.mix(Theme.dark ? Theme.surfaceContainerHigh : Theme.surface, Theme.onSurface, 0.05) // qmllint disable unqualified
                 : (Theme.dark ? Theme.surfaceContainerHigh : Theme.surface)
        }
        contentItem: Row {
            spacing: 4
            ZorvelIcon {
                visible: chip.iconKey !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 13; height: 13
                name: chip.iconKey
                color: chip.iconColor
            }
            Label {
                textFormat: Text.PlainText
                text: chip.text
                font.pixelSize: 12
                font.weight: chip.chosen ? Font.DemiBold : Font.Normal
                color: Theme.onSurface
            }
        }
    }

    Flow {
        id: flow
        x: 8
        y: 8
        width: strip.width - 16
        spacing: 6
        Chip {
            objectName: "subcat-all"
            text: "不选二级"
            chosen: strip.topCategory !== null && strip.selectedId === strip.topCategory.id
            fill: Theme.alpha(strip.topVisual.color, (Theme.dark ? 64 : 50) / 255)
            onClicked: if (strip.enabled && strip.topCategory) strip.selected(strip.topCategory.id)
        }
        Repeater {
            model: strip.subcategories
            Chip {
                required property var modelData
                readonly property var look: IconVisuals.category(modelData.colorFill || strip.topColorFill,
                                                                 modelData.icon || "", modelData.name,
                                                                 modelData.type || 0, strip.topIcon)
                objectName: "cat-" + modelData.name
                text: modelData.name
                chosen: strip.selectedId === modelData.id // qmllint disable unqualified
                iconKey: look.icon || ""
                iconColor: chosen ? look.color : Theme.onSurfaceVariant
                fill: Theme.alpha(look.color, (Theme.dark ? 68 : 55) / 255)
                onClicked: if (strip.enabled) strip.selected(modelData.id) // qmllint disable unqualified
            }
        }
    }
}
