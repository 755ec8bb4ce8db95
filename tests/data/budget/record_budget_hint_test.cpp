/*
 * Checks the budget hint for a record by computing it twice: once with the resolver under test,
 * and once with a slower reference that works out each usable budget's usage over the whole
 * period. Both run on one seeded ledger for a table of queries and must agree on mode and figures.
 * Monthly budgets are tried before yearly ones. Since two computations could share a mistake, a
 * few amounts and counts are also checked against sums worked out by hand.
 */
#include "data/budget/budget_queries.h"
#include "data/budget/record_budget_hint.h"
#include "data/ledger/ledger_queries.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::budget;
namespace {

// The hint as it is defined: every budget usage computed over all of the
// period's records, then the rule picks one. The hint itself reads only the
// records of the budget it picks; both must always agree.
std::optional<ResolvedRecordBudgetHint> hintOverTheWholePeriod(db::Connection& c, const RecordBudgetHintQuery& q)
{
    // Income without a category has no hint, because the fallback to a total belongs to the
    // expense side. An expense without a category goes on and can still get the total.
    if (q.categoryId <= 0 && q.incomeSide != 0)
        return std::nullopt;
    // A book that does not exist falls back to start day 1, so the period can still be computed
    // and the lookup simply finds no budgets.
    const auto books = c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {q.bookId});
    const int startDay = books.empty() ? 1 : int(books.front().startDay);
    // The same nodes are kept twice: the map finds a budget's category by id, and the list gives
    // the usage computation the whole tree, so that children count towards their parent.
    std::map<qint64, BudgetCategoryNode> nodes;
    std::vector<BudgetCategoryNode> nodeList;
    for (const db::RecordCategory& category : ledger::bookCategories(c, q.bookId)) {
        nodes.emplace(category.id, budgetCategoryNodeOf(category));
        nodeList.push_back(budgetCategoryNodeOf(category));
    }
    // Resolves one mode completely, from period to picked budget. An empty result means that this
    // mode has no hint, and the caller may try the next one.
    auto attempt = [&](ledger::BudgetMode mode) -> std::optional<ResolvedRecordBudgetHint> {
        const ledger::BillingPeriod period = mode == ledger::BudgetMode::yearly
            ? ledger::BillingPeriod::containingYear(q.recordTimeMs, startDay)
            : ledger::BillingPeriod::containing(q.recordTimeMs, startDay);
        // The order decides between duplicates: of several totals the first is kept, while a later
        // budget for the same category replaces an earlier one.
        const auto budgets = c.selectRows(
            db::BudgetsTable(),
            QStringLiteral("WHERE book_id = ?1 AND section = ?2 ORDER BY budget_type ASC, sort ASC, id ASC"),
            {q.bookId, ledger::budgetSectionFor(mode, period)});
        if (budgets.empty())
            return std::nullopt;
        const stats::SharedLedgerEntries entries =
            BudgetQueries::readBudgetPeriodEntries(c, q.bookId, period.startMs(), period.endMs());
        std::optional<BudgetUsage> total;
        std::map<qint64, BudgetUsage> usages;
        for (const db::Budget& b : budgets) {
            if (b.budgetType == 0 && b.recordCatId == -1) {
                if (!total)
                    total = computeTotalBudgetUsage(b.amountMinor, *entries);
            } else if ((b.budgetType == 1 || b.budgetType == 2) && nodes.count(b.recordCatId)) {
                // A budget whose category is not among the book's categories was skipped by the
                // lookup above, so nodes.at cannot throw here.
                usages[b.recordCatId] = computeCategoryBudgetUsage(nodeList, b.amountMinor, int(b.budgetType),
                                                                   nodes.at(b.recordCatId), *entries);
            }
        }
        std::optional<BudgetUsage> usage = resolveRecordBudgetHint(usages, nodes, q.incomeSide, q.categoryId, total);
        if (!usage)
            return std::nullopt;
        return ResolvedRecordBudgetHint{mode, std::move(*usage)};
    };
    // Yearly budgets are consulted only when the monthly attempt gives nothing. A monthly total
    // therefore wins over a yearly budget for the exact category, as with rent in January.
    if (auto monthly = attempt(ledger::BudgetMode::monthly))
        return monthly;
    return attempt(ledger::BudgetMode::yearly);
}

