// The refresh after a database replacement: with providers of every area
// running over a file, the file's contents change under them (written by a
// connection of its own, as a restore or a pulled snapshot would), the
// replacement is announced and the after-replace list runs; each provider
// then reads the new contents and the screen states are back at their first
// values.
#include "app/after_replace.h"
#include "data/savings/savings_service.h"
#include "features/account/account_providers.h"
#include "features/debt/debt_providers.h"
#include "features/framework/app_providers.h"
#include "features/framework/budget_reads.h"
#include "features/framework/screen_inputs.h"
#include "features/report/asset_trend_providers.h"
#include "features/savings/savings_providers.h"
#include "features/stats/stats_state.h"
#include "features/stats/tag_stats_providers.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

class AfterReplaceTest : public ::testing::Test {
protected:
    AfterReplaceTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~AfterReplaceTest() override
    {
        for (quint64 h : handles)
            container.unlisten(h);
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // Keeps `p` running, as a screen that follows it would.
    template <typename T>
    T running(const fw::Provider<T>& p)
    {
        handles.push_back(container.listen(p.def, [] {}));
        return await(container.read(p));
    }
    template <typename T>
    T readAgain(const fw::Provider<T>& p)
    {
        waitUntil([&] { return container.isIdle(); });
        return await(container.read(p));
    }

    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    QString path = dir.file(QStringLiteral("replaced.sqlite"));
    std::shared_ptr<db::AppDatabase> database =
        db::openDatabaseFile(path, db::DatabaseOptions{[] { return kBuilderNow; }, {}});
    fw::ProviderContainer container;
    std::vector<quint64> handles;
};

TEST_F(AfterReplaceTest, ReplacingTheFileUnderRunningProvidersOfEveryAreaReadsEachAgain)
{
    buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("现金"), 1000); });
    EXPECT_EQ(running(assetsProvider).size(), 1u);
    EXPECT_TRUE(running(savings::activeSavingsPlansProvider).empty());
    EXPECT_TRUE(running(debt::scopedDebtsProvider).empty());
    EXPECT_EQ(running(report::trendAccountsProvider).size(), 1u);
    EXPECT_TRUE(running(stats::tagRecordCountsProvider).empty());

    // The user moved the screens' states away from their first values.
    BudgetOffset::set(container, 3);
    container.setState(periodOffsetProvider, qint64(-2));
    account::StatementYears::setFundYear(container, 2001);
    container.setState(stats::statsHubOffsetProvider, qint64(-4));
    container.setState(report::trendSelectedYearProvider, std::optional<int>(2002));

    // Another file's contents arrive behind the database object's back.
    {
        auto other = openLedgerFile(path);
        LedgerBuilder b(*other);
        const qint64 cash = 1;
        const qint64 bank = b.account(QStringLiteral("银行卡"), 50000);
        const QString tag = b.tag(QStringLiteral("出差"));
        b.expense(bank, 1200, kBuilderNow, {.tagIds = {tag}});
        debt::DebtDraft loan;
        loan.name = QStringLiteral("小王");
        loan.principal = Money::minor(5000);
        loan.startDateMs = kBuilderNow;
        b.debt(loan);
        savings::SavingsPlanDraft plan;
        plan.name = QStringLiteral("旅行");
        plan.planType = 3;
        plan.cycleType = -1;
        plan.customPlanMoneyMinor = 100000;
        plan.fromAssetId = cash;
        plan.toAssetId = bank;
        runCommandIn(*other, kBuilderNow, QStringLiteral("replaced-plan"),
                     savings::SavingsService::savePlanCommand(plan, std::nullopt));
    }
    database->notifyDatabaseReplaced(true);
    resetProvidersAfterReplace(container);

    EXPECT_EQ(readAgain(assetsProvider).size(), 3u); // cash, the card, the loan
    EXPECT_EQ(readAgain(savings::activeSavingsPlansProvider).size(), 1u);
    EXPECT_EQ(readAgain(debt::scopedDebtsProvider).size(), 1u);
    EXPECT_EQ(readAgain(report::trendAccountsProvider).size(), 3u);
    EXPECT_EQ(readAgain(stats::tagRecordCountsProvider).size(), 1u);
    const int year = QDate::currentDate().year();
    EXPECT_EQ(readAgain(budgetOffsetProvider), 0);
    EXPECT_EQ(readAgain(periodOffsetProvider), 0);
    EXPECT_EQ(readAgain(account::fundSelectedYearProvider), year);
    EXPECT_EQ(readAgain(stats::statsHubOffsetProvider), 0);
    EXPECT_EQ(readAgain(report::trendSelectedYearProvider), std::optional<int>(year));
}

} // namespace
} // namespace zm::test
