import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The content of the conflict dialog: the explanation, the comparison card
// (or the cloud's status line), the archive kept for the conflict, the
// question and the three choices. It changes nothing itself.
ZorvelModalScaffold {
    id: body
    title: "检测到多端同步冲突"
    property var input

    CloudSyncConflictNotifier { // qmllint disable property
        id: vm
        input: body.input
    }

    Column {
        width: parent ? parent.width : 0
        spacing: 12

        Label {
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: Theme.onSurface
            text: "本机与云端存在无法自动合并的同行或平账冲突，已停止静默覆盖并保留完整快照供您对比选择。"
        }
        Label {
            objectName: "conflict_status_line"
            visible: !vm.content.hasComparison
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.onSurface
            textFormat: Text.PlainText
            text: vm.content.statusLine
        }
        Rectangle {
            objectName: "conflict_comparison_summary_card"
            visible: vm.content.hasComparison
            width: parent.width
            radius: 12
            color: Theme.nestedSurfaceColor
            implicitHeight: cardColumn.implicitHeight + 24

            Column {
                id: cardColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 4

                Label {
                    objectName: "conflict_local_title"
                    textFormat: Text.PlainText
                    text: vm.content.localTitle
                    font.pixelSize: 14
                    font.bold: true
                    color: Theme.onSurface
                }
                Label {
                    objectName: "conflict_local_counts"
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: vm.content.localCounts
                    font.pixelSize: 13
                    color: Theme.onSurface
                }
                Repeater {
                    model: vm.content.localSamples
                    delegate: Label {
                        required property string modelData
                        objectName: "conflict_local_sample"
                        width: cardColumn.width // qmllint disable unqualified
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        text: "  · " + modelData
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                }
                Item { width: 1; height: 6 }
                Label {
                    objectName: "conflict_remote_title"
                    textFormat: Text.PlainText
                    text: vm.content.remoteTitle
                    font.pixelSize: 14
                    font.bold: true
                    color: Theme.onSurface
                }
                Label {
                    objectName: "conflict_remote_counts"
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: vm.content.remoteCounts
                    font.pixelSize: 13
                    color: Theme.onSurface
                }
                Label {
                    objectName: "conflict_remote_updated"
                    visible: vm.content.remoteUpdated !== ""
                    textFormat: Text.PlainText
                    text: vm.content.remoteUpdated
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
                Repeater {
                    model: vm.content.remoteSamples
                    delegate: Label {
                        required property string modelData
                        objectName: "conflict_remote_sample"
                        width: cardColumn.width // qmllint disable unqualified
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        text: "  · " + modelData
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
        Label {
            objectName: "conflict_archive_line"
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
            textFormat: Text.PlainText
            text: vm.content.archiveLine
        }
        Label {
            visible: !body.confirmingOverwrite
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.onSurface
            text: "请选择如何处理当前同步冲突："
        }
        Label {
            objectName: "conflict_overwrite_question"
            visible: body.confirmingOverwrite
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.error
            textFormat: Text.PlainText
            text: vm.content.overwriteQuestion
        }
    }

    // "以本机覆盖云端" first asks: the cloud's own bills are named before
    // they go.
    property bool confirmingOverwrite: false
    readonly property list<Item> choiceActions: [
        ZorvelTextButton {
            id: laterButton
            objectName: "conflict_resolve_later_button"
            visible: !body.confirmingOverwrite
            text: "稍后处理"
            onClicked: if (body.host) body.host.close(undefined)
        },
        ZorvelSoftButton {
            id: useRemoteButton
            objectName: "conflict_use_remote_button"
            visible: !body.confirmingOverwrite
            text: "采用云端版本"
            onClicked: if (body.host) body.host.close("useRemote")
        },
        ZorvelFilledButton {
            id: useLocalButton
            objectName: "conflict_use_local_button"
            visible: !body.confirmingOverwrite
            text: "以本机覆盖云端"
            onClicked: body.confirmingOverwrite = true
        }
    ]
    readonly property list<Item> confirmActions: [
        ZorvelTextButton {
            id: overwriteBackButton
            objectName: "conflict_overwrite_back_button"
            visible: body.confirmingOverwrite
            text: "返回"
            onClicked: body.confirmingOverwrite = false
        },
        ZorvelFilledButton {
            id: overwriteConfirmButton
            objectName: "conflict_overwrite_confirm_button"
            visible: body.confirmingOverwrite
            text: "确认覆盖云端"
            onClicked: if (body.host) body.host.close("useLocal")
        }
    ]
    actions: body.confirmingOverwrite ? [overwriteBackButton, overwriteConfirmButton]
                                      : [laterButton, useRemoteButton, useLocalButton]
}
