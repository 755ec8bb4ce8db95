import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One record of the home list. The narrow form opens the detail route on a
// tap; the desktop form highlights on hover and selection, offers edit and
// detail buttons while hovered and a menu on a right click.
Item {
    id: row
    required property var record
    property bool desktop: false
    property bool selected: false
    property bool hovered: hover.hovered
    signal openRequested()
    signal editRequested()
    signal menuRequested(real x, real y)

    objectName: "record-" + record.recordId
    implicitHeight: Math.max(58, content.implicitHeight + 16)

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 12
        visible: row.desktop && (row.selected || row.hovered)
        color: row.selected ? Theme.alpha(Theme.secondaryContainer, row.hovered ? 0.62 : 0.45)
                            : Theme.alpha(Theme.surfaceContainerHighest, 0.45)
    }

    HoverHandler { id: hover; enabled: row.desktop }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: row.desktop ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                if (row.desktop)
                    row.menuRequested(mouse.x, mouse.y)
            } else {
                row.openRequested()
            }
        }
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        RecordTypeIconAvatar {
            Layout.alignment: Qt.AlignVCenter
            size: 38
            recordType: row.record.type
            recordSubType: row.record.subType
            categoryName: row.record.categoryText
            categoryIconKey: row.record.icon
            parentIconKey: row.record.parentIcon
            colorHex: row.record.color
            refund: row.record.refund
            darkTheme: Theme.dark
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 3
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.record.title
                font.pixelSize: 15
                font.weight: Font.Medium
                color: Theme.onSurface
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                visible: row.record.subtitle !== "" || row.record.tags.length > 0
                Label {
                    visible: row.record.subtitle !== ""
                    width: Math.min(implicitWidth, parent.width)
                    textFormat: Text.PlainText
                    text: row.record.subtitle
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
                Repeater {
                    model: row.record.tags
                    delegate: Rectangle {
                        required property string modelData
                        radius: 8
                        color: Theme.surfaceContainerHigh
                        implicitWidth: tagLabel.implicitWidth + 12
                        implicitHeight: tagLabel.implicitHeight + 4
                        Label {
                            id: tagLabel
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: "#" + parent.modelData
                            font.pixelSize: 11
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }

        // Made while hovered only: the rows of a month build no buttons.
        Loader {
            active: row.desktop && row.hovered
            visible: active
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: hoverButtons
        }

        Label {
            objectName: "record-amount-" + row.record.recordId
            Layout.alignment: Qt.AlignVCenter
            Layout.maximumWidth: row.desktop ? 160 : 200
            textFormat: Text.PlainText
            text: row.record.amountText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            horizontalAlignment: Text.AlignRight
            color: row.record.income ? (Theme.dark ? "#81C784" : "#388E3C") : Theme.onSurface
        }
    }

    Component {
        id: hoverButtons
        Row {
            spacing: 2
            ZorvelIconButton {
                objectName: "record-hover-edit-" + row.record.recordId // qmllint disable unqualified
                visible: row.record.editable // qmllint disable unqualified
                size: 30
                glyphSize: 18
                iconName: "edit_outlined"
                tip: "编辑"
                onClicked: row.editRequested() // qmllint disable unqualified
            }
            ZorvelIconButton {
                objectName: "record-hover-detail-" + row.record.recordId // qmllint disable unqualified
                size: 30
                glyphSize: 18
                iconName: "visibility_outlined"
                tip: "查看详情"
                onClicked: row.openRequested() // qmllint disable unqualified
            }
        }
    }
}
