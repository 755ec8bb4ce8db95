import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The frame of the automation panels: a title row, a scrolling body and an
// optional row of actions. In the dialog form (Adaptive.useCenteredModalDialog)
// the title row ends in a close button that runs `closeAction`, or closes the
// host with undefined when none is set; the sheet form has no close button.
// The body scrolls inside the space the host leaves; title and actions stay.
FocusScope {
    id: panel
    property var host
    property string title
    default property alias body: bodyColumn.data
    property list<Item> actions
    // What the close button does; none: the host closes with undefined.
    property var closeAction: null
    // The form; the presenter fixes it when it opens.
    property bool dialogForm: Adaptive.useCenteredModalDialog

    readonly property real sideInset: dialogForm ? 20 : 16
    readonly property real bodyBottomPadding: actions.length > 0 ? 12 : 20
    readonly property Flickable bodyFlickable: flick

    implicitHeight: layout.implicitHeight

    function runClose() {
        const action = panel.closeAction
        if (action)
            action()
        else if (panel.host)
            panel.host.close(undefined)
    }

    ColumnLayout {
        id: layout
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "automation-panel-title-row"
            Layout.fillWidth: true
            Layout.leftMargin: panel.sideInset
            Layout.rightMargin: panel.dialogForm ? 12 : panel.sideInset
            Layout.topMargin: panel.dialogForm ? 14 : 6
            Layout.bottomMargin: 8
            spacing: 8
            Label {
                objectName: "automation-panel-title"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: panel.title
                font.pixelSize: 18
                font.weight: 600
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            ZorvelCloseButton {
                objectName: "automation-panel-close"
                visible: panel.dialogForm
                onClicked: panel.runClose()
            }
        }
        Flickable {
            id: flick
            objectName: "automation-panel-body"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            contentHeight: bodyColumn.implicitHeight + panel.bodyBottomPadding
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            Column {
                id: bodyColumn
                x: panel.sideInset
                width: flick.width - 2 * panel.sideInset
            }
        }
        Item {
            id: actionRow
            objectName: "automation-panel-actions"
            visible: panel.actions.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: panel.sideInset
            Layout.rightMargin: panel.sideInset
            Layout.bottomMargin: panel.dialogForm ? 16 : 12
            implicitHeight: actionFlow.implicitHeight
            // The actions in their order, wrapping, aligned to the end.
            Flow {
                id: actionFlow
                anchors.right: parent.right
                width: Math.min(actionRow.width, actionRow.naturalWidth())
                spacing: 8
            }
            function naturalWidth() {
                let w = 0
                for (let i = 0; i < panel.actions.length; ++i)
                    w += panel.actions[i].implicitWidth + (i > 0 ? 8 : 0)
                return w
            }
            Component.onCompleted: {
                for (let i = 0; i < panel.actions.length; ++i)
                    panel.actions[i].parent = actionFlow
            }
        }
    }
}
