import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The bill images library ("/attachments"): the book filter in the app bar,
// the scan card (linked images, missing originals, unused files with the
// cleanup), and every record's images by month as square tiles with the
// amount along the bottom. A tile opens the entry view, which can take the
// image off its record. Results and refusals show as brief messages.
FocusScope {
    id: page
    objectName: "bill_images_page"
    property var route
    property bool embedded: false
    property var moduleTarget: ({})
    readonly property bool isModal: !!(route && route.centeredModal)
    property var openTile: null

    BillImagesNotifier { // qmllint disable property
        id: vm
        onMessage: text => ShellMessages.showShort(text)
    }

    function openEntry(tile) {
        page.openTile = tile
        entryView.open({ tile: tile })
    }

    Rectangle { anchors.fill: parent; color: Theme.surface }

    DesktopModalEscapeScope {
        anchors.fill: parent
        active: page.isModal
        route: page.route ? page.route : null

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ZorvelAppBar {
                Layout.fillWidth: true
                title: "账单图片库"
                isModal: page.isModal
                showBack: !page.embedded && !page.isModal && Router.canPop()
                onBackRequested: Router.pop()
                onCloseRequested: Router.pop()
                actions: [
                    ZorvelTopBarPill {
                        objectName: "bill-images-book-filter"
                        Layout.maximumWidth: 148
                        label: vm.filterLabel
                        highlighted: !vm.currentBookOnly
                        onClicked: vm.toggleBookFilter()
                    }
                ]
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.maximumWidth: Adaptive.isDesktop ? 840 : 100000
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                spacing: 10

                ProgressBar {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: vm.scanning
                    indeterminate: true
                }
                Rectangle {
                    objectName: "bill-images-scan-card"
                    visible: vm.scanShown && !vm.scanning
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    radius: 14
                    color: Theme.cardColor
                    implicitHeight: scanRow.implicitHeight + 20
                    RowLayout {
                        id: scanRow
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 10
                        ZorvelIcon { name: "photo_library_outlined"; color: Theme.primary; width: 22; height: 22 }
                        Label {
                            objectName: "bill-images-scan-summary"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: vm.scanSummary
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: Theme.onSurface
                        }
                        ZorvelTextButton {
                            objectName: "bill-images-cleanup-btn"
                            visible: vm.hasOrphans
                            compact: true
                            enabled: !vm.busy
                            text: "清理无用缓存"
                            onClicked: confirm.ask("清理无用图片缓存", vm.cleanupQuestion(), "立即清理")
                        }
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ZorvelLoading { anchors.centerIn: parent; visible: vm.loading }
                    ZorvelErrorView {
                        anchors.fill: parent
                        visible: !vm.loading && vm.errorMessage !== ""
                        error: vm.errorMessage
                        onRetry: vm.retry()
                    }
                    ZorvelEmptyState {
                        objectName: "bill-images-empty"
                        anchors.centerIn: parent
                        visible: !vm.loading && vm.errorMessage === "" && vm.rows.count === 0
                        iconName: "photo_library_outlined"
                        title: "暂无带图片的账单记录"
                        description: "在记一笔或编辑账单时添加小票、发票等图片附件，会按月归档于此"
                    }
                    ListView {
                        id: sectionList
                        objectName: "bill-images-sections"
                        // Tiles at most 150 wide, 8 apart, filling the width to
                        // the pixel: a tile of whole pixels shows its picture
                        // (decoded at the tile's size) unscaled, where a
                        // fraction of a pixel would have every picture filtered
                        // again in every frame of a scroll.
                        readonly property int columns: Math.max(1, Math.ceil((width + 8) / 158))
                        readonly property int tileSize: Math.max(1, Math.floor((width - (columns - 1) * 8) / columns))
                        anchors.fill: parent
                        visible: !vm.loading && vm.errorMessage === "" && vm.rows.count > 0
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        // One row made ahead of the edge, so its pictures
                        // start decoding before it shows: every row made
                        // beyond the screen is moved, measured and drawn
                        // off-screen again in each frame of a scroll.
                        cacheBuffer: sectionList.tileSize + 8
                        // Rows that leave the screen are reused for those that come in.
                        reuseItems: true
                        // Each month as its heading row and rows of `columns` tiles.
                        model: vm.rows
                        onColumnsChanged: vm.rows.columns = columns
                        Component.onCompleted: vm.rows.columns = columns
                        ScrollBar.vertical: ScrollBar {}
                        footer: Item { height: 8 }
                        delegate: GalleryMonthSection {
                            required property var rowData
                            required property int index
                            width: sectionList.width // qmllint disable unqualified
                            tileSize: sectionList.tileSize // qmllint disable unqualified
                            columns: sectionList.columns // qmllint disable unqualified
                            row: rowData
                            first: index === 0
                            onOpened: tile => page.openEntry(tile) // qmllint disable unqualified
                        }
                    }
                }
            }
        }
    }

    AdaptiveSheetOrDialog {
        id: entryView
        maxDialogWidth: 720
        maxDialogHeight: 620
        dialogObjectName: "bill-images-entry-dialog"
        content: Component { GalleryEntryView {} }
        onFinished: result => {
            const tile = page.openTile
            page.openTile = null
            if (result === true && tile) vm.removeImage(tile.recordId, tile.fileName)
        }
    }

    ZorvelConfirm {
        id: confirm
        dialogObjectName: "bill-images-cleanup-confirm"
        onAnswered: confirmed => { if (confirmed) vm.cleanupOrphans() }
    }
}
