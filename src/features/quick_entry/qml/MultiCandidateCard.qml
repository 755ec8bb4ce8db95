import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// One recognised bill of the smart quick entry's candidate list: the tick,
// the type chip, the remark, the amount in the currency the booking takes,
// the edit button ("修改金额与备注") and, in prefill mode, "填入"; under
// them the category and the account ("跟随默认" for none), side by side
// from 440 px. The card keeps no state: every change goes to the model,
// which sends the changed copy back through its row.
ZorvelCard {
    id: card
    // The list model and this card's row in it.
    property SmartCandidateListModel candidateModel
    property int row: -1
    // The row's values (the model's roles).
    property int candidateIndex: -1
    property bool selected: false
    property bool isIncome: false
    property string typeText
    property string remark
    property string amountText
    property var shownCategoryId: -1
    property var shownAssetId: -1
    property string cardKey
    property string checkKey
    property string editKey
    property string fillKey
    property ocrCandidateValue candidate
    // Whether "填入" may show: the content's prefill mode with a receiver.
    property bool showFill: candidateModel ? candidateModel.prefillMode : false
    // The panel that edits a candidate (CandidateEditSheetOrDialog); the
    // card asks it and puts the result back while its list is the same.
    property var editPresenter: null

    objectName: cardKey
    padding: 14
    spacing: 10

    function editCandidate() {
        if (!card.editPresenter || !card.candidateModel)
            return
        const model = card.candidateModel
        const opened = model.generation
        card.editPresenter.showCandidateEditSheetOrDialog(card.candidate).then(edited => {
            if (edited !== undefined && edited !== null && model)
                model.editMultiCandidate(edited, opened)
        })
    }

    RowLayout {
        width: parent.width
        spacing: 8

        ZorvelCheckBox {
            objectName: card.checkKey
            padding: 2
            checked: card.selected
            onToggled: {
                const v = checked
                checked = Qt.binding(() => card.selected)
                if (card.candidateModel)
                    card.candidateModel.setSelected(card.row, v)
            }
        }
        ZorvelChip {
            objectName: "smart_quick_candidate_type_" + card.candidateIndex
            checkable: false
            text: card.typeText
            onClicked: if (card.candidateModel) card.candidateModel.switchType(card.row)
        }
        Label {
            Layout.fillWidth: true
            text: card.remark
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 15
            color: Theme.onSurface
        }
        Label {
            text: card.amountText
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        ZorvelIconButton {
            objectName: card.editKey
            iconName: "edit_outlined"
            size: 34
            glyphSize: 19
            tip: "修改金额与备注"
            onClicked: card.editCandidate()
        }
        ZorvelTextButton {
            objectName: card.fillKey
            visible: card.showFill
            compact: true
            text: "填入"
            onClicked: if (card.candidateModel) card.candidateModel.fill(card.row)
        }
    }

    GridLayout {
        width: parent.width
        columns: width >= 440 ? 2 : 1
        columnSpacing: 10
        rowSpacing: 10

        ZorvelSelectField {
            objectName: "smart_quick_candidate_category_" + card.candidateIndex
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 1
            dense: true
            searchable: true
            label: "分类"
            sheetTitle: "选择分类"
            placeholder: "暂无可选分类"
            value: card.shownCategoryId >= 0 ? card.shownCategoryId : null
            options: card.candidateModel
                     ? (card.isIncome ? card.candidateModel.incomeCategoryOptions : card.candidateModel.expenseCategoryOptions)
                     : []
            onChanged: v => {
                if (card.candidateModel && v !== null && v !== undefined)
                    card.candidateModel.chooseCategory(card.row, v)
            }
        }
        ZorvelAccountSelectField {
            objectName: "smart_quick_candidate_account_" + card.candidateIndex
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 1
            dense: true
            label: "资金账户"
            allowNone: true
            noneLabel: "跟随默认"
            defaultAccountId: -1
            assets: card.candidateModel ? card.candidateModel.accountEntries : []
            assetId: card.shownAssetId >= 0 ? card.shownAssetId : null
            onChanged: id => {
                if (card.candidateModel)
                    card.candidateModel.chooseAccount(card.row, id === null || id === undefined ? -1 : id)
            }
        }
    }
}
