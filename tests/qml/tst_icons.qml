import QtQuick
import QtTest
import Zorvelmoor.Features
import Zorvelmoor.Ui

TestCase {
    name: "Icons"
    when: windowShown
    width: 300
    height: 300

    Component { id: vectorComponent; SvgVectorIcon {} }
    Component { id: glyphComponent; ZorvelIcon {} }
    Component { id: assetComponent; AssetIconAvatar {} }
    Component { id: categoryComponent; CategoryIconAvatar {} }
    Component { id: cardComponent; BankCardIconAvatar {} }
    Component { id: recordComponent; RecordTypeIconAvatar {} }

    function test_vectorIconLoadsAndDraws() {
        var icon = createTemporaryObject(vectorComponent, this,
                                         { assetPath: "assets/icons/banks/icbc.svg", size: 48,
                                           fallbackIcon: "account_balance_rounded", fallbackColor: "red" })
        verify(icon !== null)
        compare(icon.width, 48)
        tryVerify(function() { return icon.ready }, 3000)
        verify(!icon.failed)
        // The mark covers the middle of the box; the corner stays empty.
        var image = grabImage(icon)
        verify(image.pixel(24, 24).a > 0.9)
    }

    function test_vectorIconFailureKeepsFallbackAndRetriesOnNewPath() {
        var icon = createTemporaryObject(vectorComponent, this,
                                         { assetPath: "assets/icons/missing.svg", size: 40,
                                           fallbackIcon: "account_balance_rounded", fallbackColor: "#FF0000" })
        tryVerify(function() { return icon.failed }, 3000)
        verify(!icon.ready)
        icon.assetPath = "assets/icons/alipay.svg"
        verify(!icon.failed)
        tryVerify(function() { return icon.ready }, 3000)
    }

    function test_glyphByName() {
        var glyph = createTemporaryObject(glyphComponent, this, { name: "receipt_long_outlined", color: "blue" })
        verify(glyph.valid)
        compare(glyph.implicitWidth, 24)
        glyph.name = "nope_rounded"
        verify(!glyph.valid)
    }

    function test_assetAvatarKinds() {
        var avatar = createTemporaryObject(assetComponent, this, { name: "招商银行", size: 48 })
        compare(avatar.kind, "vector")
        compare(avatar.visual.key, "builtin:bank.cmb")
        avatar.iconKey = "text:👨‍👩‍👧‍👦x"
        compare(avatar.kind, "monogram")
        var text = findChild(avatar, "assetAvatarMonogram")
        compare(text.text, "👨‍👩‍👧‍👦x")
        compare(text.font.pixelSize, Math.round(48 * 0.33))
        avatar.iconKey = "text:💳"
        compare(text.font.pixelSize, Math.round(48 * 0.46))
        avatar.iconKey = "cash"
        compare(avatar.kind, "glyph")
        compare(findChild(avatar, "assetAvatarGlyph").name, "payments_rounded")
    }

    function test_categoryAndRecordAvatars() {
        var category = createTemporaryObject(categoryComponent, this, { name: "咖啡", selected: true })
        compare(category.visual.key, "coffee")
        compare(findChild(category, "categoryAvatarGlyph").name, "coffee_rounded")
        var record = createTemporaryObject(recordComponent, this, { recordType: 2, categoryName: "餐饮" })
        compare(record.visual.label, "转账")
    }

    function test_bankCardAvatar() {
        var card = createTemporaryObject(cardComponent, this, { bankName: "招商银行", cardKind: 0 })
        verify(card.cardVisual.recognized)
        compare(card.kind, "vector")
        card.metaText = "#123456|icon:text:招"
        compare(card.kind, "monogram")
        compare(card.visual.colorHex, "#123456")
    }
}
