import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// A titled group of settings rows: the header (with an optional trailing
// soft button), one card of the rows, an optional description and footer.
Column {
    id: section
    property string title
    property Item trailingButton: null
    property string description
    property Item footer: null
    default property alias rows: card.rows

    spacing: 0

    RowLayout {
        width: parent.width - 8
        x: 4
        height: Math.max(titleLabel.implicitHeight, trailingSlot.height)
        spacing: 8
        Label {
            id: titleLabel
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: section.title
            font.pixelSize: 12
            font.weight: Font.DemiBold
            font.letterSpacing: 0.3
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
        }
        Item {
            id: trailingSlot
            visible: section.trailingButton !== null
            Layout.preferredWidth: section.trailingButton
                ? Math.max(48, Math.min(section.trailingButton.implicitWidth, section.width * 0.6)) : 0
            height: section.trailingButton ? section.trailingButton.implicitHeight : 0
        }
    }
    Item { width: 1; height: 6 }
    ZorvelSettingsCard {
        id: card
        width: parent.width
    }
    Label {
        visible: section.description !== ""
        x: 4
        width: parent.width - 8
        topPadding: 6
        textFormat: Text.PlainText
        text: section.description
        font.pixelSize: 12
        lineHeight: 1.4
        color: Theme.onSurfaceVariant
        wrapMode: Text.Wrap
    }
    Item {
        id: footerSlot
        visible: section.footer !== null
        width: parent.width
        height: section.footer ? section.footer.implicitHeight + 6 : 0
    }
    function placeSlots() {
        if (trailingButton) {
            trailingButton.parent = trailingSlot
            trailingButton.anchors.fill = trailingSlot
        }
        if (footer) {
            footer.parent = footerSlot
            footer.y = 6
            footer.width = Qt.binding(() => footerSlot.width)
        }
    }
    onTrailingButtonChanged: placeSlots()
    onFooterChanged: placeSlots()
    Component.onCompleted: placeSlots()
}
