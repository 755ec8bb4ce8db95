/*
 * Checks the live queries behind the annual report against a fixture ledger. The tests write rows,
 * open a watch whose results and errors land in a collector, wait for a given number of emissions
 * and compare the newest one. Later writes to the tables must make the same watch emit again,
 * which is how live updates and the recovery from an error are proved. The collector is declared
 * before its subscription throughout, so the callbacks have a live target until the watch ends.
 */
#include "data/report/annual_report_queries.h"
#include "data/ledger/row_queries_fixture.h"
#include "support/local_time.h"

namespace zm::test {
using namespace zm::report;
namespace {

class AnnualReportQueriesTest : public RowQueriesFixture {
public:
    AnnualReportQueries queries{database};

    // Turns the watch into a single read: it subscribes, waits for the first emission and drops
    // the subscription on return. A later call therefore sees rows added in between.
    std::vector<int> years(std::optional<qint64> book = std::nullopt)
    {
        Collected<std::vector<int>> seen;
        auto sub = queries.watchAvailableYears(book, seen.onResult(), seen.onError());
        EXPECT_TRUE(seen.waitFor(1));
        EXPECT_TRUE(seen.errors.empty());
        // Without a result an empty list is returned, so the caller reports a mismatch instead of
        // reading the last element of nothing.
        return seen.values.empty() ? std::vector<int>{} : seen.last();
    }

