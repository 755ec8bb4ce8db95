import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A tag's colour as a filled circle: its stored colour text read by
// TagColor, else the theme's primary colour. Diameters in use: 8 (chips),
// 10 (ranking rows, filter chips), 12 (the tag detail's title).
Rectangle {
    property var tagColor: null
    property real size: 10
    width: size
    height: size
    radius: size / 2
    color: TagColor.colorOr(tagColor, Theme.primary)
}
