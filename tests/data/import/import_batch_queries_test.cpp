/*
 * Runs live queries over import batches against a test database and checks both their first result
 * and the results that follow a table change. Each test inserts batches and records, starts a
 * watch that delivers into a collector, then waits for a given number of deliveries before reading
 * the latest one. Later statements change the same tables while the earlier watches are still in
 * scope, so the expected delivery numbers depend on the order of the statements.
 */
#include "data/import/import_batch_queries.h"
#include "data/ledger/row_queries_fixture.h"

namespace zm::test {
using namespace zm::imports;
namespace {

class ImportBatchQueriesTest : public RowQueriesFixture {
public:
    // Built from the base fixture's database, which exists by then because base classes are
    // constructed before members.
    ImportBatchQueries queries{database};

    // The stored import_record_count is 3 for every batch, yet the tests expect live counts of 0,
    // 1 and 2, so a summary that merely echoed that column would fail.
    qint64 addBatch(qint64 importTime, bool hidden = false)
    {
        return exec(QStringLiteral("INSERT INTO import_platform (platform, import_record_count, "
                                   "import_category_count, import_time, hidden) VALUES ('账单', 3, 0, ?1, ?2)"),
                    {importTime, qint64(hidden ? 1 : 0)});
    }
    // Keeps the order of the rows, so comparing the pairs checks sorting as well as counts.
    static std::vector<std::pair<qint64, qint64>> counts(const ImportBatchQueries::Summaries& rows)
    {
        std::vector<std::pair<qint64, qint64>> out;
        for (const ImportBatchSummary& s : rows)
            out.emplace_back(s.batch.id, s.liveBillCount);
        return out;
    }
};

TEST_F(ImportBatchQueriesTest, BatchesCountTheirLiveBillsWithoutFees)
{
    const qint64 full = addBatch(100);
    const qint64 emptied = addBatch(200);
    // Shares import time 200 with the previous batch, so only the tie-break can order the two.
    const qint64 tie = addBatch(200);
    const qint64 hidden = addBatch(300, true);
    addRecord({.id = "e1", .platform = full});
    addRecord({.id = "t1", .type = 2, .platform = full});
    // Type 12 is left out of the live count: the batch holds three records but is expected to
    // report 2.
    addRecord({.id = "fee", .type = 12, .platform = full});
    addRecord({.id = "h1", .platform = hidden});

    Collected<ImportBatchQueries::Summaries> visible;
    auto v = queries.watchBatches(false, visible.onResult(), visible.onError());
    ASSERT_TRUE(visible.waitFor(1));
    using Counts = std::vector<std::pair<qint64, qint64>>;
    // Newest import time first, and on equal times the later inserted batch first. Batches without
    // records stay in the list with count 0.
    EXPECT_EQ(counts(visible.last()), (Counts{{tie, 0}, {emptied, 0}, {full, 2}}));
    EXPECT_EQ(visible.last().back().batch.platform, QStringLiteral("账单"));

    Collected<ImportBatchQueries::Summaries> hiddenOnes;
    auto h = queries.watchBatches(true, hiddenOnes.onResult(), hiddenOnes.onError());
    ASSERT_TRUE(hiddenOnes.waitFor(1));
    EXPECT_EQ(counts(hiddenOnes.last()), (Counts{{hidden, 1}}));

    exec(QStringLiteral("DELETE FROM record WHERE record_id = 'e1'"));
    // Deleting e1 must trigger a second delivery by itself; the count of the oldest batch, last in
    // the list, drops from 2 to 1.
    ASSERT_TRUE(visible.waitFor(2));
    EXPECT_EQ(counts(visible.last()).back(), std::make_pair(full, qint64(1)));

    Collected<std::optional<db::ImportPlatform>> one;
    auto o = queries.watchBatch(hidden, one.onResult(), one.onError());
    ASSERT_TRUE(one.waitFor(1));
    ASSERT_TRUE(one.last().has_value());
    EXPECT_TRUE(one.last()->hidden);
    exec(QStringLiteral("UPDATE import_platform SET hidden = 0 WHERE id = ?1"), {hidden});
    // One update must reach both watches: the third delivery for the list and the second for the
    // single batch. With time 300 the unhidden batch moves to the front.
    ASSERT_TRUE(visible.waitFor(3) && one.waitFor(2));
    EXPECT_EQ(counts(visible.last()).front(), std::make_pair(hidden, qint64(1)));
    Collected<std::optional<db::ImportPlatform>> missing;
    auto m = queries.watchBatch(999, missing.onResult(), missing.onError());
    // An unknown id still delivers a result, an empty optional, rather than staying silent.
    ASSERT_TRUE(missing.waitFor(1));
    EXPECT_FALSE(missing.last().has_value());
}

TEST_F(ImportBatchQueriesTest, BatchRecordsCarryTheNamesTheyReferTo)
{
    const qint64 batch = addBatch(100);
    const qint64 from = addAsset(QStringLiteral("转出"));
    const qint64 to = addAsset(QStringLiteral("转入"));
    const qint64 cash = addAsset(QStringLiteral("现金"));
    const qint64 food = addCategory(QStringLiteral("餐饮"));
    addRecord({.id = "transfer", .type = 2, .time = 300, .asset = 777, .from = from, .to = to, .platform = batch});
    addRecord({.id = "expense", .time = 200, .asset = cash, .category = food, .platform = batch});
    // Book 42, category 999 and asset 888 match nothing, yet the record must still be listed, with
    // those names empty.
    addRecord({.id = "orphan", .time = 100, .asset = 888, .book = 42, .category = 999, .platform = batch});
    // Belongs to no batch here, so the result holds 3 items, not 4.
    addRecord({.id = "elsewhere", .time = 50, .asset = cash});

    Collected<ImportBatchQueries::Items> seen;
    auto s = queries.watchBatchRecords(batch, seen.onResult(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    const ImportBatchQueries::Items& items = seen.last();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].ledgerRecord.recordId, QStringLiteral("transfer"));
    // Asset 777 does not exist, and its missing name must not affect the two transfer names, which
    // are looked up separately.
    EXPECT_FALSE(items[0].accountName.has_value());
    EXPECT_EQ(items[0].fromAccountName, std::optional<QString>(QStringLiteral("转出")));
    EXPECT_EQ(items[0].toAccountName, std::optional<QString>(QStringLiteral("转入")));
    EXPECT_EQ(items[1].bookName, std::optional<QString>(QStringLiteral("日常账本")));
    EXPECT_EQ(items[1].catName, std::optional<QString>(QStringLiteral("餐饮")));
    EXPECT_EQ(items[1].accountName, std::optional<QString>(QStringLiteral("现金")));
    EXPECT_FALSE(items[2].bookName.has_value());
    EXPECT_FALSE(items[2].catName.has_value());
    EXPECT_FALSE(items[2].accountName.has_value());

    exec(QStringLiteral("UPDATE asset SET name = '钱包' WHERE id = ?1"), {cash});
    // Only the asset table changed, so the watch has to react to the tables the names come from,
    // not just to the records.
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen.last()[1].accountName, std::optional<QString>(QStringLiteral("钱包")));

    Collected<ImportBatchQueries::Items> none;
    auto n = queries.watchBatchRecords(12345, none.onResult(), none.onError());
    ASSERT_TRUE(none.waitFor(1));
    EXPECT_TRUE(none.last().empty());
}

} // namespace
} // namespace zm::test
