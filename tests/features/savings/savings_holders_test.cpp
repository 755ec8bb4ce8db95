// The savings holders over a ledger file: the detail view (linked records
// that are gone, historical accounts, none once the plan is deleted), the
// accounts each plan's deposits used, and the list's card texts and masks.
#include "data/savings/savings_service.h"
#include "features/framework/screen_inputs.h"
#include "features/savings/savings_list_notifier.h"
#include "features/savings/savings_providers.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

class SavingsHoldersTest : public ::testing::Test {
protected:
    SavingsHoldersTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        container.setState(initialStartupSyncPendingProvider, true);
    }
    ~SavingsHoldersTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    QString run(const Command& command)
    {
        return buildLedger(database, [command](LedgerBuilder& b) {
            return runCommandIn(b.connection(), b.now(), QUuid::createUuid().toString(QUuid::WithoutBraces), command);
        });
    }
    template <typename T>
    T valueOf(const fw::Provider<T>& p)
    {
        const quint64 handle = container.listen(p.def, [] {});
        std::optional<T> out;
        waitUntil([&] {
            const auto s = container.snapshot(p, true);
            if (s.status == fw::ProviderStatus::data && s.hasValue && s.value.metaType() == QMetaType::fromType<T>()) {
                out = s.value.template value<T>();
                return true;
            }
            return false;
        });
        container.unlisten(handle);
        return *out;
    }

    ScopedTimeZone zone{"Europe/Berlin"};
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("savings.sqlite")));
    fw::ProviderContainer container;
};

TEST_F(SavingsHoldersTest, DetailViewFollowsRowsRecordsAndDeletion)
{
    const auto accounts = buildLedger(database, [](LedgerBuilder& b) {
        return std::pair(b.account(QStringLiteral("现金"), 100000), b.account(QStringLiteral("银行卡")));
    });
    SavingsPlanDraft d;
    d.name = QStringLiteral("旅行");
    d.planType = 2;
    d.cycleType = 2;
    d.startDate = localMs(2024, 1, 1);
    d.endDate = localMs(2024, 1, 20);
    d.startMoneyMinor = 1000;
    d.fromAssetId = accounts.first;
    d.toAssetId = accounts.second;
    const qint64 id = run(SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
    run(SavingsService::checkInCommand(id, localMs(2024, 1, 8, 9, 0), QString(), BigInt(1000), std::nullopt));
    run(SavingsService::checkInCommand(id, localMs(2024, 1, 10, 9, 0), QString(), BigInt(500), std::nullopt));

    auto view = valueOf(savingsDetailViewProvider(id));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->currencySymbol, QStringLiteral("¥"));
    ASSERT_EQ(view->schedule.scheduleSlots.size(), 3u);
    EXPECT_TRUE(view->schedule.scheduleSlots[1].record);
    EXPECT_EQ(view->schedule.extraRecords.size(), 1u);
    EXPECT_TRUE(view->hasLinkedRecords);
    EXPECT_EQ(view->liveTransferIds.size(), 2);
    EXPECT_EQ(view->historicalAssetIds, (QSet<qint64>{accounts.first, accounts.second}));
    ASSERT_TRUE(view->fromAsset);
    EXPECT_EQ(view->fromAsset->id, accounts.first);

    // A linked record deleted by hand still counts as linked but is not live.
    const QString recordId = *view->schedule.scheduleSlots[1].record->recordId;
    await(database->write([recordId](db::Connection& c) {
        return c.execute(QStringLiteral("DELETE FROM record WHERE record_id = ?1"), {recordId});
    }));
    waitUntil([&] {
        const auto s = container.snapshot(savingsDetailViewProvider(id), true);
        const auto v = s.value.value<std::optional<SavingsPlanDetailView>>();
        return v && v->liveTransferIds.size() == 1;
    });
    view = valueOf(savingsDetailViewProvider(id));
    EXPECT_TRUE(view->hasLinkedRecords);

    const auto historical = valueOf(savingsHistoricalAssetIdsByPlanProvider);
    EXPECT_EQ(historical.value(id), (QSet<qint64>{accounts.first, accounts.second}));

    run(SavingsService::deletePlanCommand(false, id));
    waitUntil([&] {
        const auto s = container.snapshot(savingsDetailViewProvider(id), true);
        return s.status == fw::ProviderStatus::data && !s.value.value<std::optional<SavingsPlanDetailView>>();
    });
    EXPECT_FALSE(valueOf(savingsDetailViewProvider(99)));
}

