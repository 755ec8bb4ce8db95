/*
 * Checks the word lists that turn the text of a bill into a spending or income category. The first
 * test fixes the size of each group and the order of the compiled rules, since matching depends on
 * both. The next ones follow a text to an ordered list of candidate names and from there to the id
 * of a category the user can see. The time of day adds a meal to dining texts unless the text
 * names one itself, so the last test checks the hour limits in two time zones.
 */
#include "domain/auto_bill/category_lexicon.h"
#include "support/local_time.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;
using zm::test::localMs;

namespace {

// Builds the expected candidates. Their order is part of every comparison, because earlier names
// are preferred.
QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* n : list)
        out << QString::fromUtf8(n);
    return out;
}

// A slash in the test text stands for a line break, which lets a case describe a bill of several
// lines in one literal.
QStringList candidates(const char* text, qint64 at, bool income = false)
{
    return inferCategoryCandidatesFromLexicon(QString::fromUtf8(text).replace(u'/', u'\n'), income, at);
}

// The defaults describe a visible top-level expense category; parent 0 means it has no parent.
CategoryLexiconItem item(qint64 id, const char* name, qint64 parent = 0, bool hidden = false,
                         ledger::RecordType type = ledger::RecordType::expense)
{
    return {id, QString::fromUtf8(name), ledger::recordTypeCode(type), parent, hidden};
}

} // namespace

