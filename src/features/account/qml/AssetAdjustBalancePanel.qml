import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The balance adjustment: the true present balance (a card's debt) typed
// as text; "保存" closes with the text, "取消" and the close button with
// nothing. The view model reads and books it.
//
// A focus scope around the form with the amount field as its focused child:
// the dialog gives the panel the active focus once it has opened, and the
// field must keep it then, or the keys typed next reach nothing and the
// field still shows the current balance. The field's text is the initial
// text set once at creation; nothing binds it afterwards.
FocusScope {
    id: panel
    property var host
    property var setup: ({})
    // The dialog and the sheet draw their frame edge to edge: the panel pads
    // its own content (24 at the sides and the top, 20 under the buttons).
    readonly property real sidePadding: 24
    implicitWidth: column.implicitWidth + 2 * sidePadding
    implicitHeight: column.implicitHeight + sidePadding + 20

    Component.onCompleted: { field.text = setup.initialText || ""; field.forceActiveFocus(); field.selectAll() }

    ColumnLayout {
        id: column
        objectName: "adjust-panel-content"
        anchors.fill: parent
        anchors.leftMargin: panel.sidePadding
        anchors.rightMargin: panel.sidePadding
        anchors.topMargin: panel.sidePadding
        anchors.bottomMargin: 20
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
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
            focus: true
            Layout.fillWidth: true
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            validator: RegularExpressionValidator { regularExpression: /^-?[0-9]*\.?[0-9]*$/ }
            Keys.onReturnPressed: panel.host.close(field.text)
        }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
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
}
