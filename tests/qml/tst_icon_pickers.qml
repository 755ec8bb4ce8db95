import QtQuick
import QtQuick.Controls
import QtTest
import Zorvelmoor.Features
import Zorvelmoor.Ui

TestCase {
    id: testCase
    name: "IconPickers"
    when: windowShown
    width: 800
    height: 760

    Component { id: categoryPickerComponent; CategoryVisualPicker {} }
    Component { id: assetPickerComponent; AssetVisualPicker {} }
    Component { id: resultSpy; SignalSpy { signalName: "finished" } }

    function openCategoryPicker(colorText, key, name) {
        var picker = createTemporaryObject(categoryPickerComponent, testCase)
        var spy = createTemporaryObject(resultSpy, testCase, { target: picker })
        picker.openFor(0, colorText, key, name)
        tryVerify(function() { return picker.isOpen && picker.contentObject !== null })
        return { picker: picker, spy: spy }
    }

    function item(picker, key) {
        var found = findChild(picker.contentObject, key)
        verify(found !== null, key)
        return found
    }

    // Clicks an item once the flows and lists around it are laid out.
    function click(picker, key) {
        var target = item(picker, key)
        waitForItemPolished(target.parent)
        waitForRendering(picker.contentObject)
        mouseClick(target)
    }

    function test_categoryPickerLegacyKeyAndColourLock() {
        var o = openCategoryPicker(null, "12", "话费")
        // A centred dialog of the kit, at most 520 x 650.
        verify(o.picker.isDialog)
        compare(o.picker.popup.width, 520)
        compare(o.picker.popup.height, 650)
        compare(o.picker.iconKey, "phone_android")
        compare(o.picker.colorHex, "#29B6F6")
        verify(!o.picker.colorLocked)
        click(o.picker, "visual-icon-coffee")
        compare(o.picker.iconKey, "coffee")
        compare(o.picker.colorHex, "#8D6E63")
        click(o.picker, "visual-color-#EC407A")
        verify(o.picker.colorLocked)
        click(o.picker, "visual-icon-cake")
        compare(o.picker.colorHex, "#EC407A")
        click(o.picker, "visual-picker-confirm")
        tryCompare(o.spy, "count", 1)
        compare(o.spy.signalArguments[0][0].icon, "cake")
        compare(o.spy.signalArguments[0][0].colorHex, "#EC407A")
    }

    function test_categoryPickerStoredColourStartsLockedAndEscapeDismisses() {
        var o = openCategoryPicker("#123456", "restaurant", "")
        verify(o.picker.colorLocked)
        compare(o.picker.previewName, "分类预览")
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !o.picker.isOpen })
        tryCompare(o.spy, "count", 1)
        compare(o.spy.signalArguments[0][0], undefined)
    }

    function test_accountPickerSearchAndSections() {
        var picker = createTemporaryObject(assetPickerComponent, testCase)
        picker.openForAccount(6, "", "", "招商银行信用卡", undefined)
        tryVerify(function() { return picker.isOpen && picker.contentObject !== null })
        compare(picker.mode, "preset")
        compare(picker.iconKey, "builtin:bank.cmb")
        var sections = IconVisuals.presetSections("", picker.presetFilter, picker.accountType)
        compare(sections[0].title, "信用账户")
        var search = item(picker, "asset-picker-search-input")
        search.text = "招"
        compare(picker.query, "招")
        verify(!item(picker, "asset-picker-filter-all").checked)
        tryVerify(function() { return findChild(picker.contentObject, "visual-icon-builtin:bank.cmb") !== null })
        search.text = ""
        verify(item(picker, "asset-picker-filter-all").checked)
    }

    function test_accountPickerMonogramAndImageModes() {
        var picker = createTemporaryObject(assetPickerComponent, testCase)
        var spy = createTemporaryObject(resultSpy, testCase, { target: picker })
        picker.openForAccount(0, "", "", "微信钱包", undefined)
        tryVerify(function() { return picker.isOpen && picker.contentObject !== null })
        click(picker, "asset-picker-mode-text")
        compare(picker.mode, "text")
        var field = item(picker, "asset-picker-custom-text-input")
        field.text = "招商银"
        compare(field.text, "招商")
        compare(picker.iconKey, "text:招商")
        click(picker, "asset-picker-text-chip-💳")
        compare(picker.iconKey, "text:💳")
        field.text = ""
        compare(picker.iconKey, picker.lastPresetIconKey)
        click(picker, "asset-picker-mode-image")
        compare(picker.mode, "image")
        verify(item(picker, "asset-picker-upload-image-btn").visible)
        click(picker, "visual-picker-confirm")
        tryCompare(spy, "count", 1)
        compare(spy.signalArguments[0][0].icon, "wechat_pay")
    }

    function test_bankCardPickerOffersAutoMatchAndNoImageMode() {
        var picker = createTemporaryObject(assetPickerComponent, testCase)
        var spy = createTemporaryObject(resultSpy, testCase, { target: picker })
        picker.openForBankCard(1, "", "", "")
        tryVerify(function() { return picker.isOpen && picker.contentObject !== null })
        compare(picker.previewName, "信用卡预览")
        compare(picker.presetFilter, "banks")
        compare(findChild(picker.contentObject, "asset-picker-mode-image"), null)
        click(picker, "bank-card-picker-reset-auto")
        tryCompare(spy, "count", 1)
        compare(spy.signalArguments[0][0].icon, "")
        compare(spy.signalArguments[0][0].colorHex, "")
    }

    function test_pickersOpenAsBottomSheetsOnPhoneSizedWindows() {
        const savedWidth = Adaptive.windowWidth, savedHeight = Adaptive.windowHeight, savedOverride = Adaptive.desktopOverride
        Adaptive.desktopOverride = false
        Adaptive.windowWidth = 400
        Adaptive.windowHeight = 760
        try {
            var picker = createTemporaryObject(assetPickerComponent, testCase)
            var spy = createTemporaryObject(resultSpy, testCase, { target: picker })
            picker.openForAccount(0, "#123456", "", "工资卡", undefined)
            tryVerify(function() { return picker.isOpen && picker.contentObject !== null })
            verify(!picker.isDialog)
            verify(picker.popup.height <= picker.popup.parent.height * 0.86 + 1)
            // No close button in a sheet; the preview and confirm are there.
            verify(!item(picker, "visual-picker-close").visible)
            verify(picker.colorLocked)
            click(picker, "visual-picker-confirm")
            tryCompare(spy, "count", 1)
            compare(spy.signalArguments[0][0].colorHex, "#123456")
            verify(!picker.isOpen)
        } finally {
            Adaptive.desktopOverride = savedOverride
            Adaptive.windowWidth = savedWidth
            Adaptive.windowHeight = savedHeight
        }
    }
}
