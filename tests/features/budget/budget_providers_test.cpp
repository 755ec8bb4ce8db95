// The budget providers over a ledger file: the period and section of an
// offset, the overview of a period, and the record-entry hint with the
// settings, modes and periods it follows.
#include "features/budget/budget_providers.h"

#include "data/budget/budget_service.h"
#include "data/settings/settings_service.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::budget;
namespace {

// Runs the budget providers over a real ledger file with the time held at 5 January 2025, so that
// the expected periods do not depend on the day of the run. Tests write through the ledger
// builder, the settings service or plain SQL, and the container carries those changes to the
// providers. A value is read directly with valueOf, while settlesTo waits for a change to arrive
// before the test goes on. The hint tests reuse the same fixture and add a shorthand for their
// query.
constexpr qint64 kBudgetNow = 1736049600000; // 2025-01-05 12:00 in Shanghai

class BudgetProvidersTest : public ::testing::Test {
protected:
    BudgetProvidersTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // The providers' date has to match the database clock, kBudgetNow; otherwise offset 0
        // would depend on the day of the run.
        container.setState(localDateProvider, QDate(2025, 1, 5));
    }
    // Provider work may still be reading the file, so the container has to fall idle before the
    // close.
    ~BudgetProvidersTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Blocks until the provider delivers. It cannot tell a value from before a write from one
    // after it, so wait with settlesTo first where that matters.
    template <typename T>
    T valueOf(const fw::Provider<T>& p)
    {
        T out = await(container.read(p));
        return out;
    }
    // Waits until `p` holds a value for which `pred` is true.
    template <typename T>
    bool settlesTo(const fw::Provider<T>& p, const std::function<bool(const T&)>& pred)
    {
        const quint64 held = container.listen(p.def, [] {}); // keeps an auto-disposed member alive
        // The status is tested first, so a snapshot that is still loading or has failed is never
        // unpacked or shown to the predicate.
        const bool settled = waitUntil([&] {
            const fw::ProviderSnapshot s = container.snapshot(p);
            return s.status == fw::ProviderStatus::data && pred(fw::detail::fromVariant<T>(s.value));
        });
        // Reached after a timeout too, so the listener does not outlive the call.
        container.unlisten(held);
        return settled;
    }

    void setMode(qint64 book, ledger::BudgetMode mode)
    {
        buildLedger(database, [=](LedgerBuilder& b) { b.budgetMode(book, mode); });
    }
    // Builds the new settings from the ones in force, so the caller names just the fields to
    // change. A new UUID goes with each call, which keeps switching a setting off and on again two
    // separate changes.
    void changeSettings(const settings::AppSettingsChanges& changes)
    {
        const settings::AppSettings base = valueOf(appSettingsProvider);
        await(settings::SettingsService(database).changeSettings(QUuid::createUuid().toString(), base,
                                                                 base.copyWith(changes)));
    }

    // Declared first so that the zone is set before the other members are built, and restored
    // after they are gone. Local dates such as 10 December turn into milliseconds through it.
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("budget.sqlite")), db::DatabaseOptions{[] { return kBudgetNow; }, {}});
    fw::ProviderContainer container;
};

