// The home's live list is a member of homeSnapshotProvider per shown period:
// stepping through periods keeps only the shown one alive (the others are
// released with their live queries), and the list follows a write to the
// shown period.
#include "data/db/database.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "features/home/home_notifier.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::home;
namespace {

constexpr qint64 kPeriodsNow = 1709600000000; // 2024-03-05 in Shanghai
constexpr int kStepsBack = 4;

TEST(HomePeriodMembers, OnlyTheShownPeriodStaysAliveAndFollowsWrites)
{
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("home.sqlite")), db::DatabaseOptions{[] { return kPeriodsNow; }, {}});
    const qint64 cash = buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("现金")); });
    fw::ProviderContainer container;
    fw::ScreenInputs::injectDatabase(&container, database);
    container.setState(localDateProvider, QDate(2024, 3, 5));
    HomeQuery shown;
    {
        HomeNotifier home;
        home.setContainer(&container);
        ASSERT_TRUE(waitUntil([&] { return home.snapshot() != nullptr; }));
        shown = home.snapshot()->query;

        for (int step = 1; step <= kStepsBack; ++step) {
            home.previousPeriod();
            ASSERT_TRUE(waitUntil([&] { return home.snapshot() && home.snapshot()->query.toMs < shown.fromMs; }));
        }
        home.resetPeriod();
        ASSERT_TRUE(waitUntil([&] { return home.snapshot() && home.snapshot()->query == shown; }));

        // The member of each earlier month, as the home keyed it.
        const auto earlierAlive = [&] {
            int alive = 0;
            for (int back = 1; back <= kStepsBack; ++back) {
                const ledger::BillingPeriod p = ledger::BillingPeriod::containing(
                    QDateTime(QDate(2024, 3, 5).addMonths(-back), QTime(12, 0)).toMSecsSinceEpoch(), 1);
                HomeQuery q = shown;
                q.fromMs = p.startMs();
                q.toMs = p.endMs();
                alive += container.exists(homeSnapshotProvider(HomeListKey{q}).id()) ? 1 : 0;
            }
            return alive;
        };
        EXPECT_TRUE(waitUntil([&] { return container.isIdle() && earlierAlive() == 0; })) << earlierAlive();
        EXPECT_TRUE(container.exists(homeSnapshotProvider(HomeListKey{shown}).id()));

        // The shown member follows a write.
        buildLedger(database, [cash](LedgerBuilder& b) { b.expense(cash, 1200, kPeriodsNow); });
        ASSERT_TRUE(waitUntil([&] { return home.recordCount() == 1; }));
        EXPECT_EQ(home.expenseText(), QStringLiteral("12.00"));
    }
    // Closed, the home leaves no member behind.
    EXPECT_TRUE(waitUntil(
        [&] { return container.isIdle() && !container.exists(homeSnapshotProvider(HomeListKey{shown}).id()); }));
    await(database->close());
}

} // namespace
} // namespace zm::test
