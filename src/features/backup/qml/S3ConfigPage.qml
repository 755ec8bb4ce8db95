import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// "S3 对象存储配置" ("/backup/s3"): the S3 form on the connection page.
ConnectionConfigPage {
    objectName: "s3_config_page"
    title: "S3 对象存储配置"
    namePrefix: "s3"

    S3ConfigFormBody {
        width: parent.width
        embedded: false
        showActions: !Adaptive.isDesktop
        canClose: Router.canPop()
    }
}
