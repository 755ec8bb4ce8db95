import QtQuick
import Zorvelmoor.Ui

// The outline of a shirt, the icon of the theme entry: one stroke of width
// size × 2 ÷ 24 with round caps and joins, drawn on a 24 × 24 grid.
Canvas {
    id: icon
    property real size: 22
    property color color: Theme.onSurfaceVariant
    readonly property real strokeWidth: size * 2 / 24
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    antialiasing: true
    onColorChanged: requestPaint()
    onStrokeWidthChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const sx = width / 24
        const sy = height / 24
        ctx.strokeStyle = icon.color
        ctx.lineWidth = icon.strokeWidth
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.beginPath()
        ctx.moveTo(8.5 * sx, 3.5 * sy)
        ctx.quadraticCurveTo(12 * sx, 9 * sy, 15.5 * sx, 3.5 * sy)
        ctx.lineTo(21.2 * sx, 6.8 * sy)
        ctx.lineTo(19.3 * sx, 11.2 * sy)
        ctx.lineTo(17 * sx, 10.2 * sy)
        ctx.quadraticCurveTo(16.6 * sx, 14.8 * sy, 17.2 * sx, 19.3 * sy)
        ctx.quadraticCurveTo(17.2 * sx, 20.5 * sy, 16 * sx, 20.5 * sy)
        ctx.lineTo(8 * sx, 20.5 * sy)
        ctx.quadraticCurveTo(6.8 * sx, 20.5 * sy, 6.8 * sx, 19.3 * sy)
        ctx.quadraticCurveTo(7.4 * sx, 14.8 * sy, 7 * sx, 10.2 * sy)
        ctx.lineTo(4.7 * sx, 11.2 * sy)
        ctx.lineTo(2.8 * sx, 6.8 * sy)
        ctx.closePath()
        ctx.stroke()
    }
}
