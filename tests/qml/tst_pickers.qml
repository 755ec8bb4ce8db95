import QtQuick
import QtQuick.Controls
import QtTest
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The picker bodies load, switch halves and styles, page and confirm.
Item {
    id: root
    width: 400
    height: 700

    Component {
        id: dtBody
        RecordDateTimePickerBody { width: 348; height: 560 }
    }
    Component {
        id: rangeBody
        ZorvelDateRangePickerBody { width: 360; height: 520 }
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const kids = item.children
        for (let i = 0; i < kids.length; ++i) {
            const f = find(kids[i], name)
            if (f)
                return f
        }
        return null
    }

    TestCase {
        name: "Pickers"
        when: windowShown

        function test_dateTimeBodyConfirmsTheDraftWithItsStyles() {
            const body = createTemporaryObject(dtBody, root, { initial: new Date(2024, 5, 10, 9, 5) })
            verify(body)
            compare(body.pickerState.dateText, "2024-06-10")
            compare(find(body, "dt-mode-pill").label, "09:05")
            mouseClick(find(body, "dt-day-12"))
            compare(body.pickerState.day, 12)
            let styles = []
            body.styleChanged.connect((dw, td) => styles.push([dw, td]))
            mouseClick(find(body, "dt-toggle-style-btn"))
            compare(styles.length, 1)
            compare(styles[0][0], true)
            mouseClick(find(body, "dt-mode-pill"))
            verify(body.pickerState.timeMode)
            let result = null
            body.confirmed.connect(r => result = r)
            mouseClick(find(body, "dt-confirm-btn"))
            verify(result !== null)
            compare(result.dateTime.getDate(), 12)
            compare(result.dateTime.getHours(), 9)
            compare(result.dateWheelStyle, true)
        }

        // The item shown at the centre of a wheel.
        function centreText(wheel) {
            const centre = wheel.mapToItem(null, wheel.width / 2, wheel.height / 2)
            let found = ""
            const visit = item => {
                if (found !== "" || !item)
                    return
                if (item.selected !== undefined && item.text !== undefined && item.visible) {
                    const p = item.mapFromItem(null, centre.x, centre.y)
                    if (p.y >= 0 && p.y < item.height)
                        found = item.text
                }
                for (let i = 0; i < item.children.length; ++i)
                    visit(item.children[i])
            }
            visit(wheel)
            return found
        }

        function test_wheelStyleShowsTheDateAtOnce() {
            const body = createTemporaryObject(dtBody, root, { initial: new Date(2024, 5, 10, 9, 5) })
            mouseClick(find(body, "dt-toggle-style-btn"))
            const year = find(body, "dt-wheel-year")
            tryVerify(() => year.visible && year.height > 0)
            // From its first frame on, the wheel stands at the date: it does
            // not roll there from the first year.
            for (let i = 0; i < 6; ++i) {
                compare(centreText(year), "2024")
                compare(centreText(find(body, "dt-wheel-month")), "6月")
                compare(centreText(find(body, "dt-wheel-day")), "10日")
                wait(50)
            }
        }

        function test_nextMonthButtonPagesWithoutChangingTheSelection() {
            const body = createTemporaryObject(dtBody, root, { initial: new Date(2024, 5, 10, 9, 5) })
            mouseClick(find(body, "dt-next-month"))
            compare(body.pickerState.displayedMonth, 7)
            compare(body.pickerState.month, 6)
        }

        function test_rangeBodyTwoTapsChooseARange() {
            const body = createTemporaryObject(rangeBody, root, {
                initialStart: new Date(2024, 5, 10), initialEnd: new Date(2024, 5, 20),
                firstDate: new Date(2024, 0, 1), lastDate: new Date(2024, 11, 31) })
            verify(body)
            compare(find(body, "range-start-pill").value, "2024-06-10")
            mouseClick(find(body, "range-day-25"))
            compare(body.pickerState.startText, "2024-06-25")
            verify(body.pickerState.endFocused)
            mouseClick(find(body, "range-day-28"))
            compare(body.pickerState.endText, "2024-06-28")
            let range = null
            body.confirmed.connect(r => range = r)
            mouseClick(find(body, "range-confirm-btn"))
            compare(range.end.getDate(), 28)
        }
    }
}