TEST_F(BudgetProvidersTest, PeriodsAndSectionsOfOffsets)
{
    // With start day 10, 5 January still belongs to the period that began on 10 December. Its end
    // is inclusive, one millisecond before 10 January begins.
    const qint64 book = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 id = b.book(QStringLiteral("十号"), 10);
        b.makeCurrent(id);
        return id;
    });
    const ledger::BillingPeriod current = valueOf(budgetPeriodForOffsetProvider(0));
    EXPECT_EQ(current.startMs(), localMs(2024, 12, 10));
    EXPECT_EQ(current.endMs(), localMs(2025, 1, 10) - 1);
    struct Case {
        qint64 offset;
        const char* section;
    };
    // A section is named after the month in which its period starts, without a leading zero:
    // offset 0 starts on 10 December 2024 and gives 2024-12, offset 1 starts on 10 January and
    // gives 2025-1.
    for (const Case c : {Case{0, "2024-12"}, Case{1, "2025-1"}, Case{-12, "2023-12"}})
        EXPECT_EQ(valueOf(budgetSectionForOffsetProvider(c.offset)), QString::fromLatin1(c.section)) << c.offset;

    // The shared offset moves the current period.
    EXPECT_EQ(budget::BudgetOffset::next(container), 1);
    EXPECT_EQ(valueOf(budgetPeriodProvider), valueOf(budgetPeriodForOffsetProvider(1)));
    budget::BudgetOffset::reset(container);
    EXPECT_EQ(valueOf(budgetPeriodProvider), current);

    // Yearly with start day 1: offset -1 is the previous calendar year.
    buildLedger(database, [](LedgerBuilder& b) { b.makeCurrent(1); });
    setMode(1, ledger::BudgetMode::yearly);
    // The mode has to arrive before the period is read, or offset -1 could still mean the previous
    // month.
    ASSERT_TRUE(settlesTo<ledger::BudgetMode>(
        budgetModeProvider, [](const ledger::BudgetMode& m) { return m == ledger::BudgetMode::yearly; }));
    const ledger::BillingPeriod lastYear = valueOf(budgetPeriodForOffsetProvider(-1));
    EXPECT_EQ(lastYear.startMs(), localMs(2024, 1, 1));
    EXPECT_EQ(lastYear.endMs(), localMs(2025, 1, 1) - 1);
    EXPECT_EQ(valueOf(budgetSectionForOffsetProvider(-1)), QStringLiteral("2024"));

    // No current book: start day 1.
    await(database->write([](db::Connection& c) {
        // No book has the id 99, so the current book becomes empty while the preference itself is
        // still set.
        c.execute(QStringLiteral("UPDATE zm_preference SET value = '99' WHERE key = 'current_book_id'"));
        return 0;
    }));
    ASSERT_TRUE(
        settlesTo<std::optional<db::AccountBook>>(currentBookProvider, [](const auto& b) { return !b.has_value(); }));
    // With start day 1 both a month and a year begin on 1 January here, so this holds in either
    // mode. Start day 10 would have given 10 December.
    EXPECT_EQ(valueOf(budgetPeriodForOffsetProvider(0)).startMs(), localMs(2025, 1, 1));
    (void)book;
}

TEST_F(BudgetProvidersTest, OverviewOfAnEmptyPeriod)
{
    const BudgetOverview overview = valueOf(budgetOverviewForOffsetProvider(0));
    EXPECT_EQ(overview.mode, ledger::BudgetMode::monthly);
    EXPECT_EQ(overview.period.monthlySection(), QStringLiteral("2025-1"));
    // Without a budget both totals are absent, which is different from a budget of zero.
    EXPECT_FALSE(overview.totalBudget);
    EXPECT_FALSE(overview.totalUsage);
    EXPECT_TRUE(overview.expenseDetails.empty());
    EXPECT_TRUE(overview.savingDetails.empty());
}

