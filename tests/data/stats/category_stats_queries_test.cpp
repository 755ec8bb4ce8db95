/*
 * Runs the live record and category reads behind the category statistics against a small ledger,
 * and checks the filter value that drives them. The query tests add rows, subscribe with a filter
 * or a list of books, wait for an emission and compare record ids, newest first, or categories.
 * Some keep the subscription open and write again to see a second emission. The last test needs no
 * database: it pins down when two filters are equal and what a copy for another period keeps.
 */
#include "data/stats/category_stats_queries.h"

#include "data/ledger/ledger_read_fixture.h"

namespace zm::test {
using namespace zm::stats;
namespace {

using StatsRecords = CategoryStatsQueries::Records;

class CategoryStatsQueriesTest : public LedgerReadFixture {
public:
    CategoryStatsQueries queries{database};

    // The records of one emission of the live read.
    QStringList select(const AnalyzeFilter& filter)
    {
        // Declared before the subscription on purpose: locals are destroyed in reverse order, so
        // the subscription goes first and its callbacks do not outlive the object they fill.
        Emissions<StatsRecords> seen;
        auto sub = queries.watchRecords(filter, seen.onResult(), seen.onError());
        EXPECT_TRUE(seen.waitFor(1));
        EXPECT_TRUE(seen.errors.empty());
        // The marker keeps "nothing was emitted" apart from an emission without records, which
        // gives an empty list.
        return seen.values.empty() ? QStringList{QStringLiteral("<none>")} : recordIds(seen.last());
    }
    void add(const QString& id, qint64 time, qint64 asset = -1, qint64 from = -1, qint64 to = -1, qint64 book = 1)
    {
        addRecord(db::RecordsCompanion{.recordId = id,
                                       .type = qint64(ledger::RecordType::expense),
                                       .moneyMinor = BigInt(100),
                                       .recordTime = time,
                                       .assetId = asset,
                                       .fromAssetId = from,
                                       .toAssetId = to,
                                       .accountBookId = book,
                                       .createDate = time});
    }
    // Both ends belong to the period: a record at kReadNow + 100 is in, one at kReadNow + 101 is
    // not.
    static AnalyzeFilter period(std::vector<qint64> books = {1})
    {
        AnalyzeFilter f;
        f.bookIds = std::move(books);
        f.startMs = kReadNow;
        f.endMs = kReadNow + 100;
        return f;
    }
};

TEST_F(CategoryStatsQueriesTest, PeriodBooksAndExclusionFlags)
{
    addBook(2, 2);
    addBook(3, 3);
    add(QStringLiteral("start"), kReadNow);
    add(QStringLiteral("end"), kReadNow + 100);
    add(QStringLiteral("early"), kReadNow - 1);
    add(QStringLiteral("late"), kReadNow + 101);
    add(QStringLiteral("book2"), kReadNow + 5, -1, -1, -1, 2);
    add(QStringLiteral("book3"), kReadNow + 6, -1, -1, -1, 3);
    add(QStringLiteral("no-exin"), kReadNow + 7);
    add(QStringLiteral("no-budget"), kReadNow + 8);
    // The flags are set by plain SQL because the add helper has no parameter for them.
    exec(QStringLiteral("UPDATE record SET exclude_ex_in = 1 WHERE record_id = 'no-exin'"));
    exec(QStringLiteral("UPDATE record SET exclude_budget = 1 WHERE record_id = 'no-budget'"));

    // Only the two records on the bounds remain. The early and late ones miss by one millisecond,
    // two are in other books, and each flag alone is enough to leave a record out.
    EXPECT_EQ(select(period()), (QStringList{"end", "start"}));
    AnalyzeFilter withBudgetExcluded = period({1, 2});
    withBudgetExcluded.includeExcludeBudget = true;
    // The switch brings back only the record excluded from the budget; no-exin stays out. Newest
    // first, the offsets are 100, 8, 5 and 0.
    EXPECT_EQ(select(withBudgetExcluded), (QStringList{"end", "no-budget", "book2", "start"}));
    // No books means no records, not the records of all books.
    EXPECT_EQ(select(period({})), QStringList{});
}

TEST_F(CategoryStatsQueriesTest, AccountAndTagRestrictions)
{
    const qint64 five = addAccount(QStringLiteral("五"));
    const qint64 other = addAccount(QStringLiteral("他"));
    // The account is only the target here and only the source in the next record, so the filter
    // has to look at both sides of a transfer.
    add(QStringLiteral("into-five"), kReadNow + 1, -1, other, five);
    add(QStringLiteral("from-five"), kReadNow + 2, -1, five, other);
    add(QStringLiteral("other"), kReadNow + 3, other);
    addTag(QStringLiteral("a"));
    addTag(QStringLiteral("b"));
    tagRecord(QStringLiteral("other"), QStringLiteral("a"));
    tagRecord(QStringLiteral("other"), QStringLiteral("b"));
    tagRecord(QStringLiteral("into-five"), QStringLiteral("b"));

    AnalyzeFilter byAccount = period();
    byAccount.accountIds = QSet<qint64>{five};
    EXPECT_EQ(select(byAccount), (QStringList{"from-five", "into-five"}));
    // Unlike an empty book list, an empty account set restricts nothing.
    byAccount.accountIds = QSet<qint64>{};
    EXPECT_EQ(select(byAccount), (QStringList{"other", "from-five", "into-five"}));

    AnalyzeFilter byTags = period();
    // The record "other" carries both tags, so a plain join with the links would return it twice.
    byTags.tagIds = QSet<QString>{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(select(byTags), (QStringList{"other", "into-five"})); // each once

    Emissions<StatsRecords> live;
    byTags.tagIds = QSet<QString>{QStringLiteral("a")};
    auto sub = queries.watchRecords(byTags, live.onResult(), live.onError());
    ASSERT_TRUE(live.waitFor(1));
    EXPECT_EQ(recordIds(live.last()), QStringList{"other"});
    // Linking a tag has to wake the read even though the records themselves stay the same.
    tagRecord(QStringLiteral("from-five"), QStringLiteral("a"));
    ASSERT_TRUE(live.waitFor(2));
    EXPECT_EQ(recordIds(live.last()), (QStringList{"other", "from-five"}));
}

TEST_F(CategoryStatsQueriesTest, CategoriesOfSeveralBooksFollowTheirTable)
{
    addBook(2, 2);
    const qint64 second = addCategory(-1, 2);
    Emissions<CategoryStatsQueries::Categories> seen;
    auto sub = queries.watchCategories({2}, seen.onResult());
    ASSERT_TRUE(seen.waitFor(1));
    ASSERT_EQ(seen.last().size(), 1u);
    EXPECT_EQ(seen.last().front().id, second);
    addCategory(-1, 2);
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen.last().size(), 2u);

    Emissions<CategoryStatsQueries::Categories> none;
    // An empty book list still emits, with no categories, so a listener is not left waiting.
    auto empty = queries.watchCategories({}, none.onResult());
    ASSERT_TRUE(none.waitFor(1));
    EXPECT_TRUE(none.last().empty());
}

TEST(AnalyzeFilterValue, EqualityHashAndCopyWith)
{
    AnalyzeFilter a;
    a.bookIds = {1, 2};
    a.accountIds = QSet<qint64>{5, 6, 7};
    a.tagIds = QSet<QString>{QStringLiteral("x"), QStringLiteral("y")};
    a.includeExcludeBudget = true;
    a.dimension = StatDimension::income;
    a.rangeKind = StatRangeKind::year;
    a.outlierSmoothing = OutlierSmoothing::strong;
    AnalyzeFilter b = a;
    // The same members inserted in another order must give an equal filter with an equal hash, or
    // a lookup by filter would miss.
    b.accountIds = QSet<qint64>{7, 5, 6};
    b.tagIds = QSet<QString>{QStringLiteral("y"), QStringLiteral("x")};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.bookIds = {2, 1}; // books compare in order
    EXPECT_NE(a, b);
    // No tag restriction and an empty set of tags are different values and must not compare equal.
    AnalyzeFilter absent = a;
    absent.tagIds.reset();
    AnalyzeFilter empty = a;
    empty.tagIds = QSet<QString>{};
    EXPECT_NE(absent, empty);

    a.categoryIds = std::vector<qint64>{9};
    // A copy for another period takes the new bounds and drops the chosen categories, while the
    // other fields checked below carry over.
    const AnalyzeFilter previous = a.copyWith(10, 20);
    EXPECT_EQ(previous.startMs, 10);
    EXPECT_EQ(previous.endMs, 20);
    EXPECT_FALSE(previous.categoryIds.has_value());
    EXPECT_EQ(previous.bookIds, a.bookIds);
    EXPECT_EQ(previous.accountIds, a.accountIds);
    EXPECT_EQ(previous.tagIds, a.tagIds);
    EXPECT_TRUE(previous.includeExcludeBudget);
    EXPECT_EQ(previous.dimension, StatDimension::income);
    EXPECT_EQ(previous.rangeKind, StatRangeKind::year);
    EXPECT_EQ(previous.outlierSmoothing, OutlierSmoothing::strong);
}

} // namespace
} // namespace zm::test