    // Keeps the order of the items, so one comparison checks both which records came and how they
    // are sorted.
    static QStringList ids(const AnnualReportQueries::Items& items)
    {
        QStringList out;
        for (const AnnualRecordItem& i : items)
            out << i.entry.recordId;
        return out;
    }
};

TEST_F(AnnualReportQueriesTest, AvailableYearsAlwaysHoldTheCurrentYear)
{
    // The fixture's clock is in 2026.
    EXPECT_EQ(years(), std::vector<int>{2026});
    // A record of type 15 does not widen the range; otherwise the list would reach back to 2019.
    addRecord({.id = "receipt", .type = 15, .time = localMs(2019, 6, 1)});
    EXPECT_EQ(years(), std::vector<int>{2026});

    addRecord({.id = "old", .time = localMs(2023, 3, 1)});
    // The years form an unbroken run: only 2023 has a record, but 2024 and 2025 are listed as
    // well.
    EXPECT_EQ(years(), (std::vector<int>{2026, 2025, 2024, 2023}));
    addRecord({.id = "next", .time = localMs(2027, 1, 1), .book = 2});
    // A record later than the clock extends the list upwards, past the current year.
    EXPECT_EQ(years(), (std::vector<int>{2027, 2026, 2025, 2024, 2023}));
    EXPECT_EQ(years(1), (std::vector<int>{2026, 2025, 2024, 2023}));
    // Book 2 holds a single record of 2027, and the current year still joins it.
    EXPECT_EQ(years(2), (std::vector<int>{2027, 2026}));

    // The given records lie within 2019, so the range is stretched up to the current year 2025.
    EXPECT_EQ(AnnualReportQueries::yearsBetween(localMs(2019, 1, 1), localMs(2019, 12, 31), 2025),
              (std::vector<int>{2025, 2024, 2023, 2022, 2021, 2020, 2019}));
}

TEST_F(AnnualReportQueriesTest, YearsFollowNewRecords)
{
    Collected<std::vector<int>> seen;
    auto sub = queries.watchAvailableYears(std::nullopt, seen.onResult(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    // The write alone has to cause the second emission, on a subscription opened before the row
    // existed.
    addRecord({.id = "old", .time = localMs(2024, 3, 1)});
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen.last(), (std::vector<int>{2026, 2025, 2024}));
}

TEST_F(AnnualReportQueriesTest, RecordsJoinTheTopLevelCategoryAndTheFundingAccount)
{
    const qint64 top = addCategory(QStringLiteral("餐饮"), -1, QStringLiteral("food"));
    const qint64 child = addCategory(QStringLiteral("午餐"), top, QStringLiteral("lunch"));
    const qint64 orphanParent = addCategory(QStringLiteral("旧"), -1, QStringLiteral("old"));
    const qint64 orphan = addCategory(QStringLiteral("孤儿"), orphanParent, QStringLiteral("orphan"));
    // The parent is deleted only after the child was created under it, which leaves a child
    // pointing at a missing row.
    exec(QStringLiteral("DELETE FROM record_category WHERE id = ?1"), {orphanParent});
    const qint64 bank = addAsset(QStringLiteral("银行卡"));
    const qint64 wallet = addAsset(QStringLiteral("钱包"));
    const qint64 loan = addAsset(QStringLiteral("借款"), 4);
    // The records below are placed milliseconds apart around this time, from +6 down to -2, so the
    // expected order is fixed wherever the times differ.
    const qint64 t = localMs(2025, 5, 1, 12);

    addRecord({.id = "child", .time = t + 6, .asset = bank, .category = child});
    addRecord({.id = "orphan", .time = t + 5, .category = orphan});
    addRecord({.id = "gone", .time = t + 4, .asset = 999, .category = 999});
    // The loan account, of type 4, is the source here and the bank the target.
    addRecord({.id = "loanOut", .type = 2, .time = t + 3, .from = loan, .to = bank});
    addRecord({.id = "reimb", .type = 3, .time = t + 2, .asset = wallet, .from = bank});
    addRecord({.id = "allLoans", .type = 7, .time = t + 1, .from = loan, .to = 998});
    addRecord({.id = "receipt", .type = 15, .time = t});
    // These two share a time, so the record id decides: the larger one, b, comes before a.
    addRecord({.id = "b", .time = t - 1});
    addRecord({.id = "a", .time = t - 1});
    addRecord({.id = "otherBook", .time = t - 2, .book = 2});

    Collected<AnnualReportQueries::Items> seen;
    // The upper bound is the last millisecond of 2025; passing midnight itself would let in a
    // record of the new year.
    auto sub =
        queries.watchAnnualRecords(1, localMs(2025, 1, 1), localMs(2026, 1, 1) - 1, seen.onResult(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    ASSERT_TRUE(seen.errors.empty());
    const AnnualReportQueries::Items& items = seen.last();
    // Two records are left out: the receipt for its type and otherBook because only book 1 is
    // asked for.
    EXPECT_EQ(ids(items), (QStringList{"child", "orphan", "gone", "loanOut", "reimb", "allLoans", "b", "a"}));

    // The lunch record reports under its parent, with the id, name and icon all taken from the
    // top-level row.
    EXPECT_EQ(items[0].categoryId, top);
    EXPECT_EQ(items[0].categoryName, std::optional<QString>(QStringLiteral("餐饮")));
    EXPECT_EQ(items[0].categoryIcon, std::optional<QString>(QStringLiteral("food")));
    EXPECT_EQ(items[0].assetName, std::optional<QString>(QStringLiteral("银行卡")));
    // a child whose parent row is gone reports under itself
    EXPECT_EQ(items[1].categoryId, orphan);
    EXPECT_EQ(items[1].categoryName, std::optional<QString>(QStringLiteral("孤儿")));
    EXPECT_EQ(items[1].categoryIcon, std::optional<QString>(QStringLiteral("orphan")));
    // a missing category and account give no names
    EXPECT_EQ(items[2].categoryId, 999);
    EXPECT_FALSE(items[2].categoryName.has_value());
    EXPECT_FALSE(items[2].assetName.has_value());
    // a loan account never funds: the bank account is named
    EXPECT_EQ(items[3].assetName, std::optional<QString>(QStringLiteral("银行卡")));
    // a reimbursable expense names its source account first
    EXPECT_EQ(items[4].assetName, std::optional<QString>(QStringLiteral("银行卡")));
    // One side is a loan and the other an account that does not exist, so nothing remains to be
    // named.
    EXPECT_FALSE(items[5].assetName.has_value());

    // renaming an account runs the statement again
    exec(QStringLiteral("UPDATE asset SET name = '工资卡' WHERE id = ?1"), {bank});
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen.last()[0].assetName, std::optional<QString>(QStringLiteral("工资卡")));

    Collected<AnnualReportQueries::Items> all;
    auto sub2 = queries.watchAnnualRecords(std::nullopt, localMs(2025, 1, 1), localMs(2026, 1, 1) - 1, all.onResult(),
                                           all.onError());
    ASSERT_TRUE(all.waitFor(1));
    // Without a book filter otherBook joins the eight records from before. The receipt stays out
    // here too.
    EXPECT_EQ(all.last().size(), 9u);
}

TEST_F(AnnualReportQueriesTest, ReportUsesTheBillingYearOfTheClampedStartDay)
{
    const qint64 food = addCategory(QStringLiteral("餐饮"));
    // The amounts 100, 20, 3 and 4 give a different sum for each selection, so a wrong total shows
    // which record slipped in. The times sit right on both edges of the year that starts on 5
    // January.
    addRecord({.id = "first", .money = 100, .time = localMs(2024, 1, 5), .category = food});
    addRecord({.id = "last", .money = 20, .time = localMs(2025, 1, 4, 23, 59, 59, 999), .category = food});
    addRecord({.id = "after", .money = 3, .time = localMs(2025, 1, 5), .category = food});
    addRecord({.id = "before", .money = 4, .time = localMs(2024, 1, 4, 23, 59, 59, 999), .category = food});

    // Returns -1 when no report arrives, a value none of the expected totals has.
    auto totalFor = [&](int startDay, int year) {
        Collected<AnnualReportResult> seen;
        auto sub = queries.watchAnnualReport(1, startDay, year, seen.onResult(), seen.onError());
        EXPECT_TRUE(seen.waitFor(1));
        EXPECT_TRUE(seen.errors.empty());
        return seen.values.empty() ? BigInt(-1) : seen.last().totalExpenseMinor;
    };
    // With start day 5 the year 2024 runs from 5 January 2024 to the last millisecond of 4 January
    // 2025: 100 + 20 = 120.
    EXPECT_EQ(totalFor(5, 2024), BigInt(120));
    // 0 counts as 1 and 31 as 28
    EXPECT_EQ(totalFor(0, 2024), BigInt(100 + 4));
    // Day 28 makes the year run from 28 January 2024 to 27 January 2025. Both records of early
    // January 2024 drop out and both of January 2025 come in, 20 + 3.
    EXPECT_EQ(totalFor(31, 2024), BigInt(20 + 3));
}

TEST_F(AnnualReportQueriesTest, BadLinksFailOnlyTheirYearAndTheStreamRecovers)
{
    addRecord({.id = "ok", .time = localMs(2024, 6, 1)});
    // The text is valid JSON, but an array, which the report refuses as link data.
    addRecord({.id = "bad", .time = localMs(2025, 6, 1), .rel = QStringLiteral("[1]")});

    Collected<AnnualReportResult> good;
    auto a = queries.watchAnnualReport(std::nullopt, 1, 2024, good.onResult(), good.onError());
    ASSERT_TRUE(good.waitFor(1));
    EXPECT_TRUE(good.errors.empty());

    Collected<AnnualReportResult> broken;
    auto b = queries.watchAnnualReport(std::nullopt, 1, 2025, broken.onResult(), broken.onError());
    // The collector counts errors as emissions too, so this wait is satisfied by the failure
    // alone.
    ASSERT_TRUE(broken.waitFor(1));
    ASSERT_EQ(broken.errors.size(), 1u);
    EXPECT_FAILURE(std::rethrow_exception(broken.errors[0]), corruptData, "账单关联信息格式损坏");

    // The subscription is the one that failed above. Repairing the row must run the query again
    // and deliver a value as the second emission, so an error must not end the watch.
    exec(QStringLiteral("UPDATE record SET rel_info = NULL WHERE record_id = 'bad'"));
    ASSERT_TRUE(broken.waitFor(2));
    ASSERT_EQ(broken.values.size(), 1u);
    EXPECT_EQ(broken.last().totalExpenseMinor, BigInt(100));
}

} // namespace
} // namespace zm::test
