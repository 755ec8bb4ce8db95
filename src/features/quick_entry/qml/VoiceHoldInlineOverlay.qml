import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The inline voice overlay of a hold on the add button: the window dims, a
// pulsing microphone disc sits on the button under the finger and a small
// bubble says what happens. Nothing here takes pointer input, so the press
// on the button underneath goes on; Escape reaches the overlay's notifier
// through the application's event filter. Only the halo and the level bars
// follow the 900 ms pulse. The dim layer is the window under it drawn once,
// darkened, as one opaque picture (VoiceDimBackdrop) that stands in for the
// content while it shows, so a pulse frame neither redraws the window nor
// blends a translucent layer over all of it; until the picture is ready, or
// without `content`, it is the translucent layer.
Item {
    id: overlay
    objectName: "voice_hold_inline_overlay"

    required property VoiceHoldOverlayNotifier notifier
    // The item under the overlay, covering the same area (the shell's
    // content); without it the dim layer stays translucent.
    property Item content: null
    // The window's safe-area insets (none on the desktop).
    property real topInset: 0
    property real bottomInset: 0

    enabled: false
    anchors.fill: parent

    readonly property rect anchorRect: notifier ? notifier.anchorRect : Qt.rect(0, 0, 0, 0)
    readonly property point anchorTopLeft: mapFromGlobal(anchorRect.x, anchorRect.y)
    readonly property real cx: anchorTopLeft.x + anchorRect.width / 2
    readonly property real cy: anchorTopLeft.y + anchorRect.height / 2
    readonly property bool armed: notifier ? notifier.cancelArmed : false
    readonly property color accent: armed ? Theme.error : Theme.primary
    // An add button high up in a left sidebar: the bubble stands beside it.
    readonly property bool besideButton: width >= 600 && cx < 240 && cy < 0.6 * height

    property real pulse
    SequentialAnimation on pulse {
        loops: Animation.Infinite
        running: Motion.factor > 0
        NumberAnimation { from: 0; to: 1; duration: 900; easing.type: Easing.InOutSine }
        NumberAnimation { from: 1; to: 0; duration: 900; easing.type: Easing.InOutSine }
    }

    function clamp(v, lo, hi) { return Math.max(lo, Math.min(hi, v)) }

    Item {
        objectName: "voice_record_sheet"
        anchors.fill: parent

        VoiceDimBackdrop {
            id: backdrop
            objectName: "voice_hold_dim_backdrop"
            anchors.fill: parent
            visible: overlay.content !== null
            source: overlay.content
            underColor: overlay.Window.window ? overlay.Window.window.color : Theme.surface
            dim: 0.32
        }
        Rectangle {
            objectName: "voice_hold_dim_layer"
            anchors.fill: parent
            visible: !backdrop.ready
            color: Qt.rgba(0, 0, 0, backdrop.dim)
        }

        // Halo 92, ring 72, disc 58, centred on the button.
        Rectangle {
            id: halo
            width: 92; height: 92; radius: 46
            x: overlay.cx - width / 2; y: overlay.cy - height / 2
            color: overlay.accent
            opacity: 0.14 + 0.16 * overlay.pulse
            scale: 0.9 + 0.1 * overlay.pulse
        }
        Rectangle {
            width: 72; height: 72; radius: 36
            x: overlay.cx - width / 2; y: overlay.cy - height / 2
            color: Qt.rgba(overlay.accent.r, overlay.accent.g, overlay.accent.b, 0.28)
        }
        Rectangle {
            objectName: "voice_record_hold_button"
            width: 58; height: 58; radius: 29
            x: overlay.cx - width / 2; y: overlay.cy - height / 2
            color: overlay.accent
            Behavior on color { ColorAnimation { duration: 140 * Motion.factor } }
            ZorvelIcon {
                anchors.centerIn: parent
                width: 28; height: 28
                name: overlay.armed ? "close_rounded" : "mic_rounded"
                color: overlay.armed ? Theme.onError : Theme.onPrimary
            }
        }

        Rectangle {
            id: bubble
            readonly property real maxWidth: overlay.besideButton
                ? overlay.clamp(overlay.width - x - 16, 160, 300)
                : Math.min(overlay.width - 32, 300)
            width: Math.min(maxWidth, bubbleColumn.implicitWidth + 28)
            height: bubbleColumn.implicitHeight + 20
            radius: 14
            color: Theme.surfaceContainerHigh
            border.color: Theme.outlineVariant
            x: overlay.besideButton
                ? overlay.clamp(Math.max(overlay.anchorTopLeft.x + overlay.anchorRect.width + 14, overlay.cx + 43),
                                16, Math.max(overlay.width - 200, 16))
                : 16 + (overlay.width - 32 - width) * (overlay.clamp(2 * overlay.cx / Math.max(overlay.width, 1) - 1, -1, 1) + 1) / 2
            y: overlay.besideButton
                ? overlay.clamp(overlay.cy - 26, overlay.topInset + 16, Math.max(overlay.height - 120, overlay.topInset + 16))
                : overlay.height - height - overlay.clamp(overlay.height - overlay.cy + 43, overlay.bottomInset + 16,
                                                          Math.max(overlay.height - 120, overlay.bottomInset + 16))

            ColumnLayout {
                id: bubbleColumn
                x: 14; y: 10
                width: bubble.width - 28
                spacing: 6
                Label {
                    objectName: "voice_live_transcript"
                    visible: overlay.notifier && overlay.notifier.transcript !== ""
                    Layout.fillWidth: true
                    Layout.maximumWidth: bubble.maxWidth - 28
                    text: overlay.notifier ? overlay.notifier.transcript : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: Theme.onSurface
                }
                RowLayout {
                    spacing: 8
                    Layout.maximumWidth: bubble.maxWidth - 28
                    BusyIndicator {
                        visible: overlay.notifier && overlay.notifier.recognizing
                        running: visible
                        Layout.preferredWidth: 18; Layout.preferredHeight: 18
                    }
                    ZorvelIcon {
                        visible: overlay.armed && !(overlay.notifier && overlay.notifier.recognizing)
                        name: "close_rounded"
                        Layout.preferredWidth: 16; Layout.preferredHeight: 16
                        color: Theme.error
                    }
                    Row {
                        visible: !overlay.armed && !(overlay.notifier && overlay.notifier.recognizing)
                        spacing: 3
                        Layout.preferredHeight: 24
                        Repeater {
                            model: 3
                            Rectangle {
                                required property int index
                                width: 3; radius: 1.5
                                height: 8 + 7 * (0.5 + 0.5 * Math.sin(1.2 * index + 2 * Math.PI * overlay.pulse)) // qmllint disable unqualified
                                anchors.verticalCenter: parent.verticalCenter
                                color: Theme.primary
                            }
                        }
                    }
                    Label {
                        objectName: "voice_hold_status"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: overlay.notifier ? overlay.notifier.statusText : ""
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: overlay.armed && !(overlay.notifier && overlay.notifier.recognizing) ? Theme.error : Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
