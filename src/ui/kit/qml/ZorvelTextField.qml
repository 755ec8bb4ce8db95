import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The text input of forms: filled with the nested surface colour, radius
// 12, no line until focused, then a 1.2 px primary line at 65 % (error colour
// while `hasError`), drawn without a notch. A `maximumLength` that cuts a
// surrogate pair in two leaves no half behind: only whole characters stay.
TextField {
    id: input
    property bool hasError: false
    leftPadding: 14
    rightPadding: 14
    topPadding: Adaptive.isDesktop ? 8 : 7
    bottomPadding: Adaptive.isDesktop ? 8 : 7
    font.pixelSize: 15
    color: enabled ? Theme.onSurface : Theme.alpha(Theme.onSurface, 0.38)
    placeholderTextColor: Theme.onSurfaceVariant
    selectionColor: Theme.alpha(Theme.primary, 0.3)
    onTextChanged: {
        const lone = Kit.loneSurrogateIndex(text)
        if (lone >= 0)
            remove(lone, lone + 1)
    }
    background: Rectangle {
        implicitHeight: Adaptive.isDesktop ? 44 : 42
        implicitWidth: 200
        radius: 12
        color: input.enabled ? Theme.nestedSurfaceColor : Theme.alpha(Theme.onSurface, 0.05)
        border.width: input.hasError || input.activeFocus ? 1.2 : 0
        border.color: input.hasError ? Theme.error : Theme.alpha(Theme.primary, 0.65)
    }
}
