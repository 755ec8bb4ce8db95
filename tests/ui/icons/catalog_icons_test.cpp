// The icon tables and keyword rules of categories and accounts.
#include "ui/icons/catalog_icons.h"

#include <QSet>

#include <gtest/gtest.h>

namespace zm::icons {
namespace {

// Pins the icon tables and the matching of names to icons with literal expectations. The
// catalogues come first with their sizes, ends and groups, then the normalising of icon keys, then
// the keyword matchers for categories and accounts, and last the fallback by account type. The
// matchers run over tables of cases in which a null expectation stands for no match, so the loops
// branch on it before they touch a result. The tests share no state and can run in any order.
TEST(IconTables, CatalogueShape)
{
    EXPECT_EQ(categoryIconGroups().size(), 8);
    // Stops the test on a wrong size, since first() and last() below must not be called on an
    // empty list.
    ASSERT_EQ(categoryIconCatalog().size(), 60);
    EXPECT_EQ(categoryIconCatalog().first().key, QStringLiteral("restaurant"));
    EXPECT_EQ(categoryIconCatalog().last().key, QStringLiteral("category"));
    // The key and the glyph are separate names: the key breakfast is drawn with
    // bakery_dining_rounded.
    EXPECT_EQ(categorySpecByKey(QStringLiteral("breakfast"))->glyph, QStringLiteral("bakery_dining_rounded"));
    EXPECT_EQ(categorySpecByKey(QStringLiteral("coffee"))->glyph, QStringLiteral("coffee_rounded"));
    ASSERT_EQ(assetIconCatalog().size(), 32);
    // The set folds the 32 entries into their distinct groups, so both a missing group and an
    // unexpected fourth one fail the comparison.
    QSet<QString> groups;
    for (const AssetIconSpec& s : assetIconCatalog())
        groups.insert(s.group);
    EXPECT_EQ(groups, (QSet<QString>{"normal", "credit", "debt"}));
    EXPECT_EQ(assetSpecByKey(QStringLiteral("wechat_pay"))->glyph, QStringLiteral("chat_bubble_rounded"));
    EXPECT_EQ(assetSpecByKey(QStringLiteral("nope")), nullptr);
}

TEST(IconTables, NormalizeIconKey)
{
    // MENUBOOK has no change of case to split at, yet must give menu_book just as menuBook does,
    // so splitting at capitals alone would not satisfy this table. Numbers are not accepted as
    // such: 1, 12 and 30 have keys, while 7 gives the empty string, the same answer as for unknown
    // or blank text.
    const std::pair<const char*, const char*> cases[] = {
        {"  Restaurant ", "restaurant"},
        {"MENUBOOK", "menu_book"},
        {"12", "phone_android"},
        {"setMeal", "set_meal"},
        {"menuBook", "menu_book"},
        {"SwapHoriz", "swap_horiz"},
        {"1", "restaurant"},
        {"30", "volunteer_activism"},
        {"7", ""},
        {"unknown", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(normalizeIconKey(QString::fromLatin1(input)), QString::fromLatin1(expected)) << input;
}

// One row for the category matcher: name and type go in, colour and key are expected back.
struct CategoryCase {
    const char* name;
    int type;
    const char* colour; // nullptr: no match
    // Read only once colour has proved non-null; rows without a match leave both null.
    const char* key;
};

TEST(IconTables, CategoryKeywordRules)
{
    // The type can change the colour and leave the icon alone: 抢红包 is #E53935 as income and
    // #F06292 as an expense, both with card_giftcard. Case counts here, as wifi费 matches and WIFI费
    // does not. Where a name holds two keywords one rule has to win: 早餐咖啡 gives breakfast, not
    // coffee.
    const CategoryCase cases[] = {
        {"餐饮", kCategoryExpense, "#FF7043", "restaurant"},
        {" 收红包 ", kCategoryExpense, "#E53935", "card_giftcard"},
        {"抢红包", kCategoryIncome, "#E53935", "card_giftcard"},
        {"抢红包", kCategoryExpense, "#F06292", "card_giftcard"},
        {"WIFI费", kCategoryExpense, nullptr, nullptr},
        {"wifi费", kCategoryExpense, "#00ACC1", "wifi"},
        {"话费充值", kCategoryExpense, "#29B6F6", "phone_android"},
        {"早餐咖啡", kCategoryExpense, "#FFA726", "breakfast"},
        {"京东白条还款", kCategoryExpense, "#EC407A", "shopping_bag"},
        {"年终奖", kCategoryIncome, "#F59E0B", "emoji_events"},
        {"发红包给朋友", kCategoryExpense, "#F06292", "redeem"},
        {"猫粮", kCategoryExpense, "#8D6E63", "pets"},
        {"个税", kCategoryExpense, "#5C6BC0", "receipt_long"},
        {"退货退款", kCategoryIncome, "#42A5F5", "swap_horiz"},
        {"ETC通行", kCategoryExpense, "#5C6BC0", "local_parking"},
        {"杂项", kCategoryExpense, nullptr, nullptr},
        {"  ", kCategoryExpense, nullptr, nullptr},
    };
    for (const CategoryCase& c : cases) {
        // The names are UTF-8 literals with Chinese characters; fromLatin1 would turn each byte
        // into a character of its own and no keyword would be found.
        const auto match = matchCategoryByKeyword(QString::fromUtf8(c.name), c.type);
        if (!c.colour) {
            EXPECT_FALSE(match.has_value()) << c.name;
            continue;
        }
        // Guards the dereferences below. A failure here ends the whole test, so the rows after it
        // are not tried.
        ASSERT_TRUE(match.has_value()) << c.name;
        // Converted to std::string so that the characters are compared and a failure prints
        // readable text.
        EXPECT_EQ(match->colorHex.toStdString(), c.colour) << c.name;
        EXPECT_EQ(match->iconKey.toStdString(), c.key) << c.name;
    }
}

// Every keyword row names a catalogue entry.
TEST(IconTables, KeywordRowsNameCatalogueEntries)
{
    for (const char* name :
         {"早餐",   "咖啡",   "蛋糕", "零食", "买菜", "酒吧", "外卖", "火锅",   "衣服", "美甲", "电脑", "手表",
          "超市",   "商场",   "网购", "加油", "停车", "机票", "高铁", "酒店",   "巴士", "单车", "打车", "地铁",
          "电费",   "水费",   "宽带", "流量", "家具", "保洁", "维修", "房租",   "电影", "音乐", "旅游", "摄影",
          "展览",   "游戏",   "篮球", "健身", "买药", "医院", "杂志", "学费",   "奶粉", "宠物", "慈善", "父母",
          "收红包", "发红包", "礼金", "工资", "奖金", "理财", "兼职", "生活费", "快递", "发票", "转账"}) {
        // Names such as 工资 and 奖金 are asked as expenses too. Here a match of any colour will do,
        // as only the key is followed further.
        const auto match = matchCategoryByKeyword(QString::fromUtf8(name), kCategoryExpense);
        ASSERT_TRUE(match.has_value()) << name;
        // A misspelt key in a keyword row still produces a match, so it shows up only when that
        // key is looked up in the catalogue.
        EXPECT_NE(categorySpecByKey(match->iconKey), nullptr) << name;
    }
}

// One row for the account matcher, whose result is a pointer into the specs or null.
struct AssetCase {
    const char* name;
    int type;
    // An absent sub-type differs from every number: 张三 with type 4 gives borrow for 100, lend for
    // 99 and no match for {}.
    std::optional<int> subType;
    const char* key; // nullptr: no match
};

TEST(IconTables, AccountKeywordRules)
{
    // The same name can depend on the type: 招商银行 is a bank_card for type 0 and a credit_card for
    // type 6, and 押金 matches for type 4 but not for 0. A keyword need not match inside a longer
    // name: 钱包 gives cash, 我的钱包 nothing. More specific names must win over their beginnings, as
    // 医保卡 gives medical_card and 医保 provident. Blanks and case do not matter in 京东 e 卡.
    const AssetCase cases[] = {
        {"招商银行信用卡", 6, {}, "credit_card"},
        {"招商银行", 0, {}, "bank_card"},
        {"招商银行", 6, {}, "credit_card"},
        {"微信零钱", 0, {}, "wechat_pay"},
        {"ETF基金", 0, {}, "stock"},
        {"我的钱包", 0, {}, nullptr},
        {"钱包", 0, {}, "cash"},
        {"押金", 0, {}, nullptr},
        {"押金", 4, {}, "iou_note"},
        {"张三", 4, 100, "borrow"},
        {"张三", 4, 99, "lend"},
        {"张三", 4, {}, nullptr},
        {"借给李四", 4, {}, "lend"},
        {"欠王五", 4, {}, "borrow"},
        {"小金库", 0, {}, "safe_box"},
        {"医保卡", 0, {}, "medical_card"},
        {"医保", 0, {}, "provident"},
        {"校园卡", 0, {}, "meal_card"},
        {"校园", 0, {}, "stored_card"},
        {"京东白条", 0, {}, "baitiao"},
        {"京东E卡", 0, {}, "gift_card"},
        {"京东 e 卡", 0, {}, "gift_card"},
        {"Huabei", 0, {}, "huabei"},
        {"美团月付", 0, {}, "credit_line"},
        {"先享后付", 0, {}, "virtual_credit"},
        {"朝朝宝", 0, {}, "wealth"},
        {"PayPal", 0, {}, "paypal_intl"},
        {"积存金", 0, {}, "gold"},
        {"指数基金定投", 0, {}, "fund"},
        {"USDT", 0, {}, "crypto"},
        {"美元账户", 0, {}, "currency_exchange"},
        {"心愿金", 0, {}, "piggy_bank"},
        {"垫付", 0, {}, "reimburse_acc"},
        {"定期存款", 0, {}, "savings"},
        {"备用金", 0, {}, "cash"},
        {"贷记卡", 0, {}, "credit_card"},
        {"工资卡", 0, {}, "bank_card"},
        {"房产", 0, {}, "property"},
        {"车辆", 0, {}, "car_asset"},
        {"保单", 0, {}, "insurance"},
        {"充值卡", 0, {}, "stored_card"},
        {"", 0, {}, nullptr},
    };
    for (const AssetCase& c : cases) {
        const AssetIconSpec* spec = matchAssetByKeyword(QString::fromUtf8(c.name), c.type, c.subType);
        if (!c.key) {
            // The message names the icon that was matched by mistake, which points to the rule
            // that caught the name.
            EXPECT_EQ(spec, nullptr) << c.name << " -> " << (spec ? spec->key.toStdString() : "");
            continue;
        }
        ASSERT_NE(spec, nullptr) << c.name;
        EXPECT_EQ(spec->key, QString::fromLatin1(c.key)) << c.name;
    }
}

TEST(IconTables, FallbackByAccountType)
{
    // The fallback returns a spec even where the name says nothing: type 4 without a sub-type
    // gives borrow, while the keyword matcher finds no match for 张三 with the same values.
    EXPECT_EQ(fallbackAssetSpecForType(6, std::nullopt).key, QStringLiteral("credit_card"));
    EXPECT_EQ(fallbackAssetSpecForType(4, 99).key, QStringLiteral("lend"));
    EXPECT_EQ(fallbackAssetSpecForType(4, std::nullopt).key, QStringLiteral("borrow"));
    EXPECT_EQ(fallbackAssetSpecForType(0, std::nullopt).key, QStringLiteral("bank_card"));
}

} // namespace
} // namespace zm::icons
