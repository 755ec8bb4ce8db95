import QtQuick
import QtQuick.Controls
import Zorvelmoor.Ui

// The error view of a failed asynchronous value: the error's message (a
// Failure carries one, a view model hands it over as non-empty text;
// anything else reads "操作未完成，请重试。") and a
// "重试" soft button, which reopens the application's database so that every
// value that depends on it is computed again (`retry` is emitted as well).
Item {
    id: root
    // A Failure as QML sees it (an object with `isFailure` and `message`),
    // the message itself as text, or any other value.
    property var error
    signal retry()

    readonly property string message: typeof error === "string" && error !== "" ? error
                                      : error && error.isFailure === true && error.message
                                      ? error.message : "操作未完成，请重试。"
    implicitWidth: Math.max(messageLabel.implicitWidth, retryButton.implicitWidth) + 48
    implicitHeight: col.implicitHeight + 48

    Column {
        id: col
        anchors.centerIn: parent
        // As wide as the message on one line, wrapped only when the view is narrower.
        width: Math.max(0, Math.min(Math.max(messageLabel.implicitWidth, retryButton.implicitWidth), root.width - 48))
        spacing: 16
        Label {
            id: messageLabel
            objectName: "zorvel-error-message"
            width: parent.width
            textFormat: Text.PlainText
            text: root.message
            color: Theme.onSurface
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        ZorvelSoftButton {
            id: retryButton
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
