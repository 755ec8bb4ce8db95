/*
 * Checks the two corrections made to budget rows after a merge: adding what the previous period
 * left to a forwarded budget, and raising a book's total budget to what its category budgets add
 * up to. Each ledger test fills a fixture with JSON rows keyed like merged tables, runs the
 * recomputation with the slots that count as new, and reads the budget rows back by id, since the
 * amounts are changed in place. Section parsing is tested separately because the step back to the
 * previous period rests on it.
 */
#include "domain/sync/merge/merge_budgets.h"

#include "core/failure.h"

#include <gtest/gtest.h>

namespace zm::sync::merge_budgets_test {
namespace {

// Keys come from the same extraction the merge uses, so a budget is found again by its integer id
// and a record by its record_id.
MergedTableRows rowsById(const QString& table, const std::vector<Json>& rows)
{
    MergedTableRows out;
    for (const auto& row : rows)
        out.put(extractSyncTableRowKey(table, row), row);
    return out;
}

// A total budget is type 0 with category -1, and a category budget is type 1 with a real category
// id.
Json budgetRow(qint64 id, const char* section, int type, qint64 category, qint64 amount,
               const std::optional<QString>& extra = std::nullopt)
{
    Json row{{"id", id},
             {"book_id", 1},
             {"section", section},
             {"budget_type", type},
             {"record_cat_id", category},
             {"amount_minor", amount}};
    // An absent extra is stored as JSON null, not as an empty string or a missing key.
    row["extra_info"] = extra ? Json(extra->toStdString()) : Json();
    return row;
}

// The base equals the 100000 amount of the March rows, so an expected amount above 100000 is
// exactly what was carried over.
const QString kForward = QStringLiteral(R"({"acopy":true,"forward":true,"base":"100000"})");

Json expense(const char* id, qint64 money, qint64 time, qint64 category = 40)
{
    return {{"record_id", id},
            {"type", 0},
            {"money_minor", money},
            {"record_time", time},
            {"record_cat_id", category},
            {"account_book_id", 1},
            {"asset_id", 3}};
}

struct Fixture {
    // With start_day 1 the book's periods are calendar months. Categories 40 and 42 are roots,
    // while 43 and 44 are children of 40; the tree test needs both levels.
    MergedTableRows books = rowsById(QStringLiteral("account_book"), {{{"id", 1}, {"start_day", 1}}});
    MergedTableRows categories = rowsById(QStringLiteral("record_category"),
                                          {{{"id", 40}, {"account_book_id", 1}, {"type", 0}, {"parent_cat_id", -1}},
                                           {{"id", 42}, {"account_book_id", 1}, {"type", 0}, {"parent_cat_id", -1}},
                                           {{"id", 43}, {"account_book_id", 1}, {"type", 0}, {"parent_cat_id", 40}},
                                           {{"id", 44}, {"account_book_id", 1}, {"type", 0}, {"parent_cat_id", 40}}});
    MergedTableRows budgets;
    MergedTableRows records;

