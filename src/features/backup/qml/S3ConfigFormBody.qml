import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The S3 connection form: the object-store card, the path-style switch, the
// test result banner and, with `showActions`, its own buttons. Used by the
// page "/backup/s3" and inside the strategy sheet (`embedded`). The stored
// secret key never shows: its field stays empty with a hint.
ColumnLayout {
    id: body
    objectName: embedded ? "s3_config_page" : "s3_config_form"
    spacing: 12

    property bool embedded: false
    property bool showActions: true
    property bool canClose: false
    readonly property bool busy: vm.busy
    readonly property bool isConfigured: vm.form.configured
    signal cloudConfigChanged(bool cleared)
    signal closeRequested()

    function handleSave() { vm.save() }
    function handleTestConnection() { vm.testConnection() }
    function handleClear() {
        if (vm.busy) return
        confirmLoader.active = true
        confirmLoader.item.purpose = "clear" // qmllint disable type
        confirmLoader.item.ask("清除 S3 对象存储配置？", // qmllint disable type
                               "清除后将停止自动同步与自动云备份，存储桶内已有的数据不会被删除。", "清除")
    }

    S3ConfigFormNotifier { // qmllint disable property
        id: vm
        embedded: body.embedded
        canClose: body.canClose
        onMessage: text => ShellMessages.showShort(text)
        onInsecureSaveRequested: (title, text, confirmLabel) => {
            confirmLoader.active = true
            confirmLoader.item.purpose = "insecure" // qmllint disable type
            confirmLoader.item.ask(title, text, confirmLabel) // qmllint disable type
        }
        onConfigChanged: cleared => body.cloudConfigChanged(cleared)
        onCloseRequested: body.closeRequested()
    }

    Loader {
        id: confirmLoader
        active: false
        sourceComponent: ZorvelConfirm {
            property string purpose: ""
            dialogObjectName: "s3-config-confirm"
            onAnswered: confirmed => {
                if (!confirmed) return
                if (purpose === "clear") vm.clear()
                else if (purpose === "insecure") vm.confirmInsecureSave()
            }
        }
    }

    BackupBusyBar {
        objectName: "s3_config_busy"
        Layout.fillWidth: true
        visible: body.embedded && vm.busy
    }

    ZorvelFormCard {
        Layout.fillWidth: true
        title: "对象存储连接"
        subtitle: "兼容 AWS S3、Cloudflare R2、阿里云 OSS、腾讯云 COS、MinIO 与 Backblaze B2。"

        Label { text: "Endpoint 地址"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
        ZorvelTextField {
            objectName: "s3_endpoint_input"
            text: vm.form.endpoint
            placeholderText: "https://<account>.r2.example.com"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            enabled: !vm.busy
            onTextEdited: vm.editEndpoint(text)
        }
        RowLayout {
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 12
                Label { text: "Region 区域"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                ZorvelTextField {
                    objectName: "s3_region_input"
                    Layout.fillWidth: true
                    text: vm.form.region
                    placeholderText: "auto / us-east-1"
                    inputMethodHints: Qt.ImhNoAutoUppercase
                    enabled: !vm.busy
                    onTextEdited: vm.editRegion(text)
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 12
                Label { text: "Bucket 桶名称"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                ZorvelTextField {
                    objectName: "s3_bucket_input"
                    Layout.fillWidth: true
                    text: vm.form.bucket
                    placeholderText: "zorvelmoor-data"
                    inputMethodHints: Qt.ImhNoAutoUppercase
                    enabled: !vm.busy
                    onTextEdited: vm.editBucket(text)
                }
            }
        }
        Label { text: "Access Key ID"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
        ZorvelTextField {
            objectName: "s3_access_key_input"
            text: vm.form.accessKeyId
            inputMethodHints: Qt.ImhNoAutoUppercase
            enabled: !vm.busy
            onTextEdited: vm.editAccessKeyId(text)
        }
        Label { text: "Secret Access Key"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
        ConnectionSecretField {
            objectName: "s3_secret_key_field"
            fieldObjectName: "s3_secret_key_input"
            text: vm.form.secretAccessKey
            hint: vm.form.secretHint
            enabled: !vm.busy
            onEdited: text => vm.editSecretAccessKey(text)
        }
        Label { text: "远端对象前缀（Prefix）"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
        ZorvelTextField {
            objectName: "s3_prefix_input"
            text: vm.form.remotePrefix
            placeholderText: "Zorvelmoor"
            inputMethodHints: Qt.ImhNoAutoUppercase
            enabled: !vm.busy
            onTextEdited: vm.editRemotePrefix(text)
        }
    }

    ZorvelSettingsCard {
        Layout.fillWidth: true
        ZorvelSwitchRow {
            width: parent ? parent.width : 0
            title: "Path-Style 路径寻址模式"
            subtitle: vm.form.pathStyleSubtitle
            isOn: vm.form.forcePathStyle
            switchObjectName: "s3_path_style_switch"
            enabled: !vm.busy
            onSwitched: value => vm.setForcePathStyle(value)
        }
    }

    ConnectionTestBanner {
        objectName: "s3_test_result_banner"
        Layout.fillWidth: true
        result: vm.testResult
    }

    RowLayout {
        Layout.fillWidth: true
        visible: body.showActions
        spacing: 12
        ZorvelSoftButton {
            objectName: "s3_test_connection_button"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: "测试连接"
            iconName: "wifi_rounded"
            enabled: !vm.busy
            onClicked: vm.testConnection()
        }
        ZorvelFilledButton {
            objectName: "s3_save_config_button"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: "保存配置"
            enabled: !vm.busy
            onClicked: vm.save()
        }
    }
}
