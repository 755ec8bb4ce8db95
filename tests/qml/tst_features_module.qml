import QtQuick
import QtTest
import Zorvelmoor.Features

// The module Zorvelmoor.Features of the features library: its QML files and
// its C++ types are reachable from QML.
TestCase {
    name: "FeaturesModule"
    when: windowShown
    width: 400
    height: 300

    Component {
        id: messageComponent
        Item {
            width: 400
            height: 300
            property alias message: message
            CenteredMessage { id: message; text: "加载中…" }
        }
    }

    function test_qmlComponentLoadsAndCentres() {
        var host = createTemporaryObject(messageComponent, this)
        verify(host !== null)
        compare(host.message.text, "加载中…")
        compare(host.message.x + host.message.width / 2, 200)
        compare(host.message.y + host.message.height / 2, 150)
    }

    function test_cppSingletonIsRegistered() {
        compare(FailureText.general, "操作未完成，请重试。")
    }
}
