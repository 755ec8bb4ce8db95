import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The status banner of the data health page: a round badge, the headline and
// the second line, in the calm style when healthy, the warning style with
// warnings and the error style with errors. Below them the one-click repair
// (a progress indicator in place of its icon while repairing) or, for a
// clean report, "重新体检".
Rectangle {
    id: banner
    objectName: "data_health_status_banner"
    property int bannerStyle: DataHealthBannerStyles.healthy
    property string headline: ""
    property string line: ""
    property string repairLabel: ""
    property bool showRepair: false
    property bool showRecheck: false
    property bool repairing: false
    signal repairRequested()
    signal recheckRequested()

    readonly property bool isError: bannerStyle === DataHealthBannerStyles.error
    readonly property bool isWarning: bannerStyle === DataHealthBannerStyles.warning
    readonly property color tone: isError ? Theme.error : (isWarning ? "#B26A00" : Theme.secondary)

    radius: 18
    color: isError ? Theme.alpha(Theme.errorContainer, 0.7)
                   : (isWarning ? Theme.alpha("#F4A100", 0.14) : Theme.alpha(Theme.secondaryContainer, 0.7))
    implicitHeight: content.implicitHeight + 36

    ColumnLayout {
        id: content
        x: 18
        y: 18
        width: banner.width - 36
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            Rectangle {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Layout.alignment: Qt.AlignTop
                radius: 24
                color: Theme.alpha(banner.tone, 0.16)
                ZorvelIcon {
                    anchors.centerIn: parent
                    name: banner.isError || banner.isWarning ? "warning_amber_rounded" : "verified_user_rounded"
                    color: banner.tone
                    width: 26
                    height: 26
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "data_health_headline"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: banner.headline
                    wrapMode: Text.Wrap
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.onSurface
                }
                Label {
                    objectName: "data_health_banner_line"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: banner.line
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.onSurfaceVariant
                }
            }
        }

        ZorvelSoftButton {
            objectName: "data_health_repair_button"
            visible: banner.showRepair
            Layout.fillWidth: !Adaptive.isDesktop
            Layout.maximumWidth: banner.width - 36
            iconName: banner.repairing ? "" : "build_rounded"
            text: banner.repairLabel
            enabled: !banner.repairing
            onClicked: banner.repairRequested()
            ZorvelLoading {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                visible: banner.repairing
            }
        }

        ZorvelSoftButton {
            objectName: "data_health_banner_recheck_button"
            visible: banner.showRecheck
            compact: true
            iconName: "refresh_rounded"
            text: "重新体检"
            enabled: !banner.repairing
            onClicked: banner.recheckRequested()
        }
    }
}
