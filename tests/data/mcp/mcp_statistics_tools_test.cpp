/*
 * Calls the statistics and budget tools by name with JSON arguments and checks their JSON answers.
 * The fixture fills a ledger with a few records of March 2025, and several tests add records or
 * budgets before they call a tool. Money is compared in minor units written as strings, so 100.00
 * is "10000", and shares are in basis points, where 10000 is 100%. Refusals come back as an object
 * with an error text. Budget writes are sent with the full access tier.
 */
#include "data/mcp/mcp_tool_fixture.h"

#include "domain/ledger/account_codes.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"

namespace zm::test {
using namespace zm::mcp;
namespace {

// March 2025 in the default book: 100.00 on 现金 tagged 甲 and 乙, 50.00 on
// 保险柜 (hidden) tagged with the hidden 丙, 30.00 of income, and a balance
// adjustment and a reimbursement receipt that never count.
class McpStatisticsTest : public McpToolFixture {
public:
    McpStatisticsTest()
    {
        // The ids are kept in the fixture because the SQL below and the tests need them. The
        // account is hidden after its expense is booked, so the record stands in an account that
        // was hidden later.
        buildLedger(database, [this](LedgerBuilder& b) {
            cash = b.account(QStringLiteral("现金"));
            safe = b.account(QStringLiteral("保险柜"));
            dining = b.firstCategory();
            tagA = b.tag(QStringLiteral("甲"));
            tagB = b.tag(QStringLiteral("乙"));
            tagC = b.tag(QStringLiteral("丙"));
            b.expense(cash, 10000, localMs(2025, 3, 5, 12), {.categoryId = dining, .tagIds = {tagA, tagB}});
            b.expense(safe, 5000, localMs(2025, 3, 6, 12), {.categoryId = dining, .tagIds = {tagC}});
            b.income(cash, 3000, localMs(2025, 3, 7, 12));
            b.accountStatus(safe, ledger::kAccountHidden);
        });
        exec(QStringLiteral("UPDATE tag SET hidden = 1 WHERE tag_id = ?1"), {tagC});
        // Both rows carry 999.00, more than all the other records together, so counting either of
        // them would show at once in the totals. They are written with plain SQL instead of the
        // builder.
        for (const qint64 type : {4, 15})
            exec(QStringLiteral("INSERT INTO record (record_id, type, money_minor, remark, record_time, asset_id, "
                                "account_book_id, create_date) VALUES (?1, ?2, 99900, '', ?3, ?4, 1, ?3)"),
                 {QStringLiteral("never-%1").arg(type), type, localMs(2025, 3, 8), cash});
    }

    Json statistics(const Json& arguments) { return call(QStringLiteral("get_statistics"), arguments); }
    Json budgets(const Json& arguments) { return call(QStringLiteral("get_budgets"), arguments); }
    // Passes the full access tier, because upsert_budget is refused under the default one.
    Json upsert(const Json& arguments)
    {
        return call(QStringLiteral("upsert_budget"), arguments, McpPermissionTier::fullAccess);
    }

