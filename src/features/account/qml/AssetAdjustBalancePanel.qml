import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The balance adjustment: the true present balance (a card's debt) typed
// as text; "保存" closes with the text, "取消" and the close button with
// nothing. The view model reads and books it.
ColumnLayout {
    id: panel
    property var host
    property var setup: ({})
    spacing: 14

    Component.onCompleted: { field.text = setup.initialText || ""; field.forceActiveFocus(); field.selectAll() }

    RowLayout {
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: panel.setup.title || ""
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        ZorvelCloseButton { visible: panel.host && panel.host.isDialog; onClicked: panel.host.close(undefined) }
    }
    ZorvelTextField {
        id: field
        objectName: "adjust-amount"
        Layout.fillWidth: true
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        validator: RegularExpressionValidator { regularExpression: /^-?[0-9]*\.?[0-9]*$/ }
        Keys.onReturnPressed: panel.host.close(field.text)
    }
    Label {
        Layout.fillWidth: true
        text: panel.setup.helper || ""
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        font.pixelSize: 12
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: panel.host && panel.host.isDialog ? 10 : 12
        Item { visible: panel.host && panel.host.isDialog; Layout.fillWidth: true }
        ZorvelSoftButton {
            objectName: "adjust-cancel"
            Layout.fillWidth: !(panel.host && panel.host.isDialog)
            text: "取消"
            onClicked: panel.host.close(undefined)
        }
        ZorvelFilledButton {
            objectName: "adjust-save"
            Layout.fillWidth: !(panel.host && panel.host.isDialog)
            text: "保存"
            onClicked: panel.host.close(field.text)
        }
    }
}
