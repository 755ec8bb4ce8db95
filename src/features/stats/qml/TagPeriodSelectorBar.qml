import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The period part of both tag screens: the mode chips ("全部", "按月",
// "按年") and, outside mode all, previous / label / reset / next. Stacked
// by default; `compactDesktop` puts it on one row. It only reports: the
// caller's view model writes the shared mode and offset.
GridLayout {
    id: bar
    property var vm
    property string keyPrefix: "tag-rankings"
    property string pickerKey: "tag-stats-period-picker-trigger"
    property string resetKey: "tag-stats-period-reset"
    property bool compactDesktop: false
    signal pickPeriod()

    columns: compactDesktop ? 2 : 1
    columnSpacing: 16
    rowSpacing: 4

    Flow {
        Layout.alignment: bar.compactDesktop ? Qt.AlignVCenter : Qt.AlignHCenter
        Layout.preferredWidth: bar.compactDesktop ? implicitWidth : -1
        spacing: 8
        Repeater {
            model: [{ mode: 0, label: "全部", key: "all" }, { mode: 1, label: "按月", key: "month" },
                    { mode: 2, label: "按年", key: "year" }]
            ZorvelChip {
                required property var modelData
                objectName: bar.keyPrefix + "-mode-" + modelData.key // qmllint disable unqualified
                text: modelData.label
                checked: bar.vm.mode === modelData.mode // qmllint disable unqualified
                onClicked: {
                    checked = Qt.binding(() => bar.vm.mode === modelData.mode)
                    bar.vm.chooseMode(modelData.mode)
                }
            }
        }
    }

    RowLayout {
        visible: bar.vm.mode !== TagPeriodModes.all
        Layout.fillWidth: true
        spacing: 4
        ZorvelIconButton {
            objectName: bar.keyPrefix + "-prev-period"
            iconName: "chevron_left_rounded"
            tip: "上一周期"
            onClicked: bar.vm.previousPeriod()
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: 40
            Row {
                anchors.centerIn: parent
                spacing: 6
                AbstractButton {
                    id: label
                    objectName: bar.pickerKey
                    hoverEnabled: true
                    implicitWidth: Math.max(72, labelText.implicitWidth + 16)
                    implicitHeight: 36
                    onClicked: bar.pickPeriod()
                    contentItem: Label { // qmllint disable deferred-property-id
                        id: labelText
                        objectName: bar.keyPrefix + "-period-label"
                        textFormat: Text.PlainText
                        text: bar.vm.periodLabel
                        font.pixelSize: 17
                        font.weight: Font.Bold
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.onSurface
                    }
                    background: Rectangle {
                        radius: 8
                        color: Theme.onSurface
                        opacity: label.hovered ? 0.06 : 0
                    }
                }
                ZorvelPeriodResetPill {
                    objectName: bar.resetKey
                    anchors.verticalCenter: parent.verticalCenter
                    visible: bar.vm.resetText !== ""
                    label: bar.vm.resetText
                    onClicked: bar.vm.resetPeriod()
                }
            }
        }
        ZorvelIconButton {
            objectName: bar.keyPrefix + "-next-period"
            iconName: "chevron_right_rounded"
            tip: "下一周期"
            onClicked: bar.vm.nextPeriod()
        }
    }
    Item { visible: bar.compactDesktop && bar.vm.mode === TagPeriodModes.all; Layout.fillWidth: true }
}