TEST_F(SavingsHoldersTest, CardTextsByKindAndCycle)
{
    struct Case {
        qint64 type, cycle;
        const char* expected;
    };
    const Case cases[] = {
        {3, -1, "自由计划"}, {2, 3, "定额计划 · 每月"}, {1, 1, "递增计划 · 每日"},
        {2, 4, "定额计划 · 未知周期"}, {9, 5, "存钱计划 · 每年"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(SavingsListNotifier::kindAndCycle(c.type, c.cycle), QString::fromUtf8(c.expected));
    }
    db::MoneySavePlan plan;
    plan.id = 4;
    plan.name = QStringLiteral("旅行");
    plan.planType = 2;
    plan.cycleType = 1;
    plan.startDate = localMs(2024, 1, 1);
    plan.endDate = localMs(2024, 12, 30);
    plan.savedMoneyMinor = 1;
    plan.planMoneyMinor = 3;
    plan.autoPlan = true;
    plan.status = 1;
    const QVariantMap shown = SavingsListNotifier::planCard(plan, QStringLiteral("$"), false, LocalCalendarDate(2024, 1, 10));
    EXPECT_EQ(shown.value(QStringLiteral("subtitle")).toString(), QStringLiteral("定额计划 · 每日  已存钱10天 已归档计划"));
    EXPECT_EQ(shown.value(QStringLiteral("amountLine")).toString(), QStringLiteral("已存 $0.01 / 目标 $0.03"));
    EXPECT_EQ(shown.value(QStringLiteral("percentText")).toString(), QStringLiteral("33.33%"));
    EXPECT_EQ(shown.value(QStringLiteral("permille")).toInt(), 333);
    EXPECT_FALSE(shown.value(QStringLiteral("autoBadge")).toBool()); // archived: no badge
    const QVariantMap masked = SavingsListNotifier::planCard(plan, QStringLiteral("$"), true, LocalCalendarDate(2024, 1, 10));
    EXPECT_EQ(masked.value(QStringLiteral("amountLine")).toString(), QStringLiteral("已存 *** / 目标 ***"));
    EXPECT_EQ(masked.value(QStringLiteral("percentText")).toString(), QStringLiteral("***"));
    EXPECT_EQ(masked.value(QStringLiteral("permille")).toInt(), 0);
}

TEST_F(SavingsHoldersTest, SummaryLeavesOutAPlanWithoutARateAndNamesItsCurrency)
{
    const qint64 usdAccount = buildLedger(database, [](LedgerBuilder& b) {
        return b.account(QStringLiteral("美元户"), 0, {.currency = QStringLiteral("USD")});
    });
    SavingsPlanDraft d;
    d.name = QStringLiteral("美元");
    d.planType = 3;
    d.cycleType = -1;
    d.customPlanMoneyMinor = 100000;
    d.toAssetId = usdAccount;
    const qint64 id = run(SavingsService::savePlanCommand(d, std::nullopt)).toLongLong();
    run(SavingsService::checkInCommand(id, localMs(2024, 1, 8, 9, 0), QString(), BigInt(1000), std::nullopt));
    const SavingsActiveSummary summary = valueOf(savingsActiveSummaryProvider);
    EXPECT_EQ(summary.totalMinor, BigInt(0));
    EXPECT_EQ(summary.missingRateCurrencies, QStringList{QStringLiteral("USD")});
}

} // namespace
} // namespace zm::test
