import QtQuick
import Zorvelmoor.Features
import Zorvelmoor.Ui

// The period picker of the tag screens: a year in mode year, a month of a
// year in mode month, nothing in mode all; each loaded at its first use. A
// choice sets the shared offset; a cancelled picker changes nothing.
Item {
    id: root
    property var vm

    function choose() {
        if (!vm || vm.mode === TagPeriodModes.all)
            return
        const seed = vm.pickerSeed()
        if (vm.mode === TagPeriodModes.year) {
            yearLoader.active = true
            yearLoader.item.choose(seed.year, seed.currentBillingYear)
        } else {
            monthLoader.active = true
            monthLoader.item.choose(seed.month, seed.year, seed.currentMonth, seed.currentYear)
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