TEST(CategoryLexiconTest, WordCountsPerGroupAndEachWordInOneGroup)
{
    struct Count {
        const char* key;
        int own, brands, generic;
    };
    // Rows are compared with the groups by index, so a new group needs its row at the same
    // position, and any change to a word list needs its count and the totals below adjusted.
    const Count table[] = {
        {"expense_breakfast", 42, 0, 0},
        {"expense_lunch", 8, 0, 0},
        {"expense_dinner", 5, 0, 0},
        {"expense_late_night", 35, 0, 0},
        {"expense_dining_hotpot_cuisine", 160, 45, 20},
        {"expense_fast_food_takeout", 126, 23, 22},
        {"expense_coffee_tea", 86, 23, 9},
        {"expense_bakery_snacks", 89, 21, 12},
        {"expense_groceries_fresh", 40, 0, 9},
        {"expense_supermarket_convenience", 71, 18, 12},
        {"expense_daily_household", 54, 0, 7},
        {"expense_ecommerce_malls", 53, 20, 11},
        {"expense_electronics_appliances", 66, 23, 10},
        {"expense_apparel_beauty", 97, 22, 16},
        {"expense_maternal_baby", 28, 0, 6},
        {"expense_public_transit", 48, 0, 8},
        {"expense_taxi_ridehail", 34, 0, 6},
        {"expense_rail_flight", 55, 0, 8},
        {"expense_auto_fuel_parking", 60, 0, 16},
        {"expense_utilities", 32, 0, 11},
        {"expense_rent_property_home", 49, 0, 11},
        {"expense_telecom", 22, 0, 9},
        {"expense_entertainment_subscriptions", 85, 0, 26},
        {"expense_hotel_travel", 72, 0, 23},
        {"expense_sports_fitness", 30, 0, 13},
        {"expense_medical_pharmacy", 64, 0, 34},
        {"expense_books_education", 43, 0, 13},
        {"expense_courier_logistics", 23, 0, 13},
        {"expense_pets_salon", 29, 0, 11},
        {"expense_red_packets_gifts", 17, 0, 7},
        {"expense_charity", 15, 0, 8},
        {"income_salary", 11, 0, 4},
        {"income_bonus", 16, 0, 7},
        {"income_reimburse", 8, 0, 1},
        {"income_freelance", 14, 0, 5},
        {"income_investment", 11, 0, 6},
        {"income_secondhand", 8, 0, 4},
        {"income_refund_cashback", 11, 0, 5},
        {"income_red_packets", 11, 0, 1},
    };
    const auto& groups = categoryLexiconGroups();
    // This must stop the test on failure, because the loop reads 39 entries from both the groups
    // and the table.
    ASSERT_EQ(groups.size(), 39);
    // Maps each word, trimmed and in lower case, to the group that holds it. A second group
    // claiming the same word fails the check, as the text would then point to two categories; a
    // repeat within one group is allowed.
    QHash<QString, QString> owner;
    int own = 0, brands = 0, generic = 0;
    for (int i = 0; i < 39; ++i) {
        const auto& g = groups[i];
        EXPECT_EQ(g.key, QLatin1String(table[i].key));
        const QStringList b = categoryLexiconBrandNames(g.key);
        const QStringList w = categoryLexiconGenericWords(g.key);
        EXPECT_EQ(g.keywords.size(), table[i].own) << table[i].key;
        EXPECT_EQ(b.size(), table[i].brands) << table[i].key;
        EXPECT_EQ(w.size(), table[i].generic) << table[i].key;
        own += int(g.keywords.size());
        brands += int(b.size());
        generic += int(w.size());
        for (const QString& word : g.keywords + b + w) {
            const QString key = word.trimmed().toLower();
            EXPECT_FALSE(key.isEmpty()) << table[i].key;
            const auto it = owner.constFind(key);
            // The message dereferences the iterator, which is sound because it is evaluated only
            // on failure, and the check can fail only when an entry was found.
            EXPECT_TRUE(it == owner.constEnd() || *it == g.key)
                << word.toStdString() << " in " << table[i].key << " and " << it->toStdString();
            owner.insert(key, g.key);
        }
    }
    // The three totals add up to 2307 listed words, while 2304 rules are compiled. The difference
    // of three is the number of repeats inside a group.
    EXPECT_EQ(own, 1728);
    EXPECT_EQ(brands, 195);
    EXPECT_EQ(generic, 384);
    // A word a group lists twice (a brand that is also a common word) compiles once.
    EXPECT_EQ(compiledLexiconRules().size(), owner.size());
    EXPECT_EQ(compiledLexiconRules().size(), 2304);
    // Longest first; the two low-priority groups behind the others of one length.
    const auto& rules = compiledLexiconRules();
    // Comparing neighbours is enough to prove the whole order: lengths must not grow, and within
    // one length no word of the two shop groups may stand before a word of another group. With
    // longer words first, a specific word is tried before a shorter one it contains.
    for (qsizetype i = 1; i < rules.size(); ++i) {
        ASSERT_GE(rules[i - 1].keyword.size(), rules[i].keyword.size());
        if (rules[i - 1].keyword.size() == rules[i].keyword.size()) {
            const bool lowBefore = rules[i - 1].group->key == u"expense_ecommerce_malls"
                || rules[i - 1].group->key == u"expense_supermarket_convenience";
            const bool lowAfter = rules[i].group->key == u"expense_ecommerce_malls"
                || rules[i].group->key == u"expense_supermarket_convenience";
            EXPECT_FALSE(lowBefore && !lowAfter) << rules[i].keyword.toStdString();
        }
    }
}

