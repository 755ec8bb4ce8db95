import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A wish of the wishes list: icon, content, dates and the deadline chip,
// the target amount, and its actions; a tap on the card edits it.
ZorvelCard {
    id: card
    property string wishId
    property string content
    property string iconName
    property bool realized: false
    property string amountText
    property string dateText
    property string targetText
    property string deadlineText
    property int deadlineStatus: WishDeadlineCodes.unset
    signal editRequested()
    signal toggleRequested()
    signal deleteRequested()
    objectName: "wish_card_" + wishId

    TapHandler { onTapped: card.editRequested() }
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    ColumnLayout {
        width: parent.width
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 40
                implicitHeight: 40
                radius: 20
                color: card.realized ? Theme.secondaryContainer : Theme.primaryContainer
                ZorvelIcon {
                    anchors.centerIn: parent
                    name: card.iconName
                    implicitWidth: 22
                    implicitHeight: 22
                    color: card.realized ? Theme.onSecondaryContainer : Theme.onPrimaryContainer
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.content
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                    elide: Text.ElideRight
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Label { text: card.dateText; color: Theme.onSurfaceVariant; font.pixelSize: 12; textFormat: Text.PlainText }
                    Label {
                        visible: card.targetText !== ""
                        textFormat: Text.PlainText
                        text: card.targetText
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    Rectangle {
                        visible: card.deadlineText !== ""
                        readonly property bool overdue: card.deadlineStatus === WishDeadlineCodes.overdue
                        readonly property bool today: card.deadlineStatus === WishDeadlineCodes.dueToday
                        implicitWidth: chipText.implicitWidth + 14
                        implicitHeight: chipText.implicitHeight + 4
                        radius: height / 2
                        color: overdue ? Theme.errorContainer : today ? Theme.primaryContainer : Theme.secondaryContainer
                        Label {
                            id: chipText
                            objectName: "wish_deadline_" + card.wishId
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: card.deadlineText
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: parent.overdue ? Theme.onErrorContainer
                                 : parent.today ? Theme.onPrimaryContainer : Theme.onSecondaryContainer
                        }
                    }
                }
            }
            Label {
                Layout.alignment: Qt.AlignTop
                Layout.maximumWidth: card.width * 0.4
                textFormat: Text.PlainText
                text: card.amountText
                font.pixelSize: 17
                font.weight: Font.Bold
                color: card.realized ? Theme.onSurface : Theme.primary
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                elide: Text.ElideRight
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Item { Layout.fillWidth: true }
            ZorvelSoftButton {
                objectName: (card.realized ? "reopen_wish_" : "realize_wish_") + card.wishId
                compact: true
                iconName: card.realized ? "replay" : "check_circle"
                text: card.realized ? "重新开启" : "实现"
                onClicked: card.toggleRequested()
            }
            ZorvelIconButton {
                objectName: "edit_wish_" + card.wishId
                iconName: "edit_outlined"
                tip: "编辑"
                onClicked: card.editRequested()
            }
            ZorvelIconButton {
                objectName: "delete_wish_" + card.wishId
                iconName: "delete_outlined"
                tip: "删除"
                onClicked: card.deleteRequested()
            }
        }
    }
}
