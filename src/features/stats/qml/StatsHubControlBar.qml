import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The hub's control bar: the granularity switch ("月" / "年") at the left and
// the dimension switch ("支出" / "收入") at the right, two compact capsules.
// A tap reports its option even when it is already selected.
Item {
    id: bar
    property var vm
    objectName: "stats-sticky-control-bar"
    implicitHeight: 36

    component Capsule: Rectangle {
        id: capsule
        property var options: []   // [{key, label, selected, value}]
        property color fill: Theme.primary
        property color labelColor: Theme.onPrimary
        signal tapped(var value)
        radius: height / 2
        color: Theme.alpha(Theme.surfaceContainerHighest, 0.7)
        implicitHeight: 36
        implicitWidth: 132
        Row {
            anchors.fill: parent
            anchors.margins: 2
            Repeater {
                model: capsule.options
                AbstractButton {
                    id: entryButton
                    required property var modelData
                    objectName: modelData.key
                    width: (capsule.width - 4) / 2 // qmllint disable unqualified
                    height: capsule.height - 4 // qmllint disable unqualified
                    hoverEnabled: true
                    onClicked: capsule.tapped(modelData.value) // qmllint disable unqualified
                    background: Rectangle {
                        radius: height / 2
                        color: entryButton.modelData.selected ? capsule.fill : "transparent"
                    }
                    contentItem: Label {
                        textFormat: Text.PlainText
                        text: entryButton.modelData.label
                        font.pixelSize: 12
                        font.weight: entryButton.modelData.selected ? Font.Bold : Font.Medium
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        color: entryButton.modelData.selected ? capsule.labelColor : Theme.onSurfaceVariant
                    }
                }
            }
        }
    }

    Capsule {
        anchors.left: parent.left
        options: [{ key: "stats-granularity-month", label: "月", selected: bar.vm.granularity !== StatRangeKinds.year, value: StatRangeKinds.month },
                  { key: "stats-granularity-year", label: "年", selected: bar.vm.granularity === StatRangeKinds.year, value: StatRangeKinds.year }]
        onTapped: (v) => bar.vm.switchGranularity(v)
    }
    Capsule {
        anchors.right: parent.right
        fill: bar.vm.dimension === StatDimensions.expense ? Theme.error : Theme.primary
        labelColor: bar.vm.dimension === StatDimensions.expense ? Theme.onError : Theme.onPrimary
        options: [{ key: "stats-dim-expense", label: "支出", selected: bar.vm.dimension === StatDimensions.expense, value: StatDimensions.expense },
                  { key: "stats-dim-income", label: "收入", selected: bar.vm.dimension === StatDimensions.income, value: StatDimensions.income }]
        onTapped: (v) => bar.vm.dimension = v
    }
}
