import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// A new wish ("/wishes/new") or one to edit ("/wishes/:id/edit"): content,
// target amount, icon and an optional target date, saved with "保存心愿"; an
// edited wish can also be deleted (after a question). The page cannot be
// left while a write runs.
FocusScope {
    id: page
    objectName: "wish_editor_page"
    property var route
    readonly property bool isModal: !!(route && route.centeredModal)
    readonly property string wishId: route && route.args && route.args.id !== undefined ? String(route.args.id) : ""

    WishEditorNotifier { // qmllint disable property
        id: vm
        wishId: page.wishId
        onClosed: page.closePage()
    }

    // The route refuses to close the page while a write runs.
    readonly property bool canPop: !vm.saving
    function closePage() {
        if (route && route.isRouteLayer === true) { route.maybeClose(undefined); return }
        Router.pop(undefined)
    }
    function leave() { if (!vm.saving) page.closePage() }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal && !vm.saving
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            ZorvelAppBar {
                Layout.fillWidth: true
                title: vm.editing ? "编辑心愿" : "新建心愿"
                isModal: page.isModal
                showBack: !page.isModal && !vm.saving
                onBackRequested: page.leave()
                onCloseRequested: page.leave()
                actions: [
                    ZorvelIconButton {
                        objectName: "editor_delete_wish"
                        visible: vm.editing
                        enabled: !vm.saving && !vm.loading
                        iconName: "delete_outlined"
                        tip: "删除心愿"
                        onClicked: confirm.ask("确认删除此心愿？", "删除后不可恢复。", "删除")
                    }
                ]
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                Flickable {
                    id: flick
                    anchors.fill: parent
                    visible: !vm.loading
                    contentHeight: form.implicitHeight + 32
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    ColumnLayout {
                        id: form
                        x: (flick.width - width) / 2
                        y: 12
                        width: Math.min(flick.width - 24, 640)
                        spacing: 12

                        Rectangle {
                            visible: vm.error !== ""
                            Layout.fillWidth: true
                            implicitHeight: errorText.implicitHeight + 20
                            radius: 12
                            color: Theme.errorContainer
                            Label {
                                id: errorText
                                objectName: "wish_editor_error"
                                anchors.fill: parent
                                anchors.margins: 10
                                textFormat: Text.PlainText
                                text: vm.error
                                wrapMode: Text.Wrap
                                color: Theme.onErrorContainer
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "心愿信息"
                            Label { text: "心愿内容"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                objectName: "wish_content_input"
                                Layout.fillWidth: true
                                enabled: !vm.saving
                                text: vm.content
                                maximumLength: vm.contentLimit
                                placeholderText: "例如：降噪耳机、海岛旅行"
                                onTextEdited: vm.content = text
                            }
                            Label {
                                Layout.alignment: Qt.AlignRight
                                textFormat: Text.PlainText
                                text: vm.content.length + " / " + vm.contentLimit
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                            Label { text: "目标金额（元）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                            ZorvelTextField {
                                id: amountField
                                objectName: "wish_amount_input"
                                Layout.fillWidth: true
                                enabled: !vm.saving
                                text: vm.amountText
                                leftPadding: 14 + prefix.implicitWidth
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                validator: PlainAmountValidator {}
                                placeholderText: "0.00"
                                onTextEdited: vm.amountText = text
                                Label {
                                    id: prefix
                                    x: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "¥ "
                                    font.pixelSize: 15
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }

                        ZorvelFormCard {
                            Layout.fillWidth: true
                            title: "图标与目标日期"
                            AbstractButton {
                                id: iconTile
                                objectName: "wish_icon_picker_trigger"
                                Layout.fillWidth: true
                                implicitHeight: 56
                                enabled: !vm.saving
                                hoverEnabled: true
                                onClicked: iconPicker.open({ choices: vm.iconChoices, current: vm.iconKey })
                                background: Rectangle {
                                    radius: 12
                                    color: iconTile.hovered ? Theme.mix(Theme.nestedSurfaceColor, Theme.primaryContainer, 0.3)
                                                            : Theme.nestedSurfaceColor
                                }
                                // The row fills the whole tile: the icon at the left, the
                                // two lines beside it, the chevron at the right edge.
                                contentItem: null
                                RowLayout {
                                    anchors.fill: parent
                                    spacing: 12
                                    Rectangle {
                                        Layout.leftMargin: 12
                                        implicitWidth: 36
                                        implicitHeight: 36
                                        radius: 18
                                        color: Theme.softButtonFill
                                        ZorvelIcon {
                                            anchors.centerIn: parent
                                            name: vm.iconName
                                            implicitWidth: 20
                                            implicitHeight: 20
                                            color: Theme.primary
                                        }
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Label {
                                            Layout.fillWidth: true
                                            horizontalAlignment: Text.AlignLeft
                                            text: "心愿图标"
                                            font.pixelSize: 14
                                            color: Theme.onSurface
                                        }
                                        Label {
                                            objectName: "wish_icon_label"
                                            textFormat: Text.PlainText
                                            Layout.fillWidth: true
                                            horizontalAlignment: Text.AlignLeft
                                            text: vm.iconLabel
                                            font.pixelSize: 12
                                            color: Theme.onSurfaceVariant
                                        }
                                    }
                                    ZorvelIcon {
                                        Layout.rightMargin: 12
                                        name: "chevron_right"
                                        implicitWidth: 20
                                        implicitHeight: 20
                                        color: Theme.onSurfaceVariant
                                    }
                                }
                            }
                            ZorvelDateFormField {
                                objectName: "wish_pick_target_date"
                                Layout.fillWidth: true
                                label: "目标日期（可选）"
                                placeholder: "未设置"
                                valueObjectName: "wish_target_date_text"
                                clearObjectName: "wish_clear_target_date"
                                clearTooltip: "清除目标日期"
                                clearable: true
                                enabled: !vm.saving
                                value: vm.targetDateText
                                onTapped: datePicker.openDate(new Date(vm.targetPickerInitial()), new Date(2000, 0, 1),
                                                              new Date(2100, 11, 31))
                                onCleared: vm.clearTargetDate()
                            }
                        }
                    }
                }
            }
            Rectangle {
                visible: !vm.loading
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.outlineVariant
                opacity: 0.6
            }
            ZorvelFilledButton {
                objectName: "save_wish_button"
                visible: !vm.loading
                Layout.fillWidth: true
                Layout.margins: 12
                text: vm.saving ? "保存中…" : "保存心愿"
                enabled: !vm.saving
                onClicked: vm.save()
            }
        }
    }

    AdaptiveSheetOrDialog {
        id: iconPicker
        maxDialogWidth: 440
        dialogObjectName: "wish_icon_picker"
        content: Component { WishIconPickerBody {} }
        onFinished: result => { if (typeof result === "string" && result !== "") vm.pickIcon(result) }
    }

    RecordDateTimeDialog {
        id: datePicker
        onFinished: r => {
            if (!r) return
            const d = r.dateTime
            vm.pickTargetDay(d.getFullYear(), d.getMonth() + 1, d.getDate())
        }
    }

    ZorvelConfirm {
        id: confirm
        onAnswered: confirmed => { if (confirmed) vm.deleteCurrent() }
    }
}
