import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "WebDAV 配置" ("/backup/webdav"): the WebDAV form on the connection page.
ConnectionConfigPage {
    objectName: "webdav_config_page"
    title: "WebDAV 配置"
    namePrefix: "webdav"

    WebDavConfigFormBody {
        width: parent.width
        embedded: false
        showActions: !Adaptive.isDesktop
        canClose: Router.canPop()
    }
}
