// The visual resolution of categories, accounts, bank cards and record types.
#include "ui/icons/visual_resolution.h"

#include "ui/icons/custom_account_image.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace zm::icons {
namespace {

// Checks how stored keys, stored colours, names and numeric types or kinds are turned into the
// key, label, colour and glyph or logo to show. For categories, accounts and bank cards a usable
// stored value wins over what the name suggests, and the type or kind decides when the name tells
// nothing. Record types differ in that a refund or a transfer can override the stored key or the
// name. none() and text() build the optional arguments, so each call shows which values are stored
// and which are absent.
std::optional<QString> none() { return std::nullopt; }
std::optional<QString> text(const char* s) { return QString::fromUtf8(s); }

TEST(CatalogColor, ParseAndFormat)
{
    EXPECT_EQ(tryParseCatalogColor(text("#f80")), QColor(0xFF, 0x88, 0x00));
    EXPECT_EQ(tryParseCatalogColor(text(" 0x1677ff ")), QColor(0x16, 0x77, 0xFF));
    EXPECT_EQ(tryParseCatalogColor(text("0X1677FF")), QColor(0x16, 0x77, 0xFF));
    // Eight digits carry the alpha first. An alpha of 00 is read as fully opaque, so such a colour
    // does not turn invisible, while 80 in the next check is kept.
    EXPECT_EQ(tryParseCatalogColor(text("001677FF")), QColor(0x16, 0x77, 0xFF, 0xFF));
    EXPECT_EQ(tryParseCatalogColor(text("801677FF"))->alpha(), 0x80);
    // "#+12345" has six characters after the hash, so a check of the length alone would accept it.
    for (const char* bad : {"#12345", "#1234567", "#GGGGGG", "", "   ", "#+12345"})
        EXPECT_FALSE(tryParseCatalogColor(text(bad)).has_value()) << bad;
    EXPECT_FALSE(tryParseCatalogColor(none()).has_value());
    // The alpha 80 is dropped from the text, so formatting a translucent colour and parsing it
    // again gives an opaque one.
    EXPECT_EQ(formatCatalogColorHex(QColor::fromRgba(0x801677FFu)), QStringLiteral("#1677FF"));
    // Leading zeros are kept, so the text has six digits even for a very dark colour.
    EXPECT_EQ(formatCatalogColorHex(QColor::fromRgba(0xFF00000Au)), QStringLiteral("#00000A"));
}

TEST(CatalogColor, DeterministicColourForName)
{
    // The exact values are pinned because a change of the hash or of the palette order would
    // recolour names that have no colour of their own. An empty name still gets a colour.
    EXPECT_EQ(formatCatalogColorHex(deterministicColorForName(QStringLiteral("a"))), QStringLiteral("#8D6E63"));
    EXPECT_EQ(formatCatalogColorHex(deterministicColorForName(QString())), QStringLiteral("#5C6BC0"));
    EXPECT_EQ(deterministicColorForName(QStringLiteral("杂项")), deterministicColorForName(QStringLiteral("杂项")));
    ASSERT_EQ(catalogPalette().size(), 20);
}

TEST(CategoryVisual, Resolution)
{
    auto v = resolveCategoryVisual(none(), none(), QStringLiteral("早餐"), 0);
    EXPECT_EQ(v.key, QStringLiteral("breakfast"));
    EXPECT_EQ(v.colorHex, QStringLiteral("#FFA726"));
    EXPECT_EQ(v.glyph, QStringLiteral("bakery_dining_rounded"));
    // The part after the dot is tried first; in the next case it is "其他", which says nothing, so
    // the part before it decides.
    EXPECT_EQ(resolveCategoryVisual(none(), none(), QStringLiteral("餐饮·早餐"), 0).key, QStringLiteral("breakfast"));
    v = resolveCategoryVisual(none(), none(), QStringLiteral("餐饮·其他"), 0);
    EXPECT_EQ(v.key, QStringLiteral("restaurant"));
    EXPECT_EQ(v.colorHex, QStringLiteral("#FF7043"));
    v = resolveCategoryVisual(none(), none(), QStringLiteral("杂项（旧）"), 0);
    EXPECT_EQ(v.key, QStringLiteral("category"));
    // The bracketed suffix is removed before the colour is derived, so the old and the plain name
    // share one colour.
    EXPECT_EQ(v.color, deterministicColorForName(QStringLiteral("杂项")));
    // An unknown name of type 1 gets a fixed key and colour instead of one derived from the name
    // as for type 0.
    v = resolveCategoryVisual(none(), none(), QStringLiteral("意外之财"), 1);
    EXPECT_EQ(v.key, QStringLiteral("account_balance_wallet"));
    EXPECT_EQ(v.colorHex, QStringLiteral("#2E7D32"));
    // A key with no colour: the name's keyword colour wins over the entry's.
    v = resolveCategoryVisual(none(), text("restaurant"), QStringLiteral("工资"), 1);
    // Key and colour come from different sources here: the glyph from the stored key, the colour
    // from the name.
    EXPECT_EQ(v.glyph, QStringLiteral("restaurant_rounded"));
    EXPECT_EQ(v.colorHex, QStringLiteral("#2E7D32"));
    // A stored colour beats both the name's colour and the entry's.
    v = resolveCategoryVisual(text("#123456"), text("restaurant"), QStringLiteral("工资"), 1);
    EXPECT_EQ(v.colorHex, QStringLiteral("#123456"));
    // A legacy numeric key; the parent key when the name tells nothing.
    EXPECT_EQ(resolveCategoryVisual(none(), text("12"), QStringLiteral("x"), 0).key, QStringLiteral("phone_android"));
    v = resolveCategoryVisual(none(), none(), QStringLiteral("其他"), 0, text("pets"));
    EXPECT_EQ(v.key, QStringLiteral("pets"));
    EXPECT_EQ(v.colorHex, QStringLiteral("#8D6E63"));
    // A stored colour also wins when the key comes from the parent.
    EXPECT_EQ(resolveCategoryVisual(text("#ABCDEF"), none(), QStringLiteral("其他"), 0, text("pets")).colorHex,
              QStringLiteral("#ABCDEF"));
}

TEST(RecordTypeVisual, Resolution)
{
    // Type 2 ignores the category name: "餐饮" would otherwise give a food entry.
    auto v = resolveRecordTypeVisual(none(), none(), text("餐饮"), false, none(), 2, 0);
    EXPECT_EQ(v.label, QStringLiteral("转账"));
    EXPECT_EQ(v.colorHex, QStringLiteral("#1677FF"));
    v = resolveRecordTypeVisual(none(), none(), text("退款"), false, none(), 0, 0);
    EXPECT_EQ(v.key, QStringLiteral("refund"));
    EXPECT_EQ(v.glyph, QStringLiteral("reply_rounded"));
    // The flag alone makes it a refund, despite a stored key, a food name and type 1. In the case
    // before, the name was enough without the flag.
    EXPECT_EQ(resolveRecordTypeVisual(none(), text("restaurant"), text("餐饮"), true, none(), 1, 0).key,
              QStringLiteral("refund"));
    // "未分类" counts as having no category, so the type supplies both label and colour, and the
    // stored black is not used.
    v = resolveRecordTypeVisual(text("#000000"), none(), text("未分类"), false, none(), 0, 0);
    EXPECT_EQ(v.label, QStringLiteral("支出"));
    EXPECT_EQ(v.colorHex, QStringLiteral("#FF7043"));
    v = resolveRecordTypeVisual(none(), none(), text("奖金"), false, none(), 1, 0);
    EXPECT_EQ(v.key, QStringLiteral("emoji_events"));
    v = resolveRecordTypeVisual(none(), none(), text("意外之财"), false, none(), 9, 0);
    EXPECT_EQ(v.key, QStringLiteral("account_balance_wallet")); // advance income counts as income
    // For type 10 the last argument picks the colour: 1 gives the green that income has, 0 gives
    // amber.
    EXPECT_EQ(resolveRecordTypeVisual(none(), none(), none(), false, none(), 10, 1).colorHex,
              QStringLiteral("#2E7D32"));
    EXPECT_EQ(resolveRecordTypeVisual(none(), none(), none(), false, none(), 10, 0).colorHex,
              QStringLiteral("#F59E0B"));
    EXPECT_EQ(resolveRecordTypeVisual(none(), none(), none(), false, none(), 17, 0).label, QStringLiteral("定存收益"));
    // An unknown type falls back to the expense label instead of failing.
    EXPECT_EQ(resolveRecordTypeVisual(none(), none(), none(), false, none(), 99, 0).label, QStringLiteral("支出"));
}

// Encodes a real 8 x 8 picture in memory, so the decoding path is tested with valid data and
// without a file on disk.
QString pngDataText()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

TEST(AssetVisual, Resolution)
{
    // The stored key wins over the name "零钱", and label, logo and glyph all follow the key.
    auto v = resolveAssetVisual(0, QStringLiteral("零钱"), none(), text("wechat_pay"));
    EXPECT_EQ(v.vectorAssetPath, QStringLiteral("assets/icons/wechat.svg"));
    EXPECT_EQ(v.key, QStringLiteral("wechat_pay"));
    EXPECT_EQ(v.label, QStringLiteral("微信钱包"));
    EXPECT_EQ(v.glyph, QStringLiteral("chat_bubble_rounded"));
    EXPECT_EQ(v.insetFraction, 0.18);

    v = resolveAssetVisual(0, QStringLiteral("x"), none(), text("cat:coffee"));
    EXPECT_EQ(v.key, QStringLiteral("cat:coffee"));
    EXPECT_EQ(v.label, QStringLiteral("咖啡茶饮"));
    EXPECT_EQ(v.colorHex, QStringLiteral("#8D6E63"));
    // A bare key in another letter case is accepted and returned in its normal form with the
    // "cat:" prefix.
    EXPECT_EQ(resolveAssetVisual(0, QStringLiteral("x"), none(), text("Coffee")).key, QStringLiteral("cat:coffee"));

    v = resolveAssetVisual(0, QStringLiteral("招行卡"), none(), text("text:招行"));
    EXPECT_EQ(v.monogram, QStringLiteral("招行"));
    EXPECT_EQ(v.label, QStringLiteral("文字「招行」"));
    EXPECT_EQ(v.glyph, QStringLiteral("account_balance_rounded")); // bank_card kind

    // "text:" alone falls through to the name.
    v = resolveAssetVisual(0, QStringLiteral("备用金"), none(), text("text:"));
    EXPECT_EQ(v.key, QStringLiteral("cash"));
    EXPECT_FALSE(v.monogram.has_value());

    v = resolveAssetVisual(0, QStringLiteral("招商银行"));
    EXPECT_EQ(v.key, QStringLiteral("builtin:bank.cmb"));
    EXPECT_EQ(v.vectorAssetPath, QStringLiteral("assets/icons/banks/cmb.svg"));
    EXPECT_EQ(v.colorHex, QStringLiteral("#E50113"));
    EXPECT_EQ(v.label, QStringLiteral("招商银行"));
    // The kind changes the glyph for the same bank name: a credit card for kind 6.
    EXPECT_EQ(resolveAssetVisual(6, QStringLiteral("招商银行")).glyph, QStringLiteral("credit_card_rounded"));

    v = resolveAssetVisual(0, QStringLiteral("备用金"));
    EXPECT_EQ(v.key, QStringLiteral("cash"));
    EXPECT_EQ(v.colorHex, QStringLiteral("#43A047"));
    EXPECT_FALSE(v.vectorAssetPath.has_value());
    // A kind entry that is also a vector icon draws the logo.
    EXPECT_EQ(resolveAssetVisual(0, QStringLiteral("花呗")).vectorAssetPath, QStringLiteral("assets/icons/huabei.svg"));
    // A stored colour replaces the entry's own colour.
    EXPECT_EQ(resolveAssetVisual(0, QStringLiteral("花呗"), text("#010203")).colorHex, QStringLiteral("#010203"));
    // A personal name matches no entry, so kind 4 decides the key.
    EXPECT_EQ(resolveAssetVisual(4, QStringLiteral("张三"), none(), none(), 99).key, QStringLiteral("lend"));

    const QString picture = pngDataText();
    v = resolveAssetVisual(6, QStringLiteral("我的卡"), none(), picture);
    EXPECT_EQ(v.label, QStringLiteral("自定义图片"));
    EXPECT_TRUE(v.imageBytes.has_value());
    // The key stays the complete picture text, so it can be stored again unchanged.
    EXPECT_EQ(v.key, picture);
    // The glyph still follows the kind even though a picture is present.
    EXPECT_EQ(v.glyph, QStringLiteral("credit_card_rounded"));
    // A picture text that does not decode falls through.
    EXPECT_EQ(resolveAssetVisual(0, QStringLiteral("备用金"), none(), text("data:image/png;base64,aGk=")).key,
              QStringLiteral("cash"));
}

TEST(BankCardVisual, Resolution)
{
    // One stored text holds both parts, the colour before the bar and the icon key after "icon:".
    // The name matches no bank, so the logo comes from the stored key alone and recognized stays
    // false.
    auto v = resolveBankCardVisual(text("#E50113|icon:builtin:bank.cmb"), QStringLiteral("随便"), 0);
    EXPECT_EQ(v.storedIconKey, QStringLiteral("builtin:bank.cmb"));
    EXPECT_FALSE(v.recognized);
    EXPECT_EQ(v.visual.vectorAssetPath, QStringLiteral("assets/icons/banks/cmb.svg"));

    // The reverse case: nothing is stored and the name finds the bank, so recognized is true and
    // there is no stored key to report.
    v = resolveBankCardVisual(none(), QStringLiteral("招商银行"), 0);
    EXPECT_TRUE(v.recognized);
    EXPECT_FALSE(v.storedIconKey.has_value());
    EXPECT_EQ(v.visual.key, QStringLiteral("builtin:bank.cmb"));

    // A text without an icon part is just a colour. With no bank found, the last argument picks
    // the generic entry: 1 gives "credit_card", 0 gives "bank_card" below.
    v = resolveBankCardVisual(text("#123456"), QStringLiteral("某某卡"), 1);
    EXPECT_FALSE(v.recognized);
    EXPECT_EQ(v.visual.key, QStringLiteral("credit_card"));
    EXPECT_EQ(v.visual.colorHex, QStringLiteral("#123456"));
    EXPECT_EQ(resolveBankCardVisual(none(), QStringLiteral("某某卡"), 0).visual.key, QStringLiteral("bank_card"));
}

TEST(AvatarColours, ForegroundAndDarkTheme)
{
    // Light yellow gets a slightly translucent black, alpha DD or 221 of 255, and dark blue gets
    // white.
    EXPECT_EQ(selectedForegroundOn(QColor(0xFF, 0xEB, 0x3B)), QColor::fromRgba(0xDD000000u));
    EXPECT_EQ(selectedForegroundOn(QColor(0x1A, 0x1F, 0x71)), QColor(Qt::white));
    // The dark theme swaps this deep green for a lighter one; the light theme leaves it alone, and
    // the blue in the last check stays as it is even in the dark theme.
    EXPECT_EQ(unselectedAvatarColor(QColor(0x2E, 0x7D, 0x32), true), QColor(0x66, 0xBB, 0x6A));
    EXPECT_EQ(unselectedAvatarColor(QColor(0x2E, 0x7D, 0x32), false), QColor(0x2E, 0x7D, 0x32));
    EXPECT_EQ(unselectedAvatarColor(QColor(0x42, 0xA5, 0xF5), true), QColor(0x42, 0xA5, 0xF5));
}

} // namespace
} // namespace zm::icons