TEST_F(BudgetProvidersTest, OverviewCountsUsagesAndFollowsWrites)
{
    struct Built {
        qint64 food, lunch, gone, salary, cash;
        QString meal;
    };
    const Built b = buildLedger(database, [](LedgerBuilder& l) {
        Built out;
        out.food = l.category(1, QStringLiteral("餐饮"));
        out.lunch = l.category(1, QStringLiteral("午餐"), catalog::CategoryType::expense, out.food);
        out.gone = l.category(1, QStringLiteral("旧"));
        out.salary = l.firstCategory(1, catalog::CategoryType::income);
        out.cash = l.account(QStringLiteral("现金"));
        const QString s = QStringLiteral("2025-1");
        // Lunch is saved before its parent, food, and also comes first in the details checked
        // below.
        l.categoryBudget(1, s, out.lunch, BudgetType::expenseCategory, 30000);
        l.categoryBudget(1, s, out.gone, BudgetType::expenseCategory, 1000);
        l.categoryBudget(1, s, out.salary, BudgetType::savingsCategory, 500000);
        l.categoryBudget(1, s, out.food, BudgetType::expenseCategory, 50000);
        out.meal = l.expense(out.cash, 2500, localMs(2025, 1, 3, 12), {.categoryId = out.lunch});
        l.expense(out.cash, 1000, localMs(2025, 1, 4, 12), {.categoryId = out.food});
        l.income(out.cash, 800000, localMs(2025, 1, 2, 9), {.categoryId = out.salary});
        l.expense(out.cash, 9999, localMs(2024, 12, 31, 23), {.categoryId = out.food}); // last period
        // Deleted by plain SQL after the budgets were saved, so the budget row of this category
        // stays behind without a category.
        l.connection().execute(QStringLiteral("DELETE FROM record_category WHERE id = ?1"), {out.gone});
        return out;
    });
    const BudgetOverview overview = valueOf(budgetOverviewProvider);
    ASSERT_TRUE(overview.hasTotal());
    // 51000 is 50000 for food plus 1000 for the category deleted later. Lunch's 30000 lies under
    // food and is not added again, and the savings budget of 500000 does not count towards the
    // total.
    EXPECT_EQ(overview.totalBudget->amountMinor, BigInt(51000)); // raised by the saves, never lowered
    // 2500 for lunch plus 1000 for food. The 9999 spent late on 31 December belongs to the period
    // before.
    EXPECT_EQ(overview.totalUsage->usedMinor, BigInt(3500));
    EXPECT_EQ(overview.totalUsage->billCount, 2);
    ASSERT_EQ(overview.expenseDetails.size(), 2u); // the deleted category's budget is left out
    EXPECT_EQ(overview.expenseDetails[0].category.id, b.lunch);
    ASSERT_TRUE(overview.expenseDetails[0].parentCategory);
    EXPECT_EQ(overview.expenseDetails[0].parentCategory->id, b.food);
    EXPECT_EQ(overview.expenseDetails[0].usage.usedMinor, BigInt(2500));
    EXPECT_EQ(overview.expenseDetails[1].category.id, b.food);
    EXPECT_FALSE(overview.expenseDetails[1].parentCategory);
    EXPECT_EQ(overview.expenseDetails[1].usage.usedMinor, BigInt(3500)); // with its child's records
    ASSERT_EQ(overview.savingDetails.size(), 1u);
    // More than the 500000 budgeted: the used amount is not capped at the budget.
    EXPECT_EQ(overview.savingDetails[0].usage.usedMinor, BigInt(800000));
    EXPECT_EQ(overview.savingDetails[0].usage.recordIds.size(), 1u);

    // A record write reaches the overview.
    buildLedger(database,
                [=](LedgerBuilder& l) { l.expense(b.cash, 700, localMs(2025, 1, 5, 8), {.categoryId = b.lunch}); });
    // 3500 plus the new 700. The total is tested for presence first because the predicate may see
    // an overview without one.
    ASSERT_TRUE(settlesTo<BudgetOverview>(budgetOverviewProvider, [](const BudgetOverview& o) {
        return o.totalUsage && o.totalUsage->usedMinor == BigInt(4200);
    }));
}

// ---- the record-entry hint ---------------------------------------------------------

class BudgetHintProvidersTest : public BudgetProvidersTest {
protected:
    // The book is fixed to 1 and the time defaults to the fixture's clock. An empty result means
    // that no hint is shown.
    std::optional<ResolvedRecordBudgetHint> hint(qint64 category, int incomeSide = 0, qint64 timeMs = kBudgetNow)
    {
        return valueOf(
            budget::resolvedRecordBudgetHintProvider(RecordBudgetHintQuery{1, timeMs, category, incomeSide}));
    }
};

