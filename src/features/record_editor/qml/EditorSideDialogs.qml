import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The editor's three small forms as sheets or dialogs: the discount
// ("设置优惠金额"), the converted amount ("折合入账（…）" / "转入金额（…）") and
// the place ("设置消费地点"). Each writes its result into the editor model
// and reports `closed()` so the editor can give the amount its focus back.
Item {
    id: root
    required property var model
    signal closed()

    function openDiscount() { discount.open({ initialText: model.amounts.discountText }) }
    function openConversion() {
        conversion.open({ initialText: model.amounts.targetAmountText !== "" ? model.amounts.targetAmountText : model.amounts.convertedPreview,
                          edited: model.amounts.targetAmountManual })
    }
    function openLocation() { location.open({ initial: model.location }) }

    component FormBody: FocusScope {
        id: form
        property var host
        property string title
        property string errorText: ""
        property bool clearShown: false
        default property alias fields: fieldColumn.data
        signal submit()
        signal clearRequested()
        implicitHeight: column.implicitHeight + 40
        ColumnLayout {
            id: column
            x: 20; y: 20
            width: form.width - 40
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: form.title; font.pixelSize: 17; font.weight: Font.DemiBold
                        color: Theme.onSurface; elide: Text.ElideRight }
                ZorvelCloseButton { onClicked: form.host.close(undefined) }
            }
            ColumnLayout { id: fieldColumn; Layout.fillWidth: true; spacing: 10 }
            Label {
                objectName: "side-dialog-error"
                visible: form.errorText !== ""
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: form.errorText
                color: Theme.error
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                ZorvelTextButton { objectName: form.objectName + "-clear"; visible: form.clearShown; text: "清空"
                                   onClicked: form.clearRequested() }
                Item { Layout.fillWidth: true }
                ZorvelTextButton { text: "取消"; onClicked: form.host.close(undefined) }
                ZorvelFilledButton { objectName: form.objectName + "-confirm"; text: "确定"; onClicked: form.submit() }
            }
        }
    }

    AdaptiveSheetOrDialog {
        id: discount
        maxDialogWidth: 420
        onFinished: r => { if (r !== undefined) root.model.applyDiscount(r); root.closed() }
        content: Component {
            FormBody {
                id: body
                objectName: "discount-form"
                property string initialText: ""
                title: "设置优惠金额"
                clearShown: initialText.trim() !== "" || field.text.trim() !== ""
                onClearRequested: host.close("")
                onSubmit: {
                    const t = field.text.trim()
                    if (t === "") { host.close(""); return }
                    const err = root.model.checkDiscount(t)
                    if (err !== "") { errorText = err; return }
                    host.close(t)
                }
                Label { textFormat: Text.PlainText; text: "记录立减、红包或满减优惠（单位：" + root.model.sourceCurrency + "）" // qmllint disable unqualified
                        color: Theme.onSurfaceVariant; font.pixelSize: 13; Layout.fillWidth: true; wrapMode: Text.Wrap }
                ZorvelTextField {
                    id: field
                    objectName: "discount"
                    Layout.fillWidth: true
                    placeholderText: "0.00"
                    text: body.initialText
                    focus: true
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    validator: PlainAmountValidator {}
                    onTextEdited: body.errorText = ""
                    onAccepted: body.submit()
                }
            }
        }
    }

    AdaptiveSheetOrDialog {
        id: conversion
        maxDialogWidth: 420
        onFinished: r => { if (r !== undefined) root.model.applyConversionResult(r.edited, r.text); root.closed() }
        content: Component {
            FormBody {
                id: body
                objectName: "conversion-form"
                property string initialText: ""
                property bool edited: false
                title: (root.model.entry.type === RecordTypes.transfer ? "转入金额（" : "折合入账（") + root.model.targetCurrency + "）" // qmllint disable unqualified
                onSubmit: {
                    const t = field.text.trim()
                    host.close(t === "" ? { edited: false, text: "" } : { edited: body.edited, text: t })
                }
                Label { textFormat: Text.PlainText; text: "原币金额：" + root.model.sourceCurrency + " " + root.model.amounts.sourceSymbol + " " // qmllint disable unqualified
                              + (root.model.amounts.amountText.trim() !== "" ? root.model.amounts.amountText.trim() : "0.00")
                        color: Theme.onSurfaceVariant; font.pixelSize: 13 }
                ZorvelTextField {
                    id: field
                    objectName: "converted"
                    Layout.fillWidth: true
                    placeholderText: "0.00"
                    text: body.initialText
                    focus: true
                    validator: PlainAmountValidator {}
                    onTextEdited: { body.edited = true; body.errorText = "" }
                    onAccepted: body.submit()
                }
                ZorvelTextButton {
                    objectName: "auto-convert-btn"
                    Layout.alignment: Qt.AlignRight
                    text: "按汇率算"
                    onClicked: { field.text = root.model.amounts.rateMissing ? "" : root.model.amounts.convertedPreview // qmllint disable unqualified
                                 body.edited = false; body.errorText = "" }
                }
            }
        }
    }

    AdaptiveSheetOrDialog {
        id: location
        maxDialogWidth: 440
        onFinished: r => {
            if (r !== undefined && r.cleared)
                root.model.clearPlace()
            else if (r !== undefined)
                root.model.setPlaceNames(r.name, r.simpleName)
            root.closed()
        }
        content: Component {
            FormBody {
                id: body
                objectName: "loc-form"
                property var initial: null
                title: "设置消费地点"
                clearShown: true
                onClearRequested: host.close({ cleared: true })
                onSubmit: {
                    const simple = simpleField.text.trim()
                    const detail = detailField.text.trim()
                    if (simple.length > 100 || detail.length > 200) { errorText = "地点名称过长"; return }
                    host.close({ simpleName: simple, name: detail })
                }
                ZorvelTextField { id: simpleField; objectName: "loc-simple-name"; Layout.fillWidth: true; focus: true
                                  placeholderText: "地点简称（如：人民广场）"
                                  text: body.initial && body.initial.simpleName ? body.initial.simpleName : "" }
                ZorvelTextField { id: detailField; objectName: "loc-detail-name"; Layout.fillWidth: true
                                  placeholderText: "详细地址（选填）"
                                  text: body.initial && body.initial.name ? body.initial.name : "" }
            }
        }
    }
}
