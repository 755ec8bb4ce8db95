import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The pickers of the category statistics' period bar, each loaded at its
// first use: a year, a month of a year, or a custom date range (bounds 2000
// to 2100). A confirmed choice is written through the view model; a
// cancelled one changes nothing.
Item {
    id: root
    property var vm

    // The shown period's first and last day, or the 30 days up to today
    // while the period has no value.
    function initialRange() {
        if (vm.period.loaded)
            return [vm.period.start, vm.period.end]
        const end = new Date()
        return [new Date(end.getTime() - 2592000000), end]
    }

    function chooseRange() {
        rangeLoader.active = true
        const r = initialRange()
        rangeLoader.item.open(new Date(2000, 0, 1), new Date(2100, 0, 1), r[0], r[1]) // qmllint disable type
    }
    function chooseYear() {
        yearLoader.active = true
        const current = vm.currentPeriod()
        yearLoader.item.choose(vm.period.loaded ? vm.period.year : current.billingYear, current.billingYear)
    }
    function chooseMonth() {
        monthLoader.active = true
        const current = vm.currentPeriod()
        monthLoader.item.choose(vm.period.loaded ? vm.period.month : current.month,
                                vm.period.loaded ? vm.period.year : current.year, current.month, current.year)
    }

    Loader {
        id: rangeLoader
        active: false
        sourceComponent: Component { ZorvelDateRangePicker {} }
        Connections {
            target: rangeLoader.item
            function onFinished(range) { if (range && root.vm) root.vm.chooseCustomRange(range.start, range.end) }
        }
    }
    Loader {
        id: yearLoader
        active: false
        sourceComponent: Component { ZorvelYearPicker {} }
        Connections {
            target: yearLoader.item
            function onPicked(year) { if (root.vm) root.vm.pickYear(year) }
        }
    }
    Loader {
        id: monthLoader
        active: false
        sourceComponent: Component { ZorvelYearMonthPicker {} }
        Connections {
            target: monthLoader.item
            function onPicked(month, year) { if (root.vm) root.vm.pickMonth(year, month) }
        }
    }
}
