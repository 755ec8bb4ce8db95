pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The link tab of the integration hub: what zorvelmoor:// links do, a
// tester that runs a link for real (an addbill link books a record), the
// ready-made templates and the parameters of addbill and newbill. Results,
// routes and links are shown as plain text.
Flickable {
    id: body
    objectName: "url_scheme_page"
    clip: true
    contentHeight: column.implicitHeight + 32
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    readonly property font monoFont: Qt.font({ family: "DejaVu Sans Mono", pixelSize: 13 })

    UrlSchemeNotifier { // qmllint disable property
        id: vm
        onNotice: text => {
            ShellMessages.clearAll()
            ShellMessages.showShort(text)
        }
    }

    function openTarget() {
        const route = vm.openRoute
        if (route === "")
            return
        if (vm.openGoesToBranch)
            Router.go(route)
        else
            Router.push(route)
    }

    ColumnLayout {
        id: column
        width: Math.min(body.width - 24, Adaptive.isDesktop ? 820 : 100000)
        x: (body.width - width) / 2
        y: 8
        spacing: 0

        // Introduction.
        ZorvelCard {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            clip: true
            spacing: 8
            RowLayout {
                width: parent.width
                spacing: 10
                ZorvelIcon { name: "link_rounded"; color: Theme.primary; width: 22; height: 22 }
                Label {
                    Layout.fillWidth: true
                    text: "外部协议支持"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
            }
            Label {
                width: parent.width
                objectName: "url_scheme_support_text"
                textFormat: Text.PlainText
                text: vm.supportText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                lineHeight: 1.3
                color: Theme.onSurfaceVariant
            }
        }

        // The tester.
        ZorvelCard {
            objectName: "url_scheme_tester_card"
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            clip: true
            spacing: 10
            Label {
                text: "在线调试器"
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            Label {
                text: "输入或选择待执行的 URL 链接"
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
            ZorvelTextField {
                id: input
                objectName: "url_scheme_test_input"
                width: parent.width
                text: vm.uriText
                placeholderText: "zorvelmoor://addbill?type=0&money=18.50"
                font.family: body.monoFont.family
                onTextEdited: vm.uriText = text
                onAccepted: vm.execute()
                // A link put in from outside shows from its scheme on.
                onTextChanged: if (!activeFocus) cursorPosition = 0
                Component.onCompleted: cursorPosition = 0
            }
            Flow {
                width: parent.width
                spacing: 8
                ZorvelSoftButton {
                    objectName: "url_scheme_execute_button"
                    iconName: "play_arrow_rounded"
                    text: vm.running ? "执行中…" : "立即执行"
                    enabled: !vm.running
                    onClicked: vm.execute()
                }
                ZorvelSoftButton {
                    objectName: "url_scheme_copy_current_button"
                    iconName: "content_copy_rounded"
                    text: "复制链接"
                    onClicked: vm.copyCurrent()
                }
            }
            Rectangle {
                visible: vm.errorText !== ""
                width: parent.width
                height: errorLabel.implicitHeight + 20
                radius: 12
                color: Theme.errorContainer
                Label {
                    id: errorLabel
                    objectName: "url_scheme_result_error"
                    x: 12
                    y: 10
                    width: parent.width - 24
                    text: vm.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.onErrorContainer
                }
            }
            Rectangle {
                objectName: "url_scheme_result_success"
                visible: vm.hasResult
                width: parent.width
                height: resultColumn.implicitHeight + 20
                radius: 12
                color: Theme.secondaryContainer
                Column {
                    id: resultColumn
                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 4
                    Label {
                        objectName: "url_scheme_result_headline"
                        width: parent.width
                        text: vm.resultHeadline
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.weight: Font.DemiBold
                        color: Theme.onSecondaryContainer
                    }
                    Label {
                        objectName: "url_scheme_result_book"
                        visible: text !== ""
                        width: parent.width
                        text: vm.resultBookLine
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.onSecondaryContainer
                    }
                    ZorvelTextButton {
                        objectName: "url_scheme_open_route_button"
                        visible: vm.showOpenButton
                        text: vm.openLabel
                        onClicked: body.openTarget()
                    }
                }
            }
        }

        Label {
            Layout.topMargin: 16
            Layout.bottomMargin: 4
            Layout.leftMargin: 4
            text: "常用调用模板"
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.onSurfaceVariant
        }

        Repeater {
            model: vm.templateTitles.length
            delegate: ZorvelCard {
                id: templateCard
                required property int index
                objectName: "url_template_card_" + index
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                clip: true
                spacing: 6
                Label {
                    width: parent.width
                    textFormat: Text.PlainText
                    text: vm.templateTitles[templateCard.index]
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                }
                Label {
                    width: parent.width
                    textFormat: Text.PlainText
                    text: vm.templateDescriptions[templateCard.index]
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    color: Theme.onSurfaceVariant
                }
                TextEdit {
                    width: parent.width
                    text: vm.templateLinks[templateCard.index]
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    font: body.monoFont
                    color: Theme.primary
                    selectionColor: Theme.alpha(Theme.primary, 0.3)
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    ZorvelSoftButton {
                        objectName: "url_template_fill_" + templateCard.index
                        compact: true
                        iconName: "bolt_rounded"
                        text: "填入调试"
                        onClicked: vm.fillTemplate(templateCard.index)
                    }
                    ZorvelSoftButton {
                        objectName: "url_template_copy_" + templateCard.index
                        compact: true
                        iconName: "content_copy_rounded"
                        text: "复制 zorvelmoor://"
                        onClicked: vm.copyTemplate(templateCard.index)
                    }
                }
            }
        }

        // The parameters.
        ZorvelCard {
            objectName: "url_scheme_docs_card"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 4
            clip: true
            spacing: 8
            Label {
                text: "addbill / newbill 参数说明"
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            Repeater {
                model: vm.parameterNames.length
                delegate: RowLayout {
                    id: paramRow
                    required property int index
                    width: parent ? parent.width : 0
                    spacing: 10
                    Label {
                        Layout.preferredWidth: 112
                        Layout.alignment: Qt.AlignTop
                        textFormat: Text.PlainText
                        text: vm.parameterNames[paramRow.index]
                        font.family: body.monoFont.family
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        wrapMode: Text.WrapAnywhere
                        color: Theme.onSurface
                    }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: vm.parameterExplanations[paramRow.index]
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
