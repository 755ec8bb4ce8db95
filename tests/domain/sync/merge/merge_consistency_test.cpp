/*
 * Checks the tests that merged tables must pass before a merge is accepted: references between
 * tables, the ledger's health check, and loans repaid beyond their principal. A small ledger
 * without dangling references is the starting point, and the tests replace single tables or fields
 * in it, so a finding can be traced to that change. The two refusal functions take the merged
 * tables first and then the two sides, and compare them to tell a problem the merge created from
 * one a side already had.
 */
#include "core/failure.h"
#include "domain/sync/merge/merge_consistency.h"

#include <gtest/gtest.h>

namespace zm::sync::merge_consistency_test {
namespace {

const ledger::RateTable& rates()
{
    // The table is static, so the returned reference stays valid and the rates are built once.
    static const ledger::RateTable table = ledger::RateTable::usable({{QStringLiteral("CNY"), QStringLiteral("1")}});
    return table;
}

// A small ledger: book 1 with category 40, book 2 with category 41, asset 3,
// tag t1, record r1, plan 6.
Json ledgerTables()
{
    return Json{
        {"account_book", Json::array({{{"id", 1}, {"name", "日常"}}, {{"id", 2}, {"name", "旅行"}}})},
        {"record_category",
         Json::array({{{"id", 40}, {"account_book_id", 1}, {"name", "餐饮"}},
                      {{"id", 41}, {"account_book_id", 2}, {"name", "交通"}}})},
        {"asset", Json::array({{{"id", 3}, {"name", "现金"}, {"type", 1}, {"balance_minor", 0}}})},
        {"tag", Json::array({{{"tag_id", "t1"}, {"name", "午饭"}}})},
        {"record", Json::array({{{"record_id", "r1"}, {"type", 0}, {"money_minor", 0}, {"account_book_id", 1}}})},
        {"money_save_plan", Json::array({{{"id", 6}, {"name", "旅行"}, {"saved_money_minor", 0}}})},
    };
}

QStringList violationsWith(const char* table, const Json& row)
{
    // The row replaces the whole table instead of joining it, so rows of the sample ledger cannot
    // add findings of their own.
    Json tables = ledgerTables();
    tables[table] = Json::array({row});
    return _collectChildForeignKeyViolations(tables);
}

TEST(MergeConsistencyTest, ResolvedReferencesGiveNoViolations)
{
    EXPECT_TRUE(_collectChildForeignKeyViolations(ledgerTables()).isEmpty());
    // Missing tables count as empty; they are not an error.
    EXPECT_TRUE(_collectChildForeignKeyViolations(Json::object()).isEmpty());
}

// A finding is the table, a word for the relation and the values that failed to resolve, joined by
// bars. The asset_book link has no word and carries both of its ids.
TEST(MergeConsistencyTest, EachRelationNamesItsTableWordAndValues)
{
    struct Case {
        const char* table;
        Json row;
        QStringList expected;
    };
    // A category must belong to the row's own book: 41 exists, but in book 2, so book 1 with 41 is
    // reported, and budget type 0 skips that check. Ids of 0 or -1 mean no reference for plans and
    // remarks, yet a template without a book is reported as -1. Text ids are trimmed, so r9 is
    // named without its blanks. Mappings with a blank key, KEY_DRAFT or a padded key_config are
    // skipped even though book 9 does not exist, and unreadable map_info is passed over.
    const std::vector<Case> cases{
        {"budget", {{"book_id", 1}, {"budget_type", 1}, {"record_cat_id", 41}}, {"budget|cat|1|41"}},
        {"budget", {{"book_id", 1}, {"budget_type", 0}, {"record_cat_id", 41}}, {}},
        {"budget", {{"book_id", 9}, {"budget_type", 0}}, {"budget|book|9"}},
        {"asset_book", {{"asset_id", 8}, {"book_id", 1}}, {"asset_book|8|1"}},
        {"record_period", {{"book_id", 1}, {"tags", "t1, t2"}}, {"record_period|tag|t2"}},
        {"record_period", {{"book_id", 1}, {"tags", R"(["", 5])"}}, {"record_period|tag|5"}},
        {"record_period", {{"book_id", 1}, {"tags", "[t1, t2"}}, {"record_period|tag|[t1", "record_period|tag|t2"}},
        {"record_period",
         {{"book_id", 1}, {"cat_id", 41}, {"asset_id", 3}, {"asset_id2", 12}},
         {"record_period|cat|1|41", "record_period|asset2|12"}},
        {"installment", {{"book_id", 2}, {"cat_id", 41}, {"asset_id", 5}}, {"installment|asset|5"}},
        {"money_save_plan", {{"id", 6}, {"book_id", 0}, {"from_asset_id", 4}}, {"money_save_plan|from_asset|4"}},
        {"money_save_plan", {{"id", 6}, {"book_id", -1}}, {}},
        {"money_save_plan_record",
         {{"plan_id", 7}, {"record_id", " r9 "}, {"to_asset_id", 3}},
         {"money_save_plan_record|plan|7", "money_save_plan_record|record|r9"}},
        {"record_template", {{"name", "早餐"}}, {"record_template|book|-1"}},
        {"remark", {{"record_cat_id", 99}}, {"remark|cat|99"}},
        {"remark", {{"record_cat_id", 0}}, {}},
        {"bank_card", {{"card_asset_id", 4}}, {"bank_card|asset|4"}},
        {"stat_story", {{"book_id", 5}}, {"stat_story|book|5"}},
        {"auto_map", {{"key", "午饭"}, {"map_info", R"({"bookId":1,"mapCategoryId":41})"}}, {"auto_map|cat|1|41"}},
        {"auto_map", {{"key", "KEY_DRAFT"}, {"map_info", R"({"bookId":9})"}}, {}},
        {"auto_map", {{"key", " key_config "}, {"map_info", R"({"bookId":9})"}}, {}},
        {"auto_map", {{"key", "  "}, {"map_info", R"({"bookId":9})"}}, {}},
        {"auto_map", {{"key", "打车"}, {"map_info", "not json"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.row.dump());
        EXPECT_EQ(violationsWith(c.table, c.row), c.expected);
    }
}

TEST(MergeConsistencyTest, ViolationsAreListedOnceInRelationOrder)
{
    Json tables = ledgerTables();
    // Two equal budget rows produce one finding, and the asset_book finding comes first although
    // its table was added later.
    tables["budget"] = Json::array({{{"book_id", 1}, {"budget_type", 1}, {"record_cat_id", 41}},
                                    {{"book_id", 1}, {"budget_type", 1}, {"record_cat_id", 41}}});
    tables["asset_book"] = Json::array({{{"asset_id", 8}, {"book_id", 1}}});
    EXPECT_EQ(_collectChildForeignKeyViolations(tables), (QStringList{"asset_book|8|1", "budget|cat|1|41"}));
}

TEST(MergeConsistencyTest, TagIdsOfARawField)
{
    struct Case {
        Json value;
        QSet<QString> ids;
    };
    // Text that parses as a JSON array gives its elements, trimmed, with numbers turned into text
    // and nulls and blanks dropped. Other text is split at commas, which is why a broken array
    // keeps its bracket in the first id and an object's text becomes one id. A bare number outside
    // an array gives nothing.
    const std::vector<Case> cases{
        {nullptr, {}},
        {5, {}},
        {"   ", {}},
        {"t1, t2,,t1", {"t1", "t2"}},
        {R"(["", 5, null, " a "])", {"5", "a"}},
        {"[t1, t2", {"[t1", "t2"}},
        {R"({"a":1})", {R"({"a":1})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(_extractTagIdsFromRawField(c.value), c.ids);
    }
}

TEST(MergeConsistencyTest, HealthRowsAreReadLenientlyFromTables)
{
    Json tables = ledgerTables();
    // The id and balance arrive as text and the name as null. The reader has to accept all three,
    // or the drift below would not be found.
    tables["asset"] = Json::array(
        {{{"id", "3"}, {"name", nullptr}, {"type", 1}, {"balance_minor", "13000"}, {"init_money_minor", 10000}}});
    tables["record"] = Json::array({{{"record_id", 17}, {"type", 1}, {"money_minor", 2000}, {"asset_id", 3}}});
    tables["budget"] = Json::array({{{"id", 2}, {"extra_info", "[]"}}});
    const auto input = healthInputOfTables(tables, 0);
    ASSERT_EQ(input.records.size(), 1u);
    EXPECT_EQ(input.records[0].recordId, QStringLiteral("17"));
    // A record without a book is counted in book 1, and one without a category gets -1.
    EXPECT_EQ(input.records[0].accountBookId, 1);
    EXPECT_EQ(input.records[0].recordCatId, -1);
    EXPECT_FALSE(input.records[0].discountMinor.has_value());
    ASSERT_EQ(input.auxJsonRows.size(), 2u);
    EXPECT_EQ(input.auxJsonRows[0].rowLabel, QStringLiteral("2"));

    const auto report = _runHealthCheckOnTables(tables, rates(), 0);
    // The budget extra is an array where an object is required. The account opened with 10000 and
    // received 2000, so 12000 is expected against a stored 13000. The null name appears as empty
    // quotes in the title.
    ASSERT_EQ(report.issues.size(), 2u);
    EXPECT_EQ(report.issues[0].title, QStringLiteral("budget 扩展 JSON 损坏"));
    EXPECT_EQ(report.issues[0].detail, QStringLiteral("budget(2).extra_info 不是合法的 JSON 对象。"));
    EXPECT_EQ(report.issues[1].title, QStringLiteral("账户「」缓存余额漂移"));
    EXPECT_TRUE(report.orphanAttachmentNames.isEmpty());
}

TEST(MergeConsistencyTest, HealthCheckRaisesTheMoneyReadersFailure)
{
    Json tables = ledgerTables();
    // Half a minor unit cannot be read as money. The failure leaves the health check as an
    // exception and does not become an issue in the report.
    tables["asset"] = Json::array({{{"id", 3}, {"type", 1}, {"balance_minor", 1.5}}});
    EXPECT_THROW(_runHealthCheckOnTables(tables, rates(), 0), Failure);
}

Json loanTables(const Json& records)
{
    Json tables = ledgerTables();
    tables["asset"] = Json::array({{{"id", 3}, {"name", "现金"}, {"type", 1}},
                                   {{"id", 5}, {"name", "向老李借款"}, {"type", 4}, {"sub_type", 100}}});
    tables["record"] = records;
    return tables;
}

// Type 5 moves money out of loan account 5 into cash account 3; the other types used here move it
// back.
Json loanRecord(const char* id, int type, qint64 money, qint64 time)
{
    return {{"record_id", id},
            {"type", type},
            {"money_minor", money},
            {"record_time", time},
            {"from_asset_id", type == 5 ? 5 : 3},
            {"to_asset_id", type == 5 ? 3 : 5}};
}

TEST(MergeConsistencyTest, LoanOverRepaymentCountsOnlyPrincipalMovements)
{
    // Two repayments of 600 make 1200 against 1000 borrowed.
    const Json repaidTwice =
        Json::array({loanRecord("a", 5, 1000, 1), loanRecord("b", 7, 600, 2), loanRecord("c", 7, 600, 3)});
    EXPECT_TRUE(_isDebtAssetOverSettledInTables(5, loanTables(repaidTwice), rates()));

    // The second 600 is now type 10, which does not reduce the principal, so 600 of 1000 is repaid
    // and the loan is not over-settled.
    const Json withInterest =
        Json::array({loanRecord("a", 5, 1000, 1), loanRecord("b", 7, 600, 2), loanRecord("c", 10, 600, 3)});
    EXPECT_FALSE(_isDebtAssetOverSettledInTables(5, loanTables(withInterest), rates()));

    // An ordinary account and an id that is not in the tables both answer false, without failing.
    EXPECT_FALSE(_isDebtAssetOverSettledInTables(3, loanTables(repaidTwice), rates()));
    EXPECT_FALSE(_isDebtAssetOverSettledInTables(99, loanTables(repaidTwice), rates()));

    Json corrupt = loanTables(repaidTwice);
    // Index 1 is the loan account. Unreadable loan details must raise a failure, because answering
    // false would let the merge go on.
    corrupt["asset"][1]["loan_info"] = "{broken";
    EXPECT_THROW(_isDebtAssetOverSettledInTables(5, corrupt, rates()), Failure);
}

TEST(MergeConsistencyTest, OnlyViolationsTheMergeCreatedRefuse)
{
    Json withBudget = ledgerTables();
    withBudget["budget"] = Json::array({{{"id", 1}, {"book_id", 1}, {"budget_type", 1}, {"record_cat_id", 41}}});
    // One side deleted category 41's book link; the other added a budget for it.
    EXPECT_EQ(foreignKeyRefusal(withBudget, ledgerTables(), ledgerTables()),
              QStringLiteral("合并后存在跨表外键冲突：budget|cat|1|41"));
    // One side already had this dangling budget, so the merge did not create it and is not refused
    // for it.
    EXPECT_EQ(foreignKeyRefusal(withBudget, withBudget, ledgerTables()), std::nullopt);
    EXPECT_EQ(foreignKeyRefusal(ledgerTables(), ledgerTables(), ledgerTables()), std::nullopt);

    // A dangling asset_book link is treated more strictly: it refuses even when both sides had it
    // before the merge.
    Json danglingLink = ledgerTables();
    danglingLink["asset_book"] = Json::array({{{"asset_id", 8}, {"book_id", 1}}});
    EXPECT_EQ(foreignKeyRefusal(danglingLink, danglingLink, danglingLink),
              QStringLiteral("合并后存在跨表外键冲突：asset_book|8|1"));
}

TEST(MergeConsistencyTest, OnlyHealthWarningsTheMergeCreatedRefuseButErrorsAlways)
{
    Json drift = ledgerTables();
    // No record explains the 500, so the stored balance drifts from an expected 0. This is a
    // warning, and it stops the merge when neither side had it.
    drift["asset"][0]["balance_minor"] = 500;
    const Json clean = ledgerTables();
    EXPECT_EQ(healthCheckRefusal(drift, clean, clean, rates(), 0),
              QStringLiteral("合并后数据体检拦截：账户「现金」缓存余额漂移"));
    EXPECT_EQ(healthCheckRefusal(drift, drift, clean, rates(), 0), std::nullopt);
    EXPECT_EQ(healthCheckRefusal(clean, clean, clean, rates(), 0), std::nullopt);

    // A malformed extra is an error, not a warning, so its presence on both sides does not excuse
    // it.
    Json malformed = ledgerTables();
    malformed["account_book"][0]["extra_info"] = "[]";
    EXPECT_EQ(healthCheckRefusal(malformed, malformed, malformed, rates(), 0),
              QStringLiteral("合并后数据体检拦截：账本「日常」扩展 JSON 损坏"));
}

} // namespace
} // namespace zm::sync::merge_consistency_test
