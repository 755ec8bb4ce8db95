import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The editor's calculator keypad: four rows of four keys (7 8 9 ⌫ / 4 5 6 +
// / 1 2 3 − / 再记 0 . primary). The primary key shows "=" while the
// expression has a pending operator, else "保存" ("保存中…" while saving).
// Keys never take focus, so the amount field keeps it.
Rectangle {
    id: pad
    objectName: "record-custom-keypad"
    property bool pendingOperator: false
    property bool canSubmit: true
    property bool saving: false
    property bool operatorLongPress: true
    property bool compact: true
    property real keyHeight: compact ? 42 : 56
    property bool imposedHeight: false
    readonly property real gap: compact || imposedHeight ? 5 : 6
    readonly property real vPad: compact || imposedHeight ? 5 : 6

    signal key(string value)
    signal backspace()
    signal clear()
    signal evaluate()
    signal save()
    signal saveAndNew()

    activeFocusOnTab: false
    implicitHeight: 4 * keyHeight + 3 * gap + 2 * vPad
    color: Theme.dark ? Theme.surfaceContainerLowest : Theme.surfaceContainerLow
    radius: 14

    readonly property real labelSize: keyHeight >= 38 ? 20 : keyHeight >= 28 ? 17 : 14

    component Key: AbstractButton {
        id: k
        property bool utility: false
        property string hint: ""
        property string tip: ""
        property string iconName: ""
        signal longPressed()
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.preferredHeight: pad.keyHeight // qmllint disable unqualified
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        enabled: !pad.saving // qmllint disable unqualified
        ToolTip.visible: tip !== "" && hovered
        ToolTip.text: tip
        ToolTip.delay: 700
        readonly property color labelColor: !enabled ? Theme.alpha(Theme.onSurfaceVariant, 110 / 255)
                                          : utility ? (Theme.dark ? Theme.onSurface : Theme.onSecondaryContainer)
                                          : Theme.onSurface
        background: Rectangle {
            radius: 12
            color: {
                const base = k.utility ? (Theme.dark ? Theme.surfaceContainer : Theme.alpha(Theme.secondaryContainer, 115 / 255))
                                       : (Theme.dark ? Theme.surfaceContainerHigh : Theme.surface)
                return k.down ? Theme.mix(base, Theme.onSurface, 0.12)
                     : k.hovered && k.enabled ? Theme.mix(base, Theme.onSurface, 0.05) : base
            }
            Label {
                visible: k.hint !== ""
                anchors { right: parent.right; top: parent.top; rightMargin: 7; topMargin: 3 }
                textFormat: Text.PlainText
                text: k.hint
                font.pixelSize: 10
                color: k.enabled ? Theme.alpha(k.labelColor, 140 / 255) : Theme.alpha(Theme.onSurfaceVariant, 75 / 255)
            }
        }
        contentItem: Item {
            Label {
                anchors.centerIn: parent
                visible: k.iconName === ""
                textFormat: Text.PlainText
                text: k.text
                font.pixelSize: pad.labelSize // qmllint disable unqualified
                font.weight: k.utility ? Font.DemiBold : Font.Medium
                color: k.labelColor
            }
            ZorvelIcon {
                anchors.centerIn: parent
                visible: k.iconName !== ""
                width: 22; height: 22
                name: k.iconName
                color: k.labelColor
            }
        }
        onPressAndHold: longPressed()
    }

    GridLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: pad.vPad
        anchors.bottomMargin: pad.vPad
        columns: 4
        rowSpacing: pad.gap
        columnSpacing: pad.gap

        Key { objectName: "keypad-7"; text: "7"; onClicked: pad.key("7") }
        Key { objectName: "keypad-8"; text: "8"; onClicked: pad.key("8") }
        Key { objectName: "keypad-9"; text: "9"; onClicked: pad.key("9") }
        Key { objectName: "keypad-backspace"; utility: true; iconName: "backspace_outlined"; tip: "退格（长按清空）"
              onClicked: pad.backspace(); onLongPressed: pad.clear() }
        Key { objectName: "keypad-4"; text: "4"; onClicked: pad.key("4") }
        Key { objectName: "keypad-5"; text: "5"; onClicked: pad.key("5") }
        Key { objectName: "keypad-6"; text: "6"; onClicked: pad.key("6") }
        Key { objectName: "editor-op-add"; utility: true; text: "+"; hint: pad.operatorLongPress ? "×" : ""
              tip: pad.operatorLongPress ? "加（长按输入 ×）" : "加"
              onClicked: pad.key("+"); onLongPressed: if (pad.operatorLongPress) pad.key("×") }
        Key { objectName: "keypad-1"; text: "1"; onClicked: pad.key("1") }
        Key { objectName: "keypad-2"; text: "2"; onClicked: pad.key("2") }
        Key { objectName: "keypad-3"; text: "3"; onClicked: pad.key("3") }
        Key { objectName: "editor-op-sub"; utility: true; text: "\u2212"; hint: pad.operatorLongPress ? "÷" : ""
              tip: pad.operatorLongPress ? "减（长按输入 ÷）" : "减"
              onClicked: pad.key("-"); onLongPressed: if (pad.operatorLongPress) pad.key("÷") }
        Key { objectName: "save-and-new"; utility: true; text: "再记"; enabled: pad.canSubmit && !pad.saving
              onClicked: pad.saveAndNew() }
        Key { objectName: "keypad-0"; text: "0"; onClicked: pad.key("0") }
        Key { objectName: "keypad-dot"; text: "."; onClicked: pad.key(".") }
        Item {
            objectName: "editor-save-btn"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.preferredHeight: pad.keyHeight
            AbstractButton {
                id: primary
                objectName: "save"
                anchors.fill: parent
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                enabled: pad.canSubmit && !pad.saving
                text: pad.pendingOperator ? "=" : pad.saving ? "保存中…" : "保存"
                ToolTip.visible: pad.pendingOperator && hovered
                ToolTip.text: "计算结果"
                background: Rectangle {
                    radius: 12
                    color: !primary.enabled ? Theme.alpha(Theme.onSurface, 0.12)
                         : primary.down ? Theme.mix(Theme.primary, Theme.onPrimary, 0.16)
                         : primary.hovered ? Theme.mix(Theme.primary, Theme.onPrimary, 0.08) : Theme.primary
                }
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: primary.text
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: pad.pendingOperator ? pad.labelSize + 2 : Math.min(pad.labelSize, 17)
                    font.weight: Font.Bold
                    color: primary.enabled ? Theme.onPrimary : Theme.alpha(Theme.onSurface, 0.38)
                }
                onClicked: pad.pendingOperator ? pad.evaluate() : pad.save()
            }
        }
    }
}