TEST_F(BudgetHintProvidersTest, HintFollowsTheSettingAndPrefersTheMonthlyBudgets)
{
    const auto [food, salary] = buildLedger(database, [](LedgerBuilder& l) {
        const qint64 f = l.category(1, QStringLiteral("餐饮"));
        const qint64 s = l.firstCategory(1, catalog::CategoryType::income);
        // A section without a month makes this a yearly budget. The mode of book 1 is left alone,
        // so a yearly hint comes from the budgets found and not from the book's mode.
        l.totalBudget(1, QStringLiteral("2025"), 1200000);
        return std::pair{f, s};
    });
    // Auto with only a yearly budget: the yearly total.
    std::optional<ResolvedRecordBudgetHint> h = hint(food);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->mode, ledger::BudgetMode::yearly);
    EXPECT_EQ(h->usage.amountMinor, BigInt(1200000));

    // A monthly total comes before a yearly category budget.
    buildLedger(database, [=](LedgerBuilder& l) {
        // The yearly budget is the one for the exact category, yet the monthly total of 300000 has
        // to win over its 60000: the period is decided before the category.
        l.categoryBudget(1, QStringLiteral("2025"), food, BudgetType::expenseCategory, 60000);
        l.totalBudget(1, QStringLiteral("2025-1"), 300000);
    });
    // The same key that hint(food) builds, so the waits below watch the entry that hint(food)
    // reads.
    const RecordBudgetHintQuery q{1, kBudgetNow, food, 0};
    ASSERT_TRUE(settlesTo<std::optional<ResolvedRecordBudgetHint>>(
        budget::resolvedRecordBudgetHintProvider(q),
        [](const auto& r) { return r && r->mode == ledger::BudgetMode::monthly; }));
    EXPECT_EQ(hint(food)->usage.amountMinor, BigInt(300000));
    EXPECT_EQ(valueOf(budget::recordBudgetHintProvider(q))->amountMinor, BigInt(300000));

    // Income-side records: none without a category or without a savings budget.
    EXPECT_FALSE(hint(-1, 1));
    EXPECT_FALSE(hint(salary, 1));
    // Keys differing only in the side are separate entries.
    EXPECT_TRUE(hint(-1, 0));
    EXPECT_NE(budget::resolvedRecordBudgetHintProvider({1, kBudgetNow, -1, 0}).id(),
              budget::resolvedRecordBudgetHintProvider({1, kBudgetNow, -1, 1}).id());

    // Off: none; on again: recomputed.
    changeSettings({.showRecordBudgetHint = false});
    ASSERT_TRUE(settlesTo<std::optional<ResolvedRecordBudgetHint>>(budget::resolvedRecordBudgetHintProvider(q),
                                                                   [](const auto& r) { return !r.has_value(); }));
    changeSettings({.showRecordBudgetHint = true});
    ASSERT_TRUE(settlesTo<std::optional<ResolvedRecordBudgetHint>>(budget::resolvedRecordBudgetHintProvider(q),
                                                                   [](const auto& r) { return r.has_value(); }));
}

TEST_F(BudgetHintProvidersTest, HintUsesTheBudgetsOfTheRecordsOwnPeriod)
{
    // Two months with different totals, so the amount alone shows which period was used.
    const qint64 food = buildLedger(database, [](LedgerBuilder& l) {
        const qint64 f = l.category(1, QStringLiteral("餐饮"));
        l.totalBudget(1, QStringLiteral("2025-1"), 300000);
        l.totalBudget(1, QStringLiteral("2024-11"), 100000);
        return f;
    });
    budget::BudgetOffset::set(container, -3); // the page shows another period; the hint does not care
    const std::optional<ResolvedRecordBudgetHint> november = hint(food, 0, localMs(2024, 11, 20, 9));
    ASSERT_TRUE(november);
    EXPECT_EQ(november->usage.amountMinor, BigInt(100000));
    // October has no budget of its own, and those of November and January are not borrowed for it.
    EXPECT_FALSE(hint(food, 0, localMs(2024, 10, 20, 9)));
}

} // namespace
} // namespace zm::test
