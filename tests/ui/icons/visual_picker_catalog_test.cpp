// The icon library of the visual pickers: tiles, account sections and the
// sections shown for a query or a filter.
#include "ui/icons/visual_picker_catalog.h"

#include <gtest/gtest.h>

namespace zm::icons {
namespace {

// Pins the contents of the picker library by tile counts, icon keys and section titles. titles()
// reduces a list of sections to its titles, so one comparison covers both which sections appear
// and in what order, and hasTile() then looks for an icon key inside one section. The cases go
// from the plain tile lists to the order by account kind, then to the sections for a filter and
// finally to those for a search text.
QStringList titles(const QList<PickerSection>& sections)
{
    QStringList out;
    for (const PickerSection& s : sections)
        out.append(s.title);
    return out;
}

bool hasTile(const PickerSection& section, const QString& iconKey)
{
    for (const PickerTileSpec& t : section.tiles) {
        if (t.iconKey == iconKey)
            return true;
    }
    return false;
}

TEST(VisualPickerCatalog, TileLists)
{
    // The counts 19 and 194 come back inside section titles further down, so adding a bank means
    // changing both places.
    EXPECT_EQ(reviewedBankPickerTiles().size(), 19);
    EXPECT_EQ(libraryBankPickerTiles().size(), 194);
    EXPECT_EQ(categoryPickerTiles().size(), 60);
    EXPECT_EQ(categoryPickerTiles().first().iconKey, QStringLiteral("cat:restaurant"));
    EXPECT_EQ(categoryPickerTiles().first().testKey, QStringLiteral("visual-icon-cat-restaurant"));
    // The six short keys are account tiles, so 22 extra tiles remain.
    EXPECT_EQ(extraVectorPickerTiles().size(), 22);
    EXPECT_EQ(extraVectorPickerTiles().first().iconKey, QStringLiteral("builtin:pay.yuebao"));
    // The tile is fetched by position, which pins the order of the reviewed banks as well.
    const PickerTileSpec& cmb = reviewedBankPickerTiles()[6];
    EXPECT_EQ(cmb.iconKey, QStringLiteral("builtin:bank.cmb"));
    // The colon of a builtin key stays in the test key, while "cat:restaurant" above turns into
    // "cat-restaurant".
    EXPECT_EQ(cmb.testKey, QStringLiteral("visual-icon-builtin:bank.cmb"));
    EXPECT_EQ(cmb.searchWords, (QStringList{"cmb", "招行", "CMB"}));
    EXPECT_EQ(accountPickerTiles(QStringLiteral("normal")).size(), 24);
    EXPECT_EQ(accountPickerTiles(QStringLiteral("credit")).size(), 5);
    EXPECT_EQ(accountPickerTiles(QStringLiteral("debt")).size(), 3);
}

TEST(VisualPickerCatalog, AccountSectionsFollowTheAccountKind)
{
    // The section that fits the kind moves to the front, and the other two keep their order from
    // the last case, the one for kind 0.
    EXPECT_EQ(titles(orderedAccountSections(6)), (QStringList{"信用账户", "资金账户", "借贷账户"}));
    EXPECT_EQ(titles(orderedAccountSections(4)), (QStringList{"借贷账户", "资金账户", "信用账户"}));
    EXPECT_EQ(titles(orderedAccountSections(0)), (QStringList{"资金账户", "信用账户", "借贷账户"}));
}

TEST(VisualPickerCatalog, SectionsByFilter)
{
    EXPECT_EQ(
        titles(visiblePresetSections({}, AssetPresetFilter::all, 0)),
        (QStringList{"资金账户", "信用账户", "借贷账户", "常用银行与平台", "更多通用图标", "扩展银行与机构库 (194)"}));
    // A query of blanks counts as no query, so the filter alone picks the sections.
    EXPECT_EQ(titles(visiblePresetSections(QStringLiteral("  "), AssetPresetFilter::banks, 0)),
              (QStringList{"常用商业银行 (19)", "扩展银行与机构库 (194)"}));
    EXPECT_EQ(titles(visiblePresetSections({}, AssetPresetFilter::accounts, 6)),
              (QStringList{"信用账户", "资金账户", "借贷账户", "支付与平台徽标"}));
    EXPECT_EQ(titles(visiblePresetSections({}, AssetPresetFilter::general, 0)), (QStringList{"更多通用图标"}));
}

TEST(VisualPickerCatalog, SectionsByQuery)
{
    // A query reaches beyond the filter: general without a query shows one section of general
    // icons, yet here a bank is found.
    auto sections = visiblePresetSections(QStringLiteral("招"), AssetPresetFilter::general, 0);
    ASSERT_FALSE(sections.isEmpty());
    // Only the start is compared, so the number of matches in the title may change.
    EXPECT_TRUE(sections.first().title.startsWith(QStringLiteral("常用银行 (")));
    EXPECT_TRUE(hasTile(sections.first(), QStringLiteral("builtin:bank.cmb")));

    sections = visiblePresetSections(QStringLiteral("CMB"), AssetPresetFilter::all, 0);
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_TRUE(hasTile(sections.first(), QStringLiteral("builtin:bank.cmb")));

    sections = visiblePresetSections(QStringLiteral("wechat"), AssetPresetFilter::all, 0);
    ASSERT_EQ(titles(sections), (QStringList{"支付与账户 (1)"}));
    EXPECT_TRUE(hasTile(sections.first(), QStringLiteral("wechat_pay")));

    // One query can match in both bank lists; the reviewed match comes before the library one.
    sections = visiblePresetSections(QStringLiteral("上海"), AssetPresetFilter::all, 0);
    ASSERT_EQ(sections.size(), 2);
    EXPECT_TRUE(hasTile(sections[0], QStringLiteral("builtin:bank.spdb")));
    EXPECT_TRUE(hasTile(sections[1], QStringLiteral("builtin:bank-icon.bosc")));

    // Without a match there are no sections at all, rather than sections without tiles.
    EXPECT_TRUE(visiblePresetSections(QStringLiteral("zzzz-nothing"), AssetPresetFilter::all, 0).isEmpty());
}

} // namespace
} // namespace zm::icons
