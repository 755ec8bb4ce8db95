pragma Singleton
import QtQuick

// The shell's colours until the UI kit's Theme is in place: a light scheme
// around the default seed colour 138EAA.
QtObject {
    readonly property color primary: "#0F7D96"
    readonly property color primaryText: "#FFFFFF"
    readonly property color primaryContainer: "#C4ECF7"
    readonly property color primaryContainerText: "#003642"
    readonly property color background: "#F8FAFB"
    readonly property color surface: "#FFFFFF"
    readonly property color panel: "#EEF3F5"
    readonly property color surfaceContainer: "#E6ECEF"
    readonly property color selectedTile: "#D5EEF5"
    readonly property color surfaceText: "#171C1F"
    readonly property color surfaceVariantText: "#40484C"
    readonly property color outlineVariant: "#BFC8CC"
    readonly property color error: "#BA1A1A"
}