TEST(CategoryLexiconTest, CandidateNames)
{
    struct Case {
        const char* text;
        qint64 at;
        bool income;
        QStringList expected;
    };
    // With equal lengths the goods beat the shop, so 京东 with 耳机 gives electronics in either order,
    // and 京东 alone gives online shopping. At 12:30 a dining text gets 午餐 in front. A breakfast
    // word gives 早餐 even at 15:00, and 晚饭 gives 晚餐 even at 9:00, so the text outranks the clock.
    // The salary text finds nothing unless it is read as income.
    const Case cases[] = {
        {"海底捞 消费 356", localMs(2026, 3, 2, 12, 30), false,
         names({"午餐", "火锅", "正餐", "聚餐", "下馆子", "餐饮"})},
        {"湘菜馆 120", localMs(2026, 3, 2, 12, 30), false, names({"午餐", "火锅", "正餐", "聚餐", "下馆子", "餐饮"})},
        {"巴比馒头 6", localMs(2026, 3, 2, 15, 0), false, names({"早餐", "早点", "三餐", "餐饮"})},
        {"晚饭 叮咚买菜 45", localMs(2026, 3, 2, 9, 0), false,
         names({"晚餐", "买菜生鲜", "买菜", "生鲜", "水果", "餐饮"})},
        {"京东 耳机 299", 0, false, names({"数码电器", "数码", "电子产品", "家用电器", "购物"})},
        {"耳机 京东", 0, false, names({"数码电器", "数码", "电子产品", "家用电器", "购物"})},
        {"京东 299", 0, false, names({"网购电商", "网购", "商场百货", "购物"})},
        {"工资入账 8000", 0, true, names({"工资薪水", "薪资收入", "基本工资", "工资"})},
        {"工资入账 8000", 0, false, {}},
        {"  ", 0, false, {}},
        {"支付方式：肯德基", localMs(2026, 3, 2, 19, 0), false,
         names({"晚餐", "快餐", "外卖", "简餐", "三餐", "餐饮"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(candidates(c.text, c.at, c.income), c.expected) << c.text;
    // The bank on the payment line must not displace the shop on the first line; the candidates
    // still start with the meal for 19:00.
    const QStringList kfc = candidates("肯德基/支付方式：招商银行储蓄卡", localMs(2026, 3, 2, 19, 0));
    ASSERT_FALSE(kfc.isEmpty());
    EXPECT_EQ(kfc.first(), QStringLiteral("晚餐"));
}

TEST(CategoryLexiconTest, VisibleCategoryChoice)
{
    const qint64 noon = localMs(2026, 3, 2, 12, 30);
    const QList<CategoryLexiconItem> dining{item(1, "餐饮"), item(2, "火锅", 1), item(3, "午餐", 1)};
    using ledger::RecordType;
    // Both texts produce the same candidate names in the test above, with 午餐 first. Yet 海底捞
    // selects the child 火锅 while 湘菜馆 selects 午餐, so the choice among visible categories also
    // weighs the text itself and not just the list.
    EXPECT_EQ(matchVisibleCategoryFromLexicon(QStringLiteral("海底捞 消费 356"), dining, noon, RecordType::expense), 2);
    EXPECT_EQ(matchVisibleCategoryFromLexicon(QStringLiteral("湘菜馆 120"), dining, noon, RecordType::expense), 3);
    // With no child to choose, the search runs on to the last candidate, 餐饮, which matches
    // although the category name has blanks around it.
    EXPECT_EQ(
        matchVisibleCategoryFromLexicon(QStringLiteral("湘菜馆 120"), {item(1, " 餐饮 ")}, noon, RecordType::expense),
        1);
    // A transfer gets no category, even for a text that finds one as an expense.
    EXPECT_EQ(matchVisibleCategoryFromLexicon(QStringLiteral("海底捞"), dining, noon, RecordType::transfer),
              std::nullopt);
    // A barbecue cue puts 烧烤 first.
    EXPECT_EQ(matchVisibleCategoryFromLexicon(QStringLiteral("汉拿山烤肉"), {item(1, "餐饮"), item(4, "烧烤", 1)}, noon,
                                              RecordType::expense),
              4);
    // A child under a hidden parent, or one of the other kind, is never chosen.
    const QList<CategoryLexiconItem> hidden{item(1, "餐饮", 0, true), item(3, "午餐", 1), item(5, "正餐")};
    // 午餐 is the earlier candidate, but it goes with its hidden parent, which leaves the top-level
    // 正餐.
    EXPECT_EQ(matchVisibleCategoryFromLexicon(QStringLiteral("湘菜馆"), hidden, noon, RecordType::expense), 5);
    const QList<CategoryLexiconItem> otherKind{item(1, "餐饮", 0, false, RecordType::income), item(3, "午餐", 1)};
    // The parent is an income category, so its expense child is dropped along with it and nothing
    // remains.
    EXPECT_EQ(matchVisibleCategoryFromLexicon(QStringLiteral("湘菜馆"), otherKind, noon, RecordType::expense),
              std::nullopt);
    // A child named 早餐 before a top-level 早餐.
    const QList<CategoryLexiconItem> breakfast{item(7, "早餐"), item(1, "餐饮"), item(8, "早餐", 1)};
    // Category 7 stands first in the list and carries the same name, so list order does not decide
    // here.
    EXPECT_EQ(matchVisibleCategoryFromLexicon(QStringLiteral("巴比馒头"), breakfast, noon, RecordType::expense), 8);
    // Income reads the income groups; ids of 0 or less and blank names are dropped.
    const QList<CategoryLexiconItem> income{item(0, "工资", 0, false, RecordType::income),
                                            item(9, "工资", 0, false, RecordType::income), item(10, " ")};
    // The entry with id 0 has the right name and comes first. Were it kept, it could be returned
    // in place of 9.
    EXPECT_EQ(matchVisibleCategoryFromLexicon(QStringLiteral("代发工资"), income, noon, RecordType::income), 9);

    // The accessor form reads any category objects.
    struct Row {
        int id;
        const char* name;
        int parent;
    };
    // The lambdas read the id, the hidden flag, the name and the parent, and the last one the
    // type, where 0 is an expense. Swapping two of them could still compile, as several return
    // integers.
    const std::vector<Row> rows{{1, "餐饮", 0}, {2, "火锅", 1}};
    EXPECT_EQ(matchVisibleCategoryFromLexicon(
                  QStringLiteral("海底捞"), rows, [](const Row& r) { return r.id; }, [](const Row&) { return false; },
                  [](const Row& r) { return QString::fromUtf8(r.name); }, [](const Row& r) { return r.parent; }, noon,
                  RecordType::expense, [](const Row&) { return 0; }),
              2);
}

TEST(CategoryLexiconTest, MealsByTimeAndText)
{
    struct Case {
        int h, m;
        const char* meal; // null: none
    };
    // The cases sit on both sides of each limit: breakfast from 5:00, lunch from 10:30, nothing
    // from 14:30, dinner from 16:30, and late night from 21:00 through 4:59 across midnight.
    const Case cases[] = {
        {10, 29, "早餐"}, {10, 30, "午餐"}, {14, 30, nullptr}, {16, 29, nullptr}, {16, 30, "晚餐"},
        {21, 0, "夜宵"},  {4, 59, "夜宵"},  {5, 0, "早餐"},    {20, 59, "晚餐"},  {14, 29, "午餐"},
    };
    for (const char* zone : {"Asia/Shanghai", "America/New_York"}) {
        // The zone has to be pinned before the times are built, since both the building and the
        // lookup read local time.
        test::ScopedTimeZone pin(zone);
        for (const auto& c : cases) {
            // A day on which New York moves its clocks, and one in winter.
            for (const QDate day : {QDate(2026, 3, 8), QDate(2026, 1, 15)}) {
                // The time is built from its local parts. On the day the clocks go forward, 5:00
                // is just four hours after midnight, so a lookup that counted elapsed hours would
                // answer 夜宵 instead of 早餐.
                const qint64 at = test::localDt(day.year(), day.month(), day.day(), c.h, c.m).toMSecsSinceEpoch();
                const auto got = inferMealSubcategoryForTime(at);
                if (c.meal)
                    EXPECT_EQ(got, QString::fromUtf8(c.meal)) << zone << " " << c.h << ":" << c.m;
                else
                    EXPECT_FALSE(got.has_value()) << zone << " " << c.h << ":" << c.m;
            }
        }
    }
    // Zero means that no time is known; it is not read as the first moment of 1970.
    EXPECT_FALSE(inferMealSubcategoryForTime(0).has_value());
    EXPECT_FALSE(inferMealSubcategoryForTime(std::nullopt).has_value());
    // Different words for a meal come back as one standard name, and a text with two meals gives a
    // single answer.
    EXPECT_EQ(explicitMealInText(QStringLiteral("早茶 午饭")), QStringLiteral("早餐"));
    EXPECT_EQ(explicitMealInText(QStringLiteral("年夜饭")), QStringLiteral("晚餐"));
    EXPECT_EQ(explicitMealInText(QStringLiteral("宵夜")), QStringLiteral("夜宵"));
    EXPECT_FALSE(explicitMealInText(QStringLiteral("咖啡")).has_value());
}
