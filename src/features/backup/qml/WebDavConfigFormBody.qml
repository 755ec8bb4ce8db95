import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The WebDAV connection form: the server card, the test result banner and,
// with `showActions`, its own "测试连接" and "保存配置" buttons. Used by the
// page "/backup/webdav" and inside the strategy sheet (`embedded`). The
// stored password never shows: its field stays empty with a hint.
ColumnLayout {
    id: body
    objectName: embedded ? "webdav_config_page" : "webdav_config_form"
    spacing: 12

    property bool embedded: false
    property bool showActions: true
    // Whether a save or clear may close the page around (not embedded).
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
        confirmLoader.item.ask("清除 WebDAV 配置？", // qmllint disable type
                               "清除后将停止自动云备份，远端已上传的备份文件不会被删除。", "清除")
    }

    WebDavConfigFormNotifier { // qmllint disable property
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

    // The two questions of the form, loaded at the first one.
    Loader {
        id: confirmLoader
        active: false
        sourceComponent: ZorvelConfirm {
            property string purpose: ""
            dialogObjectName: "webdav-config-confirm"
            onAnswered: confirmed => {
                if (!confirmed) return
                if (purpose === "clear") vm.clear()
                else if (purpose === "insecure") vm.confirmInsecureSave()
            }
        }
    }

    BackupBusyBar {
        objectName: "webdav_config_busy"
        Layout.fillWidth: true
        visible: body.embedded && vm.busy
    }

    ZorvelFormCard {
        Layout.fillWidth: true
        title: "服务器连接"

        Label { text: "服务器地址"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
        ZorvelTextField {
            objectName: "webdav_url_input"
            text: vm.form.serverUrl
            placeholderText: "https://dav.example.com/dav/"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            enabled: !vm.busy
            onTextEdited: vm.editServerUrl(text)
        }
        Label { text: "用户名 / 账号"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
        ZorvelTextField {
            objectName: "webdav_username_input"
            text: vm.form.username
            inputMethodHints: Qt.ImhNoAutoUppercase
            enabled: !vm.busy
            onTextEdited: vm.editUsername(text)
        }
        Label { text: "密码 / 应用专用密码"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
        ConnectionSecretField {
            objectName: "webdav_password_field"
            fieldObjectName: "webdav_password_input"
            text: vm.form.password
            hint: vm.form.passwordHint
            enabled: !vm.busy
            onEdited: text => vm.editPassword(text)
        }
        Label { text: "远端存储目录"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
        ZorvelTextField {
            objectName: "webdav_remote_dir_input"
            text: vm.form.remoteDirectory
            placeholderText: "/Zorvelmoor"
            inputMethodHints: Qt.ImhNoAutoUppercase
            enabled: !vm.busy
            onTextEdited: vm.editRemoteDirectory(text)
        }
    }

    ConnectionTestBanner {
        objectName: "webdav_test_result_banner"
        Layout.fillWidth: true
        result: vm.testResult
    }

    RowLayout {
        Layout.fillWidth: true
        visible: body.showActions
        spacing: 12
        ZorvelSoftButton {
            objectName: "webdav_test_connection_button"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: "测试连接"
            iconName: "wifi_rounded"
            enabled: !vm.busy
            onClicked: vm.testConnection()
        }
        ZorvelFilledButton {
            objectName: "webdav_save_config_button"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: "保存配置"
            enabled: !vm.busy
            onClicked: vm.save()
        }
    }
}
