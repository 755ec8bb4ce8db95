import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Ui

// Modal content with its own navigation stack: the root content and
// sub-pages that slide in inside the same dialog or sheet, with a back
// button, one header and a height that follows the visible page. Escape and
// the back button pop one sub-page; at the root Escape is left to the modal,
// which closes. The close button (dialog form) closes the whole modal. A
// sub-page whose content has a `titleAction` (a Component, say a text
// button) shows it at the right end of the header while it is on top; one
// with a `footerAction` (a Component, say its two form buttons) shows it in
// a bar below its scroll view, always in sight, as the root's footer actions.
FocusScope {
    id: modal
    property var host
    property string title
    property ZorvelInlineStackController controller: ownController
    // The root content.
    property Component rootComponent
    property list<Item> footerActions

    // Found by rows inside through Kit.findInlineStack.
    readonly property QtObject zorvelInlineStackController: controller
    readonly property bool dialogForm: Adaptive.useCenteredModalDialog
    readonly property real h: dialogForm ? 20 : 16
    readonly property var topPage: entries.length > 0 ? entries[entries.length - 1].page : null

    // {seq, page}; entries keep the state of their page while it stays.
    property var entries: []
    property int seq: 0
    property int lastDepth: 0
    property bool forward: true

    ZorvelInlineStackController { id: ownController }

    function sync(animate) {
        const pages = controller.stack
        const kept = []
        let i = 0
        while (i < entries.length && i < pages.length && entries[i].page.id === pages[i].id) {
            kept.push({ seq: entries[i].seq, page: pages[i] })
            ++i
        }
        for (; i < pages.length; ++i)
            kept.push({ seq: ++seq, page: pages[i] })
        const depthChanged = kept.length !== lastDepth
        if (animate && depthChanged) {
            forward = kept.length > lastDepth
            slide.restart()
        }
        lastDepth = kept.length
        entries = kept
    }

    Connections {
        target: modal.controller
        function onStackChanged() { modal.sync(true) }
    }
    onControllerChanged: sync(false)
    Component.onCompleted: sync(false)

    NumberAnimation {
        id: slide
        target: modal
        property: "progress"
        from: 0
        to: 1
        duration: 200 * Motion.factor
        easing.type: Easing.OutCubic
    }
    property real progress: 1
    RunningMotion { running: slide.running }

    Keys.onEscapePressed: event => {
        event.accepted = controller.canPop
        if (controller.canPop)
            controller.pop()
    }

    // The top sub-page's own footer, when it has one.
    readonly property Component pageFooter: {
        const page = modal.entries.length > 0 && stage.active ? stage.active.pageItem : null // qmllint disable type
        return page && page.footerAction ? page.footerAction : null // qmllint disable type
    }
    readonly property real footerHeight: footer.visible ? footer.implicitHeight : 0
    implicitHeight: header.implicitHeight + stage.naturalHeight + footerHeight

    Item {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        readonly property real topInset: modal.dialogForm ? 14 : 6
        implicitHeight: topInset + Math.max(36, titleLabel.implicitHeight) + 10
        height: implicitHeight
        RowLayout {
            x: modal.entries.length > 0 ? Math.max(8, modal.h - 8) : modal.h
            y: header.topInset
            width: parent.width - x - (modal.dialogForm ? 10 : modal.h)
            height: Math.max(36, titleLabel.implicitHeight)
            spacing: 0
            ZorvelIconButton {
                objectName: "zorvel_inline_back_button"
                visible: modal.entries.length > 0
                iconName: "arrow_back"
                size: 36
                glyphSize: 22
                iconColor: Theme.onSurface
                tip: "返回"
                onClicked: modal.controller.pop()
            }
            Item { visible: modal.entries.length > 0; implicitWidth: 6 }
            Label {
                id: titleLabel
                objectName: "zorvel-inline-title"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: modal.topPage ? modal.topPage.title : modal.title
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            Loader {
                readonly property QtObject page: modal.entries.length > 0 && stage.active ? stage.active.pageItem : null // qmllint disable type
                active: !!page && !!page.titleAction // qmllint disable type
                sourceComponent: page ? page.titleAction : null // qmllint disable type
            }
            Item { visible: modal.dialogForm; implicitWidth: 8 }
            ZorvelCloseButton {
                objectName: "zorvel-inline-close"
                visible: modal.dialogForm
                onClicked: if (modal.host) modal.host.close(undefined)
            }
        }
    }

    Item {
        id: stage
        anchors { left: parent.left; right: parent.right; top: header.bottom }
        clip: true
        readonly property Item active: modal.entries.length > 0 ? layers.itemAt(layers.count - 1) : rootLayer
        readonly property real naturalHeight: active ? active.implicitHeight : 0
        height: Math.min(naturalHeight, Math.max(0, modal.height - header.implicitHeight - modal.footerHeight))
        Behavior on height { NumberAnimation { duration: 220 * Motion.factor; easing.type: Easing.OutCubic } }

        function slideX(item) { return (modal.forward ? 0.07 : -0.04) * item.width * (1 - modal.progress) }
        function fade() { return modal.forward ? modal.progress : 0.72 + 0.28 * modal.progress }

        InlinePageLayer {
            id: rootLayer
            width: stage.width
            active: modal.entries.length === 0
            component: modal.rootComponent
            horizontalInset: modal.h
            bottomInset: modal.footerActions.length > 0 ? 12 : 20
            x: active ? stage.slideX(this) : 0
            opacity: active ? stage.fade() : 1
        }
        Repeater {
            id: layers
            model: modal.entries.length
            InlinePageLayer {
                required property int index
                width: stage.width // qmllint disable unqualified
                active: index === modal.entries.length - 1 // qmllint disable unqualified
                component: modal.entries[index] ? modal.entries[index].page.component : null // qmllint disable unqualified
                horizontalInset: modal.h // qmllint disable unqualified
                bottomInset: active && modal.pageFooter ? 12 : 20 // qmllint disable unqualified
                x: active ? stage.slideX(this) : 0
                opacity: active ? stage.fade() : 1 // qmllint disable unqualified
            }
        }
    }

    Item {
        id: footer
        objectName: "zorvel-inline-footer"
        anchors { left: parent.left; right: parent.right; top: stage.bottom }
        readonly property bool rootFooter: modal.entries.length === 0 && modal.footerActions.length > 0
        visible: rootFooter || !!modal.pageFooter
        implicitHeight: 4 + (rootFooter ? footerBar.implicitHeight : pageFooterLoader.implicitHeight)
                        + (modal.dialogForm ? 16 : 14)
        height: visible ? implicitHeight : 0
        ZorvelActionBar {
            id: footerBar
            visible: footer.rootFooter
            x: modal.h
            y: 4
            width: parent.width - 2 * modal.h
            items: modal.footerActions // qmllint disable type
        }
        Loader {
            id: pageFooterLoader
            objectName: "zorvel-inline-page-footer"
            active: !footer.rootFooter && !!modal.pageFooter
            x: modal.h
            y: 4
            width: parent.width - 2 * modal.h
            sourceComponent: modal.pageFooter
        }
    }
}
