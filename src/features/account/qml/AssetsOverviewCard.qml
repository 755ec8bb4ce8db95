import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The account list's header: net assets, total assets and total
// liabilities side by side, and the currencies without a rate below.
ZorvelCard {
    id: card
    property var header: ({})
    padding: 16
    spacing: 8

    // The columns are made once; their texts follow the figures by name (a
    // model rebuilt with every figure would replace the columns under the
    // row's layout while a resize lays it out).
    RowLayout {
        width: parent.width
        spacing: 8
        Repeater {
            model: [
                { label: "净资产", key: "net-asset", figure: "net", strong: true },
                { label: "总资产", key: "total-asset", figure: "assets", strong: false },
                { label: "总负债", key: "total-liabilities", figure: "liabilities", strong: false }
            ]
            ColumnLayout {
                id: entryColumn
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 4
                Label { text: entryColumn.modelData.label; color: Theme.onSurfaceVariant; font.pixelSize: 12; textFormat: Text.PlainText }
                Label {
                    objectName: entryColumn.modelData.key
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: (card.header && card.header[entryColumn.modelData.figure]) || "" // qmllint disable unqualified
                    color: entryColumn.modelData.strong ? Theme.primary : Theme.onSurface
                    font.pixelSize: entryColumn.modelData.strong ? 22 : 18
                    font.weight: Font.DemiBold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 11
                    elide: Text.ElideRight
                }
            }
        }
    }
    Label {
        objectName: "assets-missing-rates"
        visible: (card.header.missingRates || "") !== ""
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: card.header.missingRates || ""
        color: Theme.error
        font.pixelSize: 12
    }
}
