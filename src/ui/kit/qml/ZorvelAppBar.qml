import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// The application's app bar: surface background, title (18 px, weight 600,
// not centred, 16 px from the leading edge), then its trailing end as
// Kit.buildModalAppBarActions lays it out: the page's actions and, while the
// page is shown as a centred modal, a close button 12 px after the actions
// (8 px from the edge); a full page ends a labelled action 16 px from the
// edge and an icon button 4 px; a full page without actions has no action
// area.
// Pages pass `isModal` from their route's `centeredModal` and close their
// route on closeRequested.
Rectangle {
    id: bar
    property string title
    property bool isModal: false
    property bool showBack: false
    // A colour dot of 12 before the title (a tag's colour); none while transparent.
    property color titleDotColor: "transparent"
    property list<Item> actions
    signal closeRequested()
    signal backRequested()

    color: Theme.surface
    implicitHeight: 56

    // The trailing places: "action"s, "gap", "close"; empty for none.
    readonly property var trailing: Kit.buildModalAppBarActions(actions.length, isModal) || []
    readonly property bool hasClose: trailing.indexOf("close") >= 0
    // The last shown action carries a label (a soft button or a pill, not
    // an icon button): it ends 16 px from the edge, as the title starts 16 px from
    // the other; an icon button's own inset puts its glyph there at 4.
    readonly property bool endsWithLabel: {
        for (let i = actions.length - 1; i >= 0; --i) {
            const action = actions[i]
            if (!action.visible)
                continue
            return (typeof action.text === "string" && action.text.length > 0)
                || (typeof action.label === "string" && action.label.length > 0) // a top-bar pill
        }
        return false
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.showBack && !bar.isModal ? 4 : 16
        anchors.rightMargin: bar.hasClose ? 8 : bar.endsWithLabel ? 16 : 4
        spacing: 0
        ZorvelAppBarIconButton {
            objectName: "zorvel-app-bar-back"
            visible: bar.showBack && !bar.isModal
            iconName: "arrow_back"
            iconColor: Theme.onSurface
            tip: "返回"
            onClicked: bar.backRequested()
        }
        Rectangle {
            objectName: "zorvel-app-bar-title-dot"
            visible: bar.titleDotColor.a > 0
            Layout.leftMargin: bar.showBack && !bar.isModal ? 12 : 0
            Layout.rightMargin: 8
            implicitWidth: 12
            implicitHeight: 12
            radius: 6
            color: bar.titleDotColor
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: bar.showBack && !bar.isModal && bar.titleDotColor.a === 0 ? 12 : 0
            textFormat: Text.PlainText
            text: bar.title
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        // Actions of different heights (a pill beside a soft button) share
        // one centre line, 8 apart.
        RowLayout {
            id: actionRow
            objectName: "zorvel-app-bar-actions"
            visible: bar.trailing.indexOf("action") >= 0
            spacing: 8
            Layout.alignment: Qt.AlignVCenter
        }
        Item { visible: bar.trailing.indexOf("gap") >= 0; implicitWidth: 12 }
        ZorvelCloseButton {
            objectName: "zorvel-modal-app-bar-close"
            visible: bar.hasClose
            size: 38
            onClicked: bar.closeRequested()
        }
    }
    function place() { for (let i = 0; i < actions.length; ++i) actions[i].parent = actionRow }
    onActionsChanged: place()
    Component.onCompleted: place()
}