class RecordBudgetHintTest : public ::testing::Test {
protected:
    ScopedTimeZone zone{"Asia/Shanghai"};
    // The order of these members matters: the connection opens a file inside the directory and the
    // builder writes through the connection. Destruction runs in reverse, so the file is closed
    // before its directory goes away.
    TempDir dir;
    std::unique_ptr<db::Connection> conn = openLedgerFile(dir.file(QStringLiteral("hint.sqlite")));
    LedgerBuilder l{*conn};
};

TEST_F(RecordBudgetHintTest, HintReadingOnlyThePickedBudgetsRecordsEqualsTheWholePeriodComputation)
{
    // Book 1, start day 1. January 2025 holds a total, a budget on the
    // parent "food" (counting its child "lunch"), one on "taxi" and a
    // savings budget on "salary"; "rent" has none. 2025 holds a yearly
    // total and a yearly budget on "rent". February has no budgets at all.
    const qint64 food = l.category(1, QStringLiteral("餐饮"));
    const qint64 lunch = l.category(1, QStringLiteral("午餐"), catalog::CategoryType::expense, food);
    const qint64 taxi = l.category(1, QStringLiteral("打车"));
    const qint64 rent = l.category(1, QStringLiteral("房租"));
    const qint64 salary = l.category(1, QStringLiteral("工资"), catalog::CategoryType::income);
    const qint64 bonus = l.category(1, QStringLiteral("奖金"), catalog::CategoryType::income);
    // As a child of salary, the tip category is covered by the savings budget there, while bonus
    // stands alone and has none.
    const qint64 tip = l.category(1, QStringLiteral("小费"), catalog::CategoryType::income, salary);
    const qint64 cash = l.account(QStringLiteral("现金"), 10'000'000);
    const qint64 card = l.account(QStringLiteral("储蓄卡"), 10'000'000);
    l.totalBudget(1, QStringLiteral("2025-1"), 500000);
    l.categoryBudget(1, QStringLiteral("2025-1"), food, BudgetType::expenseCategory, 200000);
    l.categoryBudget(1, QStringLiteral("2025-1"), taxi, BudgetType::expenseCategory, 30000);
    l.categoryBudget(1, QStringLiteral("2025-1"), salary, BudgetType::savingsCategory, 800000);
    l.totalBudget(1, QStringLiteral("2025"), 9000000);
    l.categoryBudget(1, QStringLiteral("2025"), rent, BudgetType::expenseCategory, 3600000);

    // January: plain records, refunds (one refunding a record to nothing),
    // a reimbursed expense, a budget-excluded record, a transfer with a
    // fee, income in the savings category and its child, and records of
    // the neighbouring months on the period's edges.
    auto at = [](int month, int day, int hour) { return localMs(2025, month, day, hour); };
    l.expense(cash, 4500, at(1, 3, 12), {.categoryId = food});
    const QString lunchOne = l.expense(cash, 2800, at(1, 4, 12), {.categoryId = lunch});
    l.refund(lunchOne, cash, 800, at(1, 6, 9));
    const QString lunchTwo = l.expense(card, 1500, at(1, 7, 12), {.categoryId = lunch});
    // The refund brings the lunch down to 0. It adds nothing to the amount used but still counts
    // as one bill.
    l.refund(lunchTwo, card, 1500, at(1, 8, 9));
    l.expense(cash, 9900, at(1, 9, 20), {.categoryId = food, .excludeBudget = true});
    l.expense(cash, 3600, at(1, 10, 8), {.categoryId = taxi});
    const QString trip = l.reimbursable(card, 12000, at(1, 11, 8), {.categoryId = taxi});
    l.reimbursement(trip, card, 7000, at(1, 20, 8));
    // Midnight on 1 January is the first moment of both the month and the year, so this record
    // tests that a period includes its start.
    l.expense(card, 250000, at(1, 1, 0), {.categoryId = rent});
    l.transfer(cash, card, 100000, at(1, 12, 10), 300);
    l.income(card, 900000, at(1, 15, 9), {.categoryId = salary});
    l.income(cash, 5000, at(1, 16, 9), {.categoryId = tip});
    l.income(cash, 20000, at(1, 17, 9), {.categoryId = bonus});
    l.expense(cash, 777, localMs(2024, 12, 31, 23), {.categoryId = food});
    // Midnight on 1 February is exactly where January ends, so counting this 888 would mean that
    // the end is wrongly treated as part of the period.
    l.expense(cash, 888, at(2, 1, 0), {.categoryId = food});
    // Falls outside January but inside 2025, so it matters to the yearly budgets that the February
    // queries fall back to.
    l.expense(card, 250000, at(2, 1, 9), {.categoryId = rent});

    // No record is written at these two times; they only choose the period. February has no
    // monthly section, which forces the yearly attempt.
    const qint64 january = at(1, 18, 12);
    const qint64 february = at(2, 18, 12);
    struct Case {
        const char* what;
        RecordBudgetHintQuery query;
        std::optional<ledger::BudgetMode> mode; // none: no hint
    };
    const std::vector<Case> cases = {
        {"a budgeted parent", {1, january, food, 0}, ledger::BudgetMode::monthly},
        {"a child under its parent's budget", {1, january, lunch, 0}, ledger::BudgetMode::monthly},
        {"a budgeted category with a reimbursement", {1, january, taxi, 0}, ledger::BudgetMode::monthly},
        {"an expense category without a budget: the total", {1, january, rent, 0}, ledger::BudgetMode::monthly},
        {"no category: the total", {1, january, -1, 0}, ledger::BudgetMode::monthly},
        {"an unknown category: the total", {1, january, 99999, 0}, ledger::BudgetMode::monthly},
        {"an unknown category on the income side", {1, january, 99999, 1}, std::nullopt},
        {"a savings budget", {1, january, salary, 1}, ledger::BudgetMode::monthly},
        {"a child under a savings budget", {1, january, tip, 1}, ledger::BudgetMode::monthly},
        {"an income category without a budget", {1, january, bonus, 1}, std::nullopt},
        {"income without a category", {1, january, -1, 1}, std::nullopt},
        {"no monthly budgets: the yearly category", {1, february, rent, 0}, ledger::BudgetMode::yearly},
        {"no monthly budgets: the yearly total", {1, february, food, 0}, ledger::BudgetMode::yearly},
        {"a book without budgets", {2, january, food, 0}, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::optional<ResolvedRecordBudgetHint> narrow = resolveRecordBudgetHintIn(*conn, k.query);
        // Compares the complete result, mode and usage together, so a record missed or counted
        // twice by the narrower read shows up here.
        EXPECT_EQ(narrow, hintOverTheWholePeriod(*conn, k.query));
        // Has to stop the test on a mismatch, because the expected mode is dereferenced below
        // whenever a hint was found.
        ASSERT_EQ(narrow.has_value(), k.mode.has_value());
        if (narrow) {
            EXPECT_EQ(narrow->mode, *k.mode);
        }
    }

    // The figures of the picked budgets, as the rules count them.
    const auto used = [&](qint64 category, int incomeSide) {
        // Dereferences the hint without a check, so it suits only queries that have one; the table
        // above has already established that for the categories used here.
        return resolveRecordBudgetHintIn(*conn, {1, january, category, incomeSide})->usage;
    };
    // food: 45.00 + (28.00 − 8.00 refunded) + a record refunded to nothing;
    // the excluded record and the neighbouring months' are not counted.
    EXPECT_EQ(used(lunch, 0).usedMinor, BigInt(4500 + 2000));
    // The three bills are the food record and the two lunches. Refunds reduce the amount of their
    // record and are not bills themselves.
    EXPECT_EQ(used(lunch, 0).billCount, 3);
    // taxi: 36.00 + (120.00 − 70.00 reimbursed).
    EXPECT_EQ(used(taxi, 0).usedMinor, BigInt(3600 + 5000));
    // The savings budget on salary adds its own 900000 and the child's 5000, which gives 905000.
    // The bonus of 20000 lies outside that tree and is left out.
    EXPECT_EQ(used(tip, 1).usedMinor, BigInt(900000 + 5000));
    // 500000 is January's total. A hint taken from the yearly rent budget would show 3600000.
    EXPECT_EQ(used(rent, 0).amountMinor, BigInt(500000));
}

} // namespace
} // namespace zm::test
