import QtQuick
import QtQuick.Controls

// A one-line message centred in its parent: the state of a page that has
// nothing else to show yet (loading, an error, an empty list).
Label {
    textFormat: Text.PlainText
    anchors.centerIn: parent
    font.pixelSize: 18
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    width: Math.min(implicitWidth, parent ? parent.width - 32 : implicitWidth)
}
