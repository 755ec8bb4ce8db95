import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One row of the detail's cards: a label (at least 56 wide) and, at the end,
// a text, an account with its avatar, the record's category avatar with the
// label title, or the tag chips.
Item {
    id: rowItem
    property var row: ({})
    property var header: ({})
    property bool divider: false
    // The record whose images an images row shows in its strip.
    property string recordId: ""
    readonly property bool imagesRow: row.kind === "images"
    signal tagPressed(string tagId)

    objectName: imagesRow ? "" : (row.key || "")
    implicitHeight: imagesRow ? imageStrip.implicitHeight + 24 : Math.max(48, content.implicitHeight + 24)

    Rectangle {
        visible: rowItem.divider
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        height: 1
        color: Theme.outlineVariant
        opacity: 0.5
    }

    // The stored images, read-only, with their previews.
    Loader {
        id: imageStrip
        active: rowItem.imagesRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        sourceComponent: BillAttachmentStrip {
            objectName: rowItem.row.key || "" // qmllint disable unqualified
            recordId: rowItem.recordId // qmllint disable unqualified
            readOnly: true
            pinDraft: true
        }
    }

    RowLayout {
        id: content
        visible: !rowItem.imagesRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12

        Label {
            Layout.minimumWidth: 56
            Layout.alignment: rowItem.row.kind === "tags" ? Qt.AlignTop : Qt.AlignVCenter
            textFormat: Text.PlainText
            text: rowItem.row.label || ""
            color: Theme.onSurface
            font.pixelSize: 14
        }
        Item { Layout.fillWidth: true; implicitHeight: 1 }

        // Plain text, aligned to the end, with an optional second line.
        ColumnLayout {
            visible: rowItem.row.kind === "text" || rowItem.row.kind === "images"
                     || (rowItem.row.kind === "account" && rowItem.row.found !== true)
            Layout.maximumWidth: rowItem.width * 0.68
            spacing: 2
            Label {
                Layout.alignment: Qt.AlignRight
                Layout.maximumWidth: rowItem.width * 0.68
                textFormat: Text.PlainText
                text: rowItem.row.value || ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 14
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.Wrap
            }
            Label {
                visible: !!rowItem.row.secondLine
                Layout.alignment: Qt.AlignRight
                textFormat: Text.PlainText
                text: rowItem.row.secondLine || ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
        }

        // An account with its avatar.
        RowLayout {
            visible: rowItem.row.kind === "account" && rowItem.row.found === true
            Layout.maximumWidth: 180
            // Kept at its own width, so the cell ends at the row's end.
            Layout.fillWidth: false
            spacing: 8
            AssetIconAvatar {
                size: 24
                iconKey: rowItem.row.icon || ""
                colorHex: rowItem.row.color || ""
                name: rowItem.row.value || ""
                accountType: rowItem.row.accountType || 0
                subType: rowItem.row.subType
                darkTheme: Theme.dark
            }
            Label {
                Layout.maximumWidth: 148
                textFormat: Text.PlainText
                text: rowItem.row.value || ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 14
                elide: Text.ElideRight
            }
        }

        // The record's category.
        RowLayout {
            visible: rowItem.row.kind === "category"
            Layout.maximumWidth: 180
            // Kept at its own width, so the cell ends at the row's end.
            Layout.fillWidth: false
            spacing: 8
            RecordTypeIconAvatar {
                size: 24
                recordType: rowItem.header.type || 0
                recordSubType: rowItem.header.subType !== undefined ? rowItem.header.subType : 0
                categoryName: rowItem.header.categoryLabel || ""
                categoryIconKey: rowItem.header.categoryIcon || ""
                parentIconKey: rowItem.header.parentIcon || ""
                colorHex: rowItem.header.color || ""
                refund: rowItem.header.refundLook === true
                darkTheme: Theme.dark
            }
            Label {
                Layout.maximumWidth: 148
                textFormat: Text.PlainText
                text: rowItem.row.value || ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 14
                elide: Text.ElideRight
            }
        }

        // Tag chips, wrapping.
        Flow {
            visible: rowItem.row.kind === "tags"
            Layout.maximumWidth: rowItem.width * 0.7
            Layout.preferredWidth: Math.min(implicitWidth, rowItem.width * 0.7)
            layoutDirection: Qt.RightToLeft
            spacing: 6
            Repeater {
                model: rowItem.row.kind === "tags" ? rowItem.row.tags : []
                delegate: AbstractButton {
                    id: chip
                    required property var modelData
                    readonly property var parsedColor: TagColor.parseTagColor(modelData.color)
                    readonly property bool coloured: parsedColor !== undefined
                    readonly property color tagColor: coloured ? parsedColor : "transparent"
                    objectName: "detail-tag-" + modelData.id
                    hoverEnabled: true
                    implicitHeight: 28
                    implicitWidth: chipRow.implicitWidth + 20
                    onClicked: rowItem.tagPressed(modelData.id) // qmllint disable unqualified
                    background: Rectangle {
                        radius: 14
                        color: chip.coloured ? Qt.rgba(chip.tagColor.r, chip.tagColor.g, chip.tagColor.b, chip.hovered ? 0.22 : 0.14)
                                             : (chip.hovered ? Theme.surfaceContainerHigh : Theme.surfaceContainer)
                        border.width: 1
                        border.color: chip.coloured ? Qt.rgba(chip.tagColor.r, chip.tagColor.g, chip.tagColor.b, 0.45)
                                                    : Theme.outlineVariant
                    }
                    contentItem: Item { // qmllint disable deferred-property-id
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                visible: chip.coloured
                                width: 8; height: 8; radius: 4
                                anchors.verticalCenter: parent.verticalCenter
                                color: chip.tagColor
                            }
                            Label {
                                textFormat: Text.PlainText
                                text: chip.modelData.name
                                font.pixelSize: 13
                                color: Theme.onSurface
                            }
                        }
                    }
                }
            }
        }
    }
}