    // The id must be in the table, because the lookup result is dereferenced without a check.
    const Json& budget(qint64 id) const { return *budgets.find(SyncRowKey(id)); }
    void run(const std::vector<BudgetSlot>& newSlots)
    {
        _recomputeForwardBudgetsAndR7Upscale(books, budgets, categories, records, newSlots);
    }
};

TEST(MergeBudgetsTest, PreviousPeriodOfASection)
{
    struct Case {
        const char* section;
        std::optional<const char*> previous;
        QDate start;
    };
    // Month steps cross the year, so 2025-1 gives 2024-12. Month 0 gives the same answer as month
    // 1, surrounding blanks are ignored, and the result has no zero padding. A third part or plain
    // text gives no previous period.
    const std::vector<Case> cases{
        {"2025-1", "2024-12", QDate(2024, 12, 1)}, {"2025", "2024", QDate(2024, 1, 1)},
        {"2025-03", "2025-2", QDate(2025, 2, 1)},  {" 2025-0 ", "2024-12", QDate(2024, 12, 1)},
        {"2025-3-1", std::nullopt, QDate()},       {"abc", std::nullopt, QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        const auto previous = _resolvePreviousBudgetPeriod(QString::fromUtf8(c.section), 1);
        // This must be an assertion that stops the test: once both sides agree on having a value,
        // the check on previous also guards the dereference of c.previous.
        ASSERT_EQ(previous.has_value(), c.previous.has_value());
        if (!previous)
            continue;
        EXPECT_EQ(previous->second, QString::fromUtf8(*c.previous));
        EXPECT_EQ(previous->first.startDate(), c.start);
    }
    // One leading zero is dropped from a two-digit month, while a three-digit month such as 003 is
    // handed back as it came.
    EXPECT_EQ(_canonicalBudgetSection(QStringLiteral(" 2025-03 ")), QStringLiteral("2025-3"));
    EXPECT_EQ(_canonicalBudgetSection(QStringLiteral(" 2025 ")), QStringLiteral("2025"));
    EXPECT_EQ(_canonicalBudgetSection(QStringLiteral("2025-003")), QStringLiteral("2025-003"));
}

TEST(MergeBudgetsTest, ForwardedTotalTakesWhatThePreviousPeriodLeft)
{
    const auto february = ledger::BillingPeriod::starting(2025, 2, 1);
    struct Case {
        qint64 used;
        qint64 expected;
    };
    // Spending 70000 of 100000 leaves 30000, so March becomes 100000 + 30000 = 130000. Spending
    // 250000 overdraws February, and the shortfall is not passed on: March stays at 100000.
    for (const auto& c : std::vector<Case>{{70000, 130000}, {250000, 100000}}) {
        SCOPED_TRACE(c.used);
        Fixture f;
        // February is written 2025-02 here while the step back from 2025-3 yields 2025-2, so the
        // two must match despite the padding.
        f.budgets = rowsById(QStringLiteral("budget"),
                             {budgetRow(1, "2025-02", 0, -1, 100000), budgetRow(2, "2025-3", 0, -1, 100000, kForward)});
        f.records = rowsById(QStringLiteral("record"), {expense("r1", c.used, february.startMs() + 1000)});
        f.run({{1, QStringLiteral("2025-3")}});
        EXPECT_EQ(f.budget(2)["amount_minor"], c.expected);
        // The carried amount goes into amount_minor alone; the base in the extra keeps its old
        // value.
        EXPECT_EQ(f.budget(2)["extra_info"], kForward.toStdString());
    }
}

TEST(MergeBudgetsTest, RecordsAtThePeriodsEndsCount)
{
    const auto february = ledger::BillingPeriod::starting(2025, 2, 1);
    Fixture f;
    f.budgets = rowsById(QStringLiteral("budget"),
                         {budgetRow(1, "2025-2", 0, -1, 100000), budgetRow(2, "2025-3", 0, -1, 100000, kForward)});
    // Both ends of the period are inclusive: r1 on the first millisecond and r2 on the last count,
    // while r3 belongs to March and r4 to January. That makes 30000 used, 70000 left and 170000
    // for March.
    f.records = rowsById(QStringLiteral("record"),
                         {expense("r1", 10000, february.startMs()), expense("r2", 20000, february.endMs()),
                          expense("r3", 40000, february.endMs() + 1), expense("r4", 80000, february.startMs() - 1)});
    f.run({{1, QStringLiteral("2025-3")}});
    EXPECT_EQ(f.budget(2)["amount_minor"], 170000);
}

TEST(MergeBudgetsTest, OnlyNewForwardedSlotsWithAPreviousCategoryAreForwarded)
{
    const auto february = ledger::BillingPeriod::starting(2025, 2, 1);
    Fixture f;
    // Budget 4 would become 170000 if it were forwarded, since r1 leaves 70000 of the February
    // total. Its extra lacks the forward flag, so it stays. Budget 5 has the flag, but its section
    // 2025-4 is not in the list of new slots.
    f.budgets = rowsById(QStringLiteral("budget"),
                         {budgetRow(1, "2025-2", 1, 40, 100000), budgetRow(2, "2025-3", 1, 40, 100000, kForward),
                          budgetRow(3, "2025-2", 0, -1, 100000),
                          budgetRow(4, "2025-3", 0, -1, 100000, QStringLiteral(R"({"acopy":true,"base":"100000"})")),
                          budgetRow(5, "2025-4", 1, 40, 100000, kForward)});
    f.records = rowsById(QStringLiteral("record"), {expense("r1", 30000, february.startMs() + 5)});
    // Category 40 is gone from the merged ledger: its forwarded budget keeps its amount.
    f.categories = MergedTableRows{};
    f.run({{1, QStringLiteral("2025-3")}});
    EXPECT_EQ(f.budget(2)["amount_minor"], 100000);
    EXPECT_EQ(f.budget(4)["amount_minor"], 100000); // copied without forward
    EXPECT_EQ(f.budget(5)["amount_minor"], 100000); // not a new slot
}

TEST(MergeBudgetsTest, TotalIsRaisedToItsCategoryTree)
{
    struct Case {
        const char* name;
        std::vector<Json> categoryBudgets;
        qint64 total;
        qint64 expectedAmount;
        std::optional<QString> expectedExtra; // none: unchanged
    };
    // The unknown key x shows whether the extra was rewritten: a raised total loses it, an
    // untouched total keeps it.
    const QString totalExtra = QStringLiteral(R"({"acopy":true,"forward":false,"base":"90000","x":1})");
    // Roots are added up: 60000 + 50000 = 110000, and for the base 70000 + 50000 = 120000, as a
    // row without its own base counts with its amount. Within a tree the larger of parent and
    // children counts: 80000 against 30000 + 60000 gives 90000. A total of 120000 already covers
    // 110000. Category 77 is not in the ledger and type 2 is not a category budget, so neither
    // raises anything.
    const std::vector<Case> cases{
        {"two roots",
         {budgetRow(2, "2025-3", 1, 40, 60000, QStringLiteral(R"({"base":"70000"})")),
          budgetRow(3, "2025-3", 1, 42, 50000)},
         100000,
         110000,
         QStringLiteral(R"({"acopy":true,"forward":false,"base":"120000"})")},
        {"parent over children",
         {budgetRow(2, "2025-3", 1, 40, 80000), budgetRow(3, "2025-3", 1, 43, 30000),
          budgetRow(4, "2025-3", 1, 44, 60000)},
         50000,
         90000,
         QStringLiteral(R"({"acopy":true,"forward":false,"base":"90000"})")},
        {"covered",
         {budgetRow(2, "2025-3", 1, 40, 60000), budgetRow(3, "2025-3", 1, 42, 50000)},
         120000,
         120000,
         std::nullopt},
        {"unknown and empty categories",
         {budgetRow(2, "2025-3", 1, 77, 900000), budgetRow(3, "2025-3", 1, 42, 0),
          budgetRow(4, "2025-3", 2, 40, 900000)},
         10000,
         10000,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::vector<Json> rows{budgetRow(1, "2025-3", 0, -1, c.total, totalExtra)};
        rows.insert(rows.end(), c.categoryBudgets.begin(), c.categoryBudgets.end());
        f.budgets = rowsById(QStringLiteral("budget"), rows);
        // The raise works without new slots, so an empty list still corrects the totals.
        f.run({});
        EXPECT_EQ(f.budget(1)["amount_minor"], c.expectedAmount);
        EXPECT_EQ(f.budget(1)["extra_info"], c.expectedExtra.value_or(totalExtra).toStdString());
    }
}

TEST(MergeBudgetsTest, UnreadablePreviousPeriodRecordFailsTheMerge)
{
    const auto february = ledger::BillingPeriod::starting(2025, 2, 1);
    Fixture f;
    f.budgets = rowsById(QStringLiteral("budget"),
                         {budgetRow(1, "2025-2", 0, -1, 100000), budgetRow(2, "2025-3", 0, -1, 100000, kForward)});
    Json broken = expense("r1", 100, february.startMs());
    // An array is valid JSON but not the object an extra must be. The record lies inside February,
    // so its spending is needed, and the merge fails instead of carrying a guessed remainder.
    broken["extra_info"] = "[1]";
    f.records = rowsById(QStringLiteral("record"), {broken});
    EXPECT_THROW(f.run({{1, QStringLiteral("2025-3")}}), Failure);
}

} // namespace
} // namespace zm::sync::merge_budgets_test
