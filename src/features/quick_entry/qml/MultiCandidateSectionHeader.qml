import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The top of the candidate list (key "smart_quick_multi_section"): the count
// line "多笔账单核对（已选 n / m 笔）" with the batch button beside it, then
// the default account for the candidates without one of their own. The
// cards follow below it, one per row of the model.
ColumnLayout {
    id: header
    property SmartCandidateListModel candidateModel
    // Pressing the batch button: the panel books the ticked candidates.
    signal batchRequested()
    readonly property var shownDefault: candidateModel ? candidateModel.batchDefaultAssetId : -1 // qmllint disable type

    objectName: "smart_quick_multi_section"
    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Label {
            Layout.fillWidth: true
            text: header.candidateModel ? header.candidateModel.headerText : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        ZorvelFilledButton {
            objectName: "smart_quick_confirm_batch_button"
            text: header.candidateModel ? header.candidateModel.batchButtonText : ""
            enabled: header.candidateModel !== null && header.candidateModel.batchEnabled
            onClicked: header.batchRequested()
        }
    }
    ZorvelAccountSelectField {
        objectName: "smart_quick_batch_default_account"
        Layout.fillWidth: true
        label: "默认资金账户"
        noteText: "单笔未指定账户时生效"
        allowNone: true
        noneLabel: "不指定默认账户"
        assets: header.candidateModel ? header.candidateModel.accountEntries : []
        defaultAccountId: header.candidateModel ? header.candidateModel.markedDefaultAssetId : -1 // qmllint disable type
        assetId: header.shownDefault >= 0 ? header.shownDefault : null
        onChanged: id => {
            if (header.candidateModel)
                header.candidateModel.setBatchDefaultAssetId(id === null || id === undefined ? -1 : id)
        }
    }
}
