import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The error view of a failed asynchronous value: the error's message (a
// Failure carries one; anything else reads "操作未完成，请重试。") and a
// "重试" soft button, which reopens the application's database so that every
// value that depends on it is computed again (`retry` is emitted as well).
Item {
    id: root
    // A Failure as QML sees it: an object with `isFailure` and `message`, or
    // any other value.
    property var error
    signal retry()

    readonly property string message: error && error.isFailure === true && error.message
                                      ? error.message : "操作未完成，请重试。"
    implicitWidth: col.implicitWidth + 48
    implicitHeight: col.implicitHeight + 48

    Column {
        id: col
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 48)
        spacing: 16
        Label {
            objectName: "zorvel-error-message"
            width: parent.width
            text: root.message
            color: Theme.onSurface
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        ZorvelSoftButton {
            objectName: "zorvel-error-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "重试"
            onClicked: {
                AppProviders.retry()
                root.retry()
            }
        }
    }
}
