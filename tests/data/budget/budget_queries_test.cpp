/*
 * Checks the budget reads against rows written by plain SQL and fixture helpers: the mode
 * preference of a book, the records of a period, the budgets of a section and the categories of a
 * book. Reads are awaited once, and the first three are also watched through Emissions. There a
 * test waits for the first delivery, changes a row and waits for the stream to follow. Row order
 * is part of the expected results.
 */
#include "data/budget/budget_queries.h"

#include "data/ledger/ledger_read_fixture.h"

namespace zm::test {
using namespace zm::budget;
namespace {

class BudgetQueriesTest : public LedgerReadFixture {
public:
    // Base class members are constructed before this one, so database is ready when the
    // initialiser uses it.
    BudgetQueries queries{database};

    // Category and amount are fixed, so the parameters are just the columns that filtering and
    // ordering depend on.
    void addBudget(qint64 id, qint64 type, qint64 sort, const QString& section, qint64 book = 1)
    {
        exec(QStringLiteral("INSERT INTO budget (id, budget_type, record_cat_id, amount_minor, book_id, section, sort, "
                            "create_date) VALUES (?1, ?2, -1, 100, ?3, ?4, ?5, ?6)"),
             {id, type, book, section, sort, kReadNow});
    }
};

TEST_F(BudgetQueriesTest, BudgetModeReadsYearlyOnlyForTheIntegerOne)
{
    // No preference row has been written yet, and that reads as monthly.
    EXPECT_EQ(await(queries.getBudgetMode(1)), ledger::BudgetMode::monthly);
    const std::vector<std::pair<QString, ledger::BudgetMode>> cases = {
        {"1", ledger::BudgetMode::yearly},       {"0", ledger::BudgetMode::monthly}, {"2", ledger::BudgetMode::monthly},
        {"yearly", ledger::BudgetMode::monthly}, {"", ledger::BudgetMode::monthly},
    };
    for (const auto& [value, mode] : cases) {
        // The loop writes the same key again and again, so the statement must update on conflict;
        // a plain insert would fail on the second value.
        exec(QStringLiteral("INSERT INTO zm_preference (key, value) VALUES ('budget_mode_1', ?1) ON CONFLICT (key) DO "
                            "UPDATE SET value = excluded.value"),
             {value});
        EXPECT_EQ(await(queries.getBudgetMode(1)), mode) << value.toStdString();
    }
}

TEST_F(BudgetQueriesTest, BudgetModeStreamFollowsItsOwnBookOnly)
{
    addBook(2, 2);
    Emissions<ledger::BudgetMode> one;
    Emissions<ledger::BudgetMode> two;
    auto a = queries.watchBudgetMode(1, one.onResult());
    auto b = queries.watchBudgetMode(2, two.onResult());
    ASSERT_TRUE(one.waitFor(1) && two.waitFor(1));
    exec(QStringLiteral("INSERT INTO zm_preference (key, value) VALUES ('budget_mode_2', '1')"));
    // Waits for the value, not for a number of emissions, so a repeated delivery of the old mode
    // does no harm.
    ASSERT_TRUE(waitUntil([&] { return two.last() == ledger::BudgetMode::yearly; }));
    EXPECT_EQ(one.last(), ledger::BudgetMode::monthly);
    // A direct read confirms that book 1 is unchanged, which a stream that has merely not emitted
    // yet could not show.
    EXPECT_EQ(await(queries.getBudgetMode(1)), ledger::BudgetMode::monthly);
}

TEST_F(BudgetQueriesTest, PeriodRecordsIncludeBothEndsAndFlaggedRecordsButNoAdjustmentsOrReceipts)
{
    addRecord(QStringLiteral("start"), ledger::RecordType::expense, 100, kReadNow);
    addRecord(QStringLiteral("end"), ledger::RecordType::income, 100, kReadNow + 10);
    // Lies one millisecond past the inclusive upper bound, while the record at exactly kReadNow +
    // 10 counts.
    addRecord(QStringLiteral("outside"), ledger::RecordType::expense, 100, kReadNow + 11);
    addRecord(QStringLiteral("adjust"), ledger::RecordType::balanceAdjustment, 100, kReadNow + 1);
    addRecord(QStringLiteral("receipt"), ledger::RecordType::reimbursementReceipt, 100, kReadNow + 2);
    addRecord(QStringLiteral("flagged"), ledger::RecordType::expense, 100, kReadNow + 3);
    exec(QStringLiteral("UPDATE record SET exclude_budget = 1, exclude_ex_in = 1 WHERE record_id = 'flagged'"));

    // Newest first: offsets 10, 3 and 0. The flagged record stays in the list despite both
    // exclusion flags.
    const QStringList expected{"end", "flagged", "start"};
    EXPECT_EQ(recordIds(await(queries.getBudgetPeriodRecords(1, kReadNow, kReadNow + 10))), expected);
    Emissions<BudgetQueries::Records> seen;
    auto sub = queries.watchBudgetPeriodRecords(1, kReadNow, kReadNow + 10, seen.onResult());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(recordIds(seen.last()), expected);
    // Offset 5 falls between 10 and 3, so the new record must appear second.
    addRecord(QStringLiteral("new"), ledger::RecordType::expense, 100, kReadNow + 5);
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(recordIds(seen.last()), (QStringList{"end", "new", "flagged", "start"}));
}

TEST_F(BudgetQueriesTest, BudgetsOfOneSectionByTypeThenSortThenId)
{
    addBudget(1, 1, 0, QStringLiteral("2026-01"));
    addBudget(2, 0, 5, QStringLiteral("2026-01"));
    addBudget(3, 0, 5, QStringLiteral("2026-01"));
    addBudget(4, 0, 1, QStringLiteral("2026-01"));
    addBudget(5, 0, 0, QStringLiteral("2026"));
    addBook(2, 2);
    addBudget(6, 0, 0, QStringLiteral("2026-01"), 2);
    auto ids = [](const BudgetQueries::Budgets& rows) {
        QList<qint64> out;
        for (const db::Budget& b : rows)
            out << b.id;
        return out;
    };
    // Type outranks sort, so budget 1 comes last although its sort is 0. Budgets 2 and 3 tie on
    // both and fall back to id. Budget 5 shows that the section must match in full, and 6 belongs
    // to another book.
    EXPECT_EQ(ids(await(queries.getBudgets(1, QStringLiteral("2026-01")))), (QList<qint64>{4, 2, 3, 1}));
    Emissions<BudgetQueries::Budgets> seen;
    auto sub = queries.watchBudgets(1, QStringLiteral("2026"), seen.onResult());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(ids(seen.last()), QList<qint64>{5});

    const qint64 category = addCategory(-1, 2);
    const BudgetQueries::Categories categories = await(queries.getBookCategories(2));
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories.front().id, category);
}

} // namespace
} // namespace zm::test
