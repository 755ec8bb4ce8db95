import QtQuick
import Zorvelmoor.Ui

// One tile of a picker grid: an avatar (category or account) over its label.
Item {
    id: tile

    property string iconKey: ""
    property string label: ""
    property string colorHex: ""
    property bool selected: false
    property bool categoryTile: false
    property int accountType: 0
    property var subType: undefined
    signal tapped()

    implicitHeight: width / (categoryTile ? 0.92 : 0.94)

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 4

        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            sourceComponent: tile.categoryTile ? categoryAvatar : assetAvatar
        }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: tile.label
            elide: Text.ElideRight
            font.pixelSize: 11
            font.weight: tile.selected ? Font.DemiBold : Font.Normal
            color: Theme.onSurfaceVariant
        }
    }

    Component {
        id: categoryAvatar
        CategoryIconAvatar {
            size: 38
            iconKey: tile.iconKey // qmllint disable unqualified
            colorHex: tile.colorHex // qmllint disable unqualified
            name: tile.label // qmllint disable unqualified
            selected: tile.selected // qmllint disable unqualified
        }
    }

    Component {
        id: assetAvatar
        AssetIconAvatar {
            size: 38
            iconKey: tile.iconKey // qmllint disable unqualified
            colorHex: tile.colorHex // qmllint disable unqualified
            name: tile.label // qmllint disable unqualified
            accountType: tile.accountType // qmllint disable unqualified
            subType: tile.subType // qmllint disable unqualified
            selected: tile.selected // qmllint disable unqualified
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
}
