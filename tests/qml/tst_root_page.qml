import QtQuick
import QtTest
import Zorvelmoor

TestCase {
    name: "RootPage"
    when: windowShown
    width: 400
    height: 300

    Component {
        id: pageComponent
        RootPage {}
    }

    function test_title() {
        var page = createTemporaryObject(pageComponent, this, { width: 400, height: 300 })
        verify(page !== null)
        compare(page.title, "Brisaleth / Zorvelmoor")
        var title = findChild(page, "rootTitle")
        verify(title !== null)
        compare(title.text, "Brisaleth / Zorvelmoor")
        compare(findChild(page, "rootStatus").text, "加载中…")
    }
}
