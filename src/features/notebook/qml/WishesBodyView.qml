pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The wishes tab of the hub: the banner with both groups' counts and
// totals, the two segments and the chosen group's cards. The hub calls
// openEditor(wishId) ("" for a new wish).
Item {
    id: body
    objectName: "wishes_body_view"
    property string pendingDelete: ""

    function open(location) {
        if (Adaptive.isDesktop) Router.openDialog(location)
        else Router.push(location)
    }
    function openEditor(wishId) {
        open(wishId ? "/wishes/" + encodeURIComponent(wishId) + "/edit" : "/wishes/new")
    }
    function askDelete(wishId) {
        body.pendingDelete = wishId
        confirm.ask("确认删除此心愿？", vm.deletePrompt(wishId), "删除")
    }

    WishesBodyNotifier { // qmllint disable property
        id: vm
        onMessage: text => ShellMessages.showShort(text)
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 10
        readonly property real contentWidth: Math.min(body.width - 24, Adaptive.isDesktop ? 800 : 720)

        ZorvelCard {
            objectName: "wish_summary_banner"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            Layout.preferredWidth: column.contentWidth
            RowLayout {
                width: parent.width
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 4
                    Label {
                        objectName: "wish_summary_unrealized_count"
                        textFormat: Text.PlainText
                        text: vm.unrealizedCountText
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    Label {
                        objectName: "wish_summary_unrealized_total"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: vm.unrealizedTotalText
                        color: Theme.primary
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        elide: Text.ElideRight
                    }
                }
                Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.outlineVariant }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 4
                    Label {
                        objectName: "wish_summary_realized_count"
                        textFormat: Text.PlainText
                        text: vm.realizedCountText
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    Label {
                        objectName: "wish_summary_realized_total"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: vm.realizedTotalText
                        color: Theme.onSurface
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        elide: Text.ElideRight
                    }
                }
            }
        }

        ZorvelSegmentedButton {
            objectName: "wish_status_tabs"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: false
            Layout.preferredWidth: column.contentWidth
            keyPrefix: "wish_tab_"
            value: vm.showRealized
            segments: [
                { value: false, label: "待实现", key: "wish_tab_unrealized" },
                { value: true, label: "已实现", key: "wish_tab_realized" }
            ]
            onActivated: v => vm.showRealized = v
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
            ZorvelErrorView {
                anchors.centerIn: parent
                visible: !vm.loading && vm.error !== ""
                error: vm.error
            }
            ZorvelEmptyState {
                objectName: vm.showRealized ? "wish_realized_empty" : "wish_unrealized_empty"
                visible: !vm.loading && vm.error === "" && list.count === 0
                anchors.top: parent.top
                anchors.topMargin: 16
                anchors.horizontalCenter: parent.horizontalCenter
                width: column.contentWidth
                iconName: vm.showRealized ? "task_alt" : "auto_awesome"
                title: vm.showRealized ? "暂无已实现的心愿" : "还没有待实现的心愿"
                description: vm.showRealized ? "达成心愿并标记完成后，会在这里为你珍藏记录"
                                             : "记录想要达成的目标心愿，让每一分储蓄更有动力"
            }
            ListView {
                id: list
                objectName: "wishes_list"
                anchors.fill: parent
                visible: !vm.loading && vm.error === ""
                clip: true
                spacing: 10
                model: vm.showRealized ? vm.realizedWishes : vm.openWishes
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                bottomMargin: Adaptive.isDesktop ? 16 : 88
                delegate: Item {
                    id: row
                    required property string wishId
                    required property string content
                    required property string iconName
                    required property bool realized
                    required property string amountText
                    required property string dateText
                    required property string targetText
                    required property string deadlineText
                    required property int deadlineStatus
                    width: list.width
                    height: wishCard.implicitHeight
                    WishCard {
                        id: wishCard
                        x: (row.width - width) / 2
                        width: column.contentWidth
                        wishId: row.wishId
                        content: row.content
                        iconName: row.iconName
                        realized: row.realized
                        amountText: row.amountText
                        dateText: row.dateText
                        targetText: row.targetText
                        deadlineText: row.deadlineText
                        deadlineStatus: row.deadlineStatus
                        onEditRequested: body.openEditor(row.wishId)
                        onToggleRequested: row.realized ? vm.reopen(row.wishId) : vm.realize(row.wishId)
                        onDeleteRequested: body.askDelete(row.wishId)
                    }
                }
            }
        }
    }

    ZorvelConfirm {
        id: confirm
        onAnswered: confirmed => {
            const target = body.pendingDelete
            body.pendingDelete = ""
            if (confirmed && target !== "") vm.deleteWish(target)
        }
    }
}
