import QtQuick
import QtQuick.Controls
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The record editor's template chips: one per template of the book and
// record type being entered (a lightning for instant templates), then
// "模板", which opens the templates page. A tap posts an instant template at
// once or fills the editor; a long press always fills. Takes no space while
// there is no template.
Item {
    id: bar
    property int bookId: -1
    property int recordType: 0
    property var recordTime
    property bool editorIdle: true
    readonly property bool shown: vm.actionEnabled && vm.chips.length > 0
    signal prefillRequested(int templateId)
    signal applied(string recordId)
    signal message(string text)
    signal manageRequested()

    implicitHeight: shown ? 44 : 0
    visible: shown

    TemplateQuickBarNotifier { // qmllint disable property
        id: vm
        bookId: bar.bookId // qmllint disable type
        recordType: bar.recordType
        recordTime: bar.recordTime
        editorIdle: bar.editorIdle
        onPrefillRequested: id => bar.prefillRequested(id)
        onApplied: id => bar.applied(id)
        onMessage: text => bar.message(text)
    }

    Flickable {
        objectName: "template_quick_bar"
        anchors.fill: parent
        contentWidth: chipRow.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: chipRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Repeater {
                model: vm.chips
                ZorvelChip {
                    id: chip
                    required property var modelData
                    objectName: "quick_template_" + modelData.id
                    text: modelData.label
                    checkable: false
                    iconName: modelData.autoSave ? "bolt_rounded" : "bookmark_border_rounded"
                    enabled: bar.editorIdle && !vm.busy // qmllint disable unqualified
                    font.pixelSize: 13
                    onClicked: vm.tap(modelData.id, false) // qmllint disable unqualified
                    onPressAndHold: vm.tap(modelData.id, true) // qmllint disable unqualified
                }
            }
            ZorvelChip {
                objectName: "quick_template_manage"
                text: "模板"
                checkable: false
                iconName: "settings_rounded"
                enabled: bar.editorIdle && !vm.busy
                font.pixelSize: 13
                onClicked: bar.manageRequested()
            }
        }
    }
}
