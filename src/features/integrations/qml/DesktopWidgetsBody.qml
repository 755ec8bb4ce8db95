import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The widget tab of the integration hub (only where the platform has
// home-screen widgets): a live preview of each of the four widgets with the
// current book's figures, how many are placed, and a button that asks the
// system to pin one. The hub's refresh action calls syncSnapshot.
Item {
    id: body
    objectName: "desktop_widgets_page"
    readonly property bool syncing: vm.syncing

    function syncSnapshot() { vm.syncSnapshot() }

    DesktopWidgetsNotifier { // qmllint disable property
        id: vm
        isOhos: Adaptive.isOhos
        onNotice: text => {
            ShellMessages.clearAll()
            ShellMessages.showShort(text)
        }
    }

    // The previews' colours, so that they look like the widgets in light and
    // dark mode.
    QtObject {
        id: widgetPalette
        readonly property color tile: Theme.dark ? Theme.surfaceContainerHigh : Theme.surface
        readonly property color border: Theme.alpha(Theme.outlineVariant, Theme.dark ? 0.32 : 0.45)
        readonly property color accent: Theme.primary
        readonly property color text: Theme.onSurface
        readonly property color secondaryText: Theme.onSurfaceVariant
        readonly property color mutedText: Theme.onSurfaceVariant
        readonly property color softFill: Theme.softButtonFill
    }

    ZorvelLoading {
        anchors.centerIn: parent
        visible: !vm.loaded && vm.loadError === ""
    }
    ZorvelErrorView {
        anchors.fill: parent
        visible: !vm.loaded && vm.loadError !== ""
        error: vm.loadError
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: vm.loaded
        clip: true
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 24, Adaptive.isDesktop ? 820 : 100000)
            x: (flick.width - width) / 2
            y: 8
            spacing: 12

            Rectangle {
                objectName: "widget_capability_banner"
                visible: !vm.available
                Layout.fillWidth: true
                implicitHeight: bannerRow.implicitHeight + 20
                radius: 12
                color: Theme.secondaryContainer
                RowLayout {
                    id: bannerRow
                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 8
                    ZorvelIcon { name: "info_rounded"; color: Theme.onSecondaryContainer; width: 20; height: 20 }
                    Label {
                        objectName: "widget_capability_message"
                        Layout.fillWidth: true
                        text: vm.capabilityMessage
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.onSecondaryContainer
                    }
                }
            }

            WidgetSectionCard {
                Layout.fillWidth: true
                notifier: vm
                kindIndex: 0
                QuickAddPreviewCard { colors: widgetPalette }
            }
            WidgetSectionCard {
                id: summarySection
                Layout.fillWidth: true
                notifier: vm
                kindIndex: 1
                MonthSummaryPreviewCard {
                    colors: widgetPalette
                    notifier: vm
                    width: Math.min(272, summarySection.stageWidth)
                }
            }
            WidgetSectionCard {
                id: barSection
                Layout.fillWidth: true
                notifier: vm
                kindIndex: 2
                MonthBarPreviewCard {
                    colors: widgetPalette
                    notifier: vm
                    width: barSection.stageWidth
                }
            }
            WidgetSectionCard {
                id: smartSection
                Layout.fillWidth: true
                notifier: vm
                kindIndex: 3
                SmartQuickPreviewCard {
                    colors: widgetPalette
                    notifier: vm
                    width: smartSection.stageWidth
                }
            }
        }
    }
}
