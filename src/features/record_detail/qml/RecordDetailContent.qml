import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The scrolling content of the record detail: header card, fields card,
// links card, related-record buttons, the error line and the actions. It
// only reports presses; the page decides where they lead.
Flickable {
    id: root
    property var view: ({})
    property bool busy: false
    property string error: ""
    property real maxContentWidth: 680
    property string recordId: ""

    signal viewRecord(string recordId)
    signal viewRoute(string path)
    signal feeParent(string recordId)
    signal settle()
    signal refund()
    signal reimburse()
    signal edit()
    signal copy()
    signal remove()
    signal tag(string tagId)

    readonly property var header: view && view.header ? view.header : ({})
    readonly property string shownError: error !== "" ? error : (view && view.sideDataError ? view.sideDataError : "")

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 40
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    ColumnLayout {
        id: column
        width: Math.min(root.width - 32, root.maxContentWidth)
        x: (root.width - width) / 2
        y: 16
        spacing: 12

        // ---- header ----
        ZorvelCard {
            objectName: "detail-header-card"
            Layout.fillWidth: true
            padding: 18
            RowLayout {
                width: parent.width
                spacing: 14
                RecordTypeIconAvatar {
                    size: 46
                    recordType: root.header.type || 0
                    recordSubType: root.header.subType !== undefined ? root.header.subType : 0
                    categoryName: root.header.categoryLabel || ""
                    categoryIconKey: root.header.categoryIcon || ""
                    parentIconKey: root.header.parentIcon || ""
                    colorHex: root.header.color || ""
                    refund: root.header.refundLook === true
                    darkTheme: Theme.dark
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        textFormat: Text.PlainText
                        text: root.header.typeName || ""
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 13
                    }
                    Label {
                        objectName: "detail-amount"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: root.header.amountText || ""
                        color: Theme.onSurface
                        font.pixelSize: 30
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 14
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }
        }

        // ---- fields ----
        ZorvelCard {
            objectName: "detail-fields-card"
            Layout.fillWidth: true
            padding: 6
            ColumnLayout {
                width: parent.width
                spacing: 0
                Repeater {
                    model: root.view && root.view.rows ? root.view.rows : []
                    delegate: DetailFieldRow {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        row: modelData
                        header: root.header // qmllint disable unqualified
                        recordId: root.recordId // qmllint disable unqualified
                        divider: index > 0
                        onTagPressed: id => root.tag(id)
                    }
                }
            }
        }

        // ---- links ----
        ZorvelCard {
            objectName: "detail-links-card"
            visible: root.view && root.view.linksShown === true
            Layout.fillWidth: true
            padding: 6
            ColumnLayout {
                width: parent.width
                spacing: 0
                Repeater {
                    model: root.view && root.view.linkRows ? root.view.linkRows : []
                    delegate: DetailFieldRow {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        row: modelData
                        divider: index > 0
                    }
                }
            }
        }

        // ---- related records ----
        Repeater {
            model: root.view && root.view.viewButtons ? root.view.viewButtons : []
            delegate: ZorvelSoftButton {
                required property var modelData
                Layout.fillWidth: true
                objectName: modelData.key
                text: modelData.text
                onClicked: modelData.recordId !== "" ? root.viewRecord(modelData.recordId) : root.viewRoute(modelData.route)
            }
        }

        Label {
            objectName: "detail-error-text"
            visible: root.shownError !== ""
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: root.shownError
            color: Theme.error
            wrapMode: Text.Wrap
            font.pixelSize: 13
        }

        // ---- actions ----
        ZorvelSoftButton {
            objectName: "view-fee-parent"
            visible: root.view && root.view.feeParentId !== "" && root.view.feeParentId !== undefined
            Layout.fillWidth: true
            text: "查看所属转账"
            onClicked: root.feeParent(root.view.feeParentId)
        }
        ZorvelFilledButton {
            objectName: "settle-advance"
            visible: root.view && root.view.canSettle === true
            enabled: !root.busy
            Layout.fillWidth: true
            text: "结算转为正式账单"
            onClicked: root.settle()
        }
        ZorvelSoftButton {
            objectName: "add-refund"
            visible: root.view && root.view.canRefund === true
            enabled: !root.busy
            Layout.fillWidth: true
            text: "退款"
            onClicked: root.refund()
        }
        ZorvelSoftButton {
            objectName: "add-reimbursement"
            visible: root.view && root.view.canReimburse === true
            enabled: !root.busy
            Layout.fillWidth: true
            text: "登记报销款"
            onClicked: root.reimburse()
        }
        RowLayout {
            visible: root.view && (root.view.canEdit === true || root.view.canCopy === true)
            Layout.fillWidth: true
            spacing: 10
            ZorvelSoftButton {
                objectName: "edit"
                visible: root.view && root.view.canEdit === true
                enabled: !root.busy
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "编辑"
                onClicked: root.edit()
            }
            ZorvelSoftButton {
                objectName: "duplicate-record"
                visible: root.view && root.view.canCopy === true
                enabled: !root.busy
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "复制"
                onClicked: root.copy()
            }
        }
        ZorvelTextButton {
            objectName: "delete"
            visible: root.view && root.view.canDelete === true && !(root.view.feeParentId !== "" && root.view.feeParentId !== undefined)
            enabled: !root.busy
            Layout.alignment: Qt.AlignHCenter
            text: root.busy ? "删除中…" : "删除"
            palette.buttonText: Theme.error
            onClicked: root.remove()
        }
    }
}
