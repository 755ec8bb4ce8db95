import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// Steps a statement list's year: an optional "回今年"/"今年" pill, then a
// capsule with the previous-year chevron, the year label (opens the year
// picker) and the next-year chevron. changed(year) carries the new year;
// the owner sets `year`.
Row {
    id: sw
    property int year
    property int minimumYear: 2000
    property int maximumYear: 2100
    property bool compact: false
    // Today's year; tests may pin it.
    property int todayYear: new Date().getFullYear()
    signal changed(int year)

    spacing: compact ? 4 : 6

    ZorvelPeriodResetPill {
        objectName: "statement-year-reset"
        visible: sw.year !== sw.todayYear
        anchors.verticalCenter: parent.verticalCenter
        compact: sw.compact
        label: sw.compact ? "今年" : "回今年"
        onClicked: sw.changed(sw.todayYear)
    }
    Rectangle {
        height: 34
        width: capsule.implicitWidth
        radius: 10
        color: Theme.alpha(Theme.surfaceContainerHighest, 0.6)
        Row {
            id: capsule
            anchors.verticalCenter: parent.verticalCenter
            ZorvelIconButton {
                objectName: "statement-year-prev"
                anchors.verticalCenter: parent.verticalCenter
                width: sw.compact ? 24 : 28
                height: 34
                glyphSize: 20
                iconName: "chevron_left"
                iconColor: Theme.onSurface
                tip: "上一年"
                enabled: sw.year > sw.minimumYear
                opacity: enabled ? 1 : 0.35
                background: null
                onClicked: sw.changed(sw.year - 1)
            }
            AbstractButton {
                objectName: "statement-year-label"
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: yearText.implicitWidth + 8
                implicitHeight: 34
                contentItem: Label { // qmllint disable deferred-property-id
                    id: yearText
                    textFormat: Text.PlainText
                    text: sw.year + "年"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: yearPicker.choose(sw.year, sw.todayYear)
            }
            ZorvelIconButton {
                objectName: "statement-year-next"
                anchors.verticalCenter: parent.verticalCenter
                width: sw.compact ? 24 : 28
                height: 34
                glyphSize: 20
                iconName: "chevron_right"
                iconColor: Theme.onSurface
                tip: "下一年"
                enabled: sw.year < sw.maximumYear
                opacity: enabled ? 1 : 0.35
                background: null
                onClicked: sw.changed(sw.year + 1)
            }
        }
    }
    property alias yearPicker: yearPicker
    ZorvelYearPicker {
        id: yearPicker
        width: 0
        height: 0
        onPicked: y => sw.changed(y)
    }
}