    // Filled by the constructor; the zeros and empty strings do not last into a test.
    qint64 cash = 0, safe = 0, dining = 0;
    QString tagA, tagB, tagC;
};

// Month and day without leading zeros are accepted as input; the answer writes them padded, as
// 2025-03-01.
const Json kMarch = Json::object({{"start_date", "2025-3-1"}, {"end_date", "2025-3-31"}});

TEST_F(McpStatisticsTest, StatisticsCountHiddenAccountsButNeverAdjustmentsOrReceipts)
{
    const Json answer = statistics(kMarch);
    ASSERT_TRUE(answer.contains("summary")) << answer.dump();
    EXPECT_EQ(answer["scope"], "日常账本");
    EXPECT_EQ(answer["start_ms"], localMs(2025, 3, 1));
    // The end day is included to its last millisecond.
    EXPECT_EQ(answer["end_ms"], localMs(2025, 3, 31, 23, 59, 59, 999));
    EXPECT_EQ(answer["start_date"], "2025-03-01");
    // Comparing the dumped text also fixes the order of the keys and which values are strings. The
    // balance is 3000 - 15000 = -12000, and the daily average is 15000 / 31 days = 483.87, rounded
    // to 484.
    EXPECT_EQ(answer["summary"].dump(),
              R"({"income_minor":"3000","income_decimal":"30.00","expense_minor":"15000","expense_decimal":"150.00",)"
              R"("balance_minor":"-12000","balance_decimal":"-120.00","income_count":1,"expense_count":2,)"
              R"("daily_average_expense_minor":"484","daily_average_expense_decimal":"4.84"})");
    const Json& expense = answer["category_stats"]["expense"];
    ASSERT_EQ(expense.size(), 1u);
    EXPECT_EQ(expense[0]["category_id"], dining);
    EXPECT_EQ(expense[0]["money_minor"], "15000");
    // Two records, so the expense of the hidden account is counted too.
    EXPECT_EQ(expense[0]["count"], 2);
    EXPECT_EQ(expense[0]["ratio_text"], "100.00%");
    // Both visible tags carry the whole 100.00: the record counts once in the
    // total; the hidden tag has no row.
    const Json& tags = answer["tag_stats"]["expense"];
    ASSERT_EQ(tags.size(), 2u) << tags.dump();
    for (const Json& row : tags) {
        EXPECT_EQ(row["money_minor"], "10000");
        // The base is the 100.00 that carries visible tags, not the whole 150.00. Each tag
        // therefore has the full share, and the shares add up to more than 100%.
        EXPECT_EQ(row["ratio_basis_points"], 10000);
        EXPECT_EQ(row["parent_name"], nullptr);
    }
    // Each expense of the range has a category, so the key is left out rather than given as zero.
    EXPECT_FALSE(answer["category_stats"].contains("uncategorized_expense_minor"));
    // A reversed range is answered with an error object and nothing else; the dates are not
    // swapped.
    EXPECT_EQ(statistics(Json::object({{"start_date", "2025-3-31"}, {"end_date", "2025-3-1"}})),
              Json::object({{"error", "结束日期不能早于起始日期"}}));
}

// A short range among many tag links reads the links of its own records; a
// long one reads every link once. Both give the links of the range alone,
// in one book or in all, and both rankings from one pass.
TEST_F(McpStatisticsTest, TagRankingsReadOnlyTheRangesLinksHoweverTheyAreRead)
{
    qint64 travelBook = 0;
    buildLedger(database, [&](LedgerBuilder& b) {
        // Amounts run from 100 to 2000 and add up to 21000 over 20 records. The months wrap after
        // December, so i = 12 falls in January again and all the records stay within 2024.
        for (int i = 0; i < 20; ++i)
            b.expense(cash, 100 * (i + 1), localMs(2024, i % 12 + 1, 10, 12), {.tagIds = {tagA}});
        // One income record with two tags, which has to appear under both with its full 2000.
        b.income(cash, 2000, localMs(2024, 5, 1, 12), {.tagIds = {tagB, tagA}});
        travelBook = b.book(QStringLiteral("旅行"));
        // The same account but another book: this 700 counts in March when all books are asked
        // for, and not otherwise.
        b.expense(cash, 700, localMs(2025, 3, 9, 12), {.bookId = travelBook, .tagIds = {tagB}});
    });
    // Flattens each row to "tag money count share", so that a whole ranking, its order included,
    // is compared at once.
    const auto rows = [](const Json& ranking) {
        std::vector<std::string> out;
        for (const Json& row : ranking)
            out.push_back(row["tag_id"].get<std::string>() + " " + row["money_minor"].get<std::string>() + " "
                          + std::to_string(row["count"].get<int>()) + " "
                          + std::to_string(row["ratio_basis_points"].get<int>()));
        return out;
    };
    const std::string a = tagA.toStdString(), b = tagB.toStdString();
    // Shares are taken of the distinct tagged records. In March over all books 乙 has 10000 + 700 =
    // 10700, which is also the total, and 甲 has 10000 / 10700 = 93.46%, given as 9346. Over two
    // years in one book 甲 has 21000 + 10000 = 31000 from 21 records, and 乙 has 10000 / 31000 =
    // 3226. With equal amounts 甲 comes first.
    const struct {
        const char* name;
        Json arguments;
        std::vector<std::string> expense;
        std::vector<std::string> income;
    } cases[] = {
        {"March, one book", kMarch, {a + " 10000 1 10000", b + " 10000 1 10000"}, {}},
        {"March, all books",
         Json::object({{"start_date", "2025-3-1"}, {"end_date", "2025-3-31"}, {"all_books", true}}),
         {b + " 10700 2 10000", a + " 10000 1 9346"},
         {}},
        {"two years, one book",
         Json::object({{"start_date", "2024-1-1"}, {"end_date", "2025-12-31"}}),
         {a + " 31000 21 10000", b + " 10000 1 3226"},
         {a + " 2000 1 10000", b + " 2000 1 10000"}},
        {"2024, all books",
         Json::object({{"start_date", "2024-1-1"}, {"end_date", "2024-12-31"}, {"all_books", true}}),
         {a + " 21000 20 10000"},
         {a + " 2000 1 10000", b + " 2000 1 10000"}},
    };
    for (const auto& c : cases) {
        const Json answer = statistics(c.arguments);
        ASSERT_TRUE(answer.contains("tag_stats")) << c.name << answer.dump();
        EXPECT_EQ(rows(answer["tag_stats"]["expense"]), c.expense) << c.name;
        EXPECT_EQ(rows(answer["tag_stats"]["income"]), c.income) << c.name;
    }
}

TEST_F(McpStatisticsTest, AnEmptyRangeGivesZerosAndTheDefaultRangeFollowsTheStartDay)
{
    const Json empty = statistics(Json::object({{"start_date", "2024-06-01"}, {"end_date", "2024-06-30"}}));
    EXPECT_EQ(empty["summary"]["expense_minor"], "0");
    EXPECT_EQ(empty["summary"]["income_count"], 0);
    // No records give an average of 0, not a missing key.
    EXPECT_EQ(empty["summary"]["daily_average_expense_minor"], "0");
    EXPECT_EQ(empty["category_stats"].dump(), R"({"expense":[],"income":[]})");
    EXPECT_EQ(empty["tag_stats"].dump(), R"({"expense":[],"income":[]})");

    // Today is 5 January 2026: a book starting on the 10th is in the month
    // from 10 December.
    buildLedger(database, [](LedgerBuilder& b) { b.book(QStringLiteral("月中"), 10); });
    // No dates are given, so the start day of the named book decides the range.
    const Json book = statistics(Json::object({{"book", "月中"}}));
    EXPECT_EQ(book["start_ms"], localMs(2025, 12, 10));
    // The period ends on the day before the next start day, the 9th, at its last millisecond.
    EXPECT_EQ(book["end_ms"], localMs(2026, 1, 9, 23, 59, 59, 999));
    // With all_books the named book still sets the period, while the scope covers every book and
    // book_id is null.
    const Json all = statistics(Json::object({{"book", "月中"}, {"all_books", true}}));
    EXPECT_EQ(all["scope"], "all_books");
    EXPECT_EQ(all["book_id"], nullptr);
    EXPECT_EQ(all["start_ms"], localMs(2025, 12, 10));
}

TEST_F(McpStatisticsTest, BudgetPeriodsAndTheirRefusals)
{
    struct Case {
        const char* section;
        QString expected; // the section key, or the error
    };
    // "2025-03" and "2025-3" lead to the same key, and spaces around the text are dropped. Month
    // 13 and the year 1969 have the right form but are out of range, so each gets its own message;
    // the slash fails on the form itself.
    const std::vector<Case> cases{
        {"2025-03", QStringLiteral("2025-3")},
        {"2025-3", QStringLiteral("2025-3")},
        {" 2025 ", QStringLiteral("2025")},
        {"2025-13", QStringLiteral("无效的预算月份：2025-13")},
        {"1969", QStringLiteral("无效的预算年份：1969")},
        {"2025/03", QStringLiteral(R"(预算周期格式须为 "YYYY-M"（月度）或 "YYYY"（年度），收到：2025/03)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        const Json answer = budgets(Json::object({{"section", c.section}}));
        // One comparison serves both kinds of case: the error text if there is one, otherwise the
        // section key.
        const Json& value = answer.contains("error") ? answer["error"] : answer["section"];
        EXPECT_EQ(QString::fromStdString(value.get<std::string>()), c.expected);
    }
    const Json year = budgets(Json::object({{"section", "2025"}}));
    EXPECT_EQ(year["mode"], "yearly");
    EXPECT_EQ(year["period_start_date"], "2025-01-01");
    EXPECT_EQ(year["period_end_date"], "2025-12-31");
    // Without a section the current month is used, January 2026 in this fixture; a month without a
    // budget gives null for the total.
    const Json current = budgets(Json::object());
    EXPECT_EQ(current["mode"], "monthly");
    EXPECT_EQ(current["section"], "2026-1");
    EXPECT_EQ(current["total_budget"], nullptr);
}

TEST_F(McpStatisticsTest, BudgetUsageShowsOverspendingAndZeroAmounts)
{
    // A third expense brings March to 10000 + 5000 + 10000 = 25000.
    buildLedger(database,
                [this](LedgerBuilder& b) { b.expense(cash, 10000, localMs(2025, 3, 9), {.categoryId = dining}); });
    ASSERT_TRUE(upsert(Json::object({{"section", "2025-3"}, {"amount", "100.00"}})).contains("budget_id"));
    // The amount may be text or a number, and a zero budget is allowed. "2025-03" has to land in
    // the same month as the "2025-3" above.
    const Json zero = upsert(Json::object({{"section", "2025-03"}, {"amount", 0}, {"category", "餐饮"}}));
    ASSERT_EQ(zero["budget_type"], 1) << zero.dump();
    const Json answer = budgets(Json::object({{"section", "2025-3"}}));
    const Json& total = answer["total_budget"];
    EXPECT_EQ(total["used_minor"], "25000");
    // 10000 - 25000 = -15000: the remainder may go below zero and is not cut off there.
    EXPECT_EQ(total["remaining_decimal"], "-150.00");
    EXPECT_EQ(total["is_overspent"], true);
    // 25000 / 10000 is 250%, so the usage is not capped at 100% either.
    EXPECT_EQ(total["usage_basis_points"], 25000);
    EXPECT_EQ(total["usage_percent_text"], "250.00%");
    EXPECT_EQ(total["bill_count"], 3);
    ASSERT_EQ(answer["category_budgets"].size(), 1u);
    // There is no quotient for a budget of 0; with spending against it the usage is given as 100%.
    EXPECT_EQ(answer["category_budgets"][0]["usage_basis_points"], 10000);
    EXPECT_EQ(answer["category_budgets"][0]["category_name"], "餐饮");
}

TEST_F(McpStatisticsTest, BudgetWritesSettleTheirFlagsAndRefuseWhatTheyCannotSet)
{
    // Asking for forward alone also turns auto_copy on, since forward depends on it.
    const Json first = upsert(Json::object({{"section", "2025-3"}, {"amount", "800"}, {"forward", true}}));
    EXPECT_EQ(first["auto_copy"], true);
    EXPECT_EQ(first["forward"], true);
    // The same section again updates the existing budget, as the equal id shows. Turning auto_copy
    // off takes forward with it.
    const Json second = upsert(Json::object({{"section", "2025-3"}, {"amount", "800"}, {"auto_copy", false}}));
    EXPECT_EQ(second["budget_id"], first["budget_id"]);
    EXPECT_EQ(second["auto_copy"], false);
    EXPECT_EQ(second["forward"], false);
    // Read back through the other tool, to show that the settled flag was stored and not just
    // returned.
    EXPECT_EQ(budgets(Json::object({{"section", "2025-3"}}))["total_budget"]["forward"], false);

    struct Case {
        Json arguments;
        QString message;
    };
    // Each case breaks one rule. An explicit forward=true with auto_copy=false is refused as a
    // contradiction, whereas auto_copy=false alone was accepted above. "Weekly" comes back in
    // lower case, so the type is lowered before it is looked up.
    const std::vector<Case> cases{
        {Json::object({{"amount", "1"}, {"budget_type", "expense"}}),
         QStringLiteral("设置分类预算时必须指定 category")},
        {Json::object({{"amount", "1"}, {"budget_type", "saving"}, {"category", "餐饮"}}),
         QStringLiteral("支出分类“餐饮”不能设置为储蓄/收入预算")},
        {Json::object({{"amount", "1"}, {"budget_type", "total"}, {"category", "餐饮"}}),
         QStringLiteral("指定了 category 时不能将 budget_type 设为 total(0)")},
        {Json::object({{"amount", "1"}, {"budget_type", "Weekly"}}), QStringLiteral("无效的预算类型参数：weekly")},
        {Json::object({{"amount", "1"}, {"category", "不存在"}}),
         QStringLiteral("在账本“日常账本”中找不到分类：不存在")},
        {Json::object({{"amount", "1"}, {"forward", true}, {"auto_copy", false}}),
         QStringLiteral("开启结余自动结转（forward=true）时必须同时开启自动复制（auto_copy=true）")},
        {Json::object(), QStringLiteral("缺少金额参数：amount")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        // The whole object is compared, so a refusal carries nothing besides its error.
        EXPECT_EQ(upsert(c.arguments), Json::object({{"error", c.message.toStdString()}}));
    }

    // An unknown id is reported as an error, not as a deletion that did nothing.
    EXPECT_EQ(call(QStringLiteral("delete_budget"), Json::object({{"budget_id", 42}}), McpPermissionTier::fullAccess),
              Json::object({{"error", "找不到待删除的预算项：42"}}));
    const Json deleted = call(QStringLiteral("delete_budget"), Json::object({{"budget_id", first["budget_id"]}}),
                              McpPermissionTier::fullAccess);
    EXPECT_EQ(deleted["deleted"], true);
    // One deletion empties the table: the second upsert added no row, and the refused ones wrote
    // none.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM budget")), 0);
    // Budgets need the full tier.
    EXPECT_TRUE(call(QStringLiteral("upsert_budget"), Json::object({{"amount", "1"}}))["error"].get<std::string>().find(
                    "权限拒绝")
                == 0);
}

} // namespace
} // namespace zm::test
