// The data health page's view model over a real database file: amounts stay
// masked while the accounts (and, for a savings finding, the plans) are
// still loading, and a repair that fails shows its message and keeps the
// report on screen.
#include "data/db/connection.h"
#include "data/db/database.h"
#include "data/savings/savings_service.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "features/savings/savings_public.h"
#include "features/framework/screen_inputs.h"
#include "features/settings/data_health_notifier.h"
#include "features/settings/settings_providers.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QUuid>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::settings;
namespace {

// The notifier is the last member and so is destroyed first, while the container and the database
// it uses still exist.
class DataHealthNotifierTest : public ::testing::Test {
protected:
    DataHealthNotifierTest()
    {
        // 现金 opens at 500.00 with one expense of 30.00 and a cached
        // balance 10.00 too high; the plan 旅行 holds 5.00 by its cache and
        // nothing by its (absent) check-ins.
        ids = buildLedger(database, [](LedgerBuilder& b) {
            Ids out;
            out.cash = b.account(QStringLiteral("现金"), 50000);
            out.bank = b.account(QStringLiteral("银行卡"), 0);
            b.expense(out.cash, 3000, b.now() - 86400000);
            return out;
        });
        savings::SavingsPlanDraft plan;
        plan.name = QStringLiteral("旅行");
        plan.planType = 2;
        // The dates come from the database's own clock, so the plan is running, ten days in and
        // ten to go, on whatever day the test runs.
        const qint64 now = database->clock();
        plan.startDate = now - 10 * 86400000LL;
        plan.endDate = now + 10 * 86400000LL;
        plan.startMoneyMinor = BigInt(1000);
        plan.fromAssetId = ids.cash;
        plan.toAssetId = ids.bank;
        savings::SavingsService plans(database);
        ids.plan = await(plans.savePlan(QUuid::createUuid().toString(QUuid::WithoutBraces), plan, std::nullopt));
        // Written past the services, which would have kept cache and records in step. The true
        // balance is 50000 - 3000 = 47000, and the cache now says 48000.
        exec(QStringLiteral("UPDATE asset SET balance_minor = balance_minor + 1000 WHERE id = %1").arg(ids.cash));
        exec(QStringLiteral("UPDATE money_save_plan SET saved_money_minor = 500 WHERE id = %1").arg(ids.plan));
        fw::ScreenInputs::injectDatabase(&container, database);
        container.setState(initialStartupSyncPendingProvider, false);
    }
    ~DataHealthNotifierTest() override
    {
        // The order matters: a held reader would keep its thread looping and the container busy,
        // so it is released first. Then the listeners go, the container falls idle and the
        // database closes.
        releaseReader();
        for (quint64 handle : listening)
            container.unlisten(handle);
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    void exec(const QString& sql)
    {
        await(database->write([sql](db::Connection& c) { return c.execute(sql); }));
    }
    qint64 scalar(const QString& sql)
    {
        return await(database->read([sql](db::Connection& c) {
            qint64 out = -1;
            c.forEachRow(sql, {}, [&](const db::RowCursor& row) { out = row.integer(0); });
            return out;
        }));
    }
    // Keeps `p` alive and loaded in the container (as another screen
    // watching it would), and waits until it holds its value.
    template <typename T>
    void keepLoaded(const fw::Provider<T>& p)
    {
        // An empty callback is enough, since listening is what keeps the provider alive. The
        // handle is stored so that the destructor can end it.
        listening.push_back(container.listen(p.def, [] {}));
        ASSERT_TRUE(waitUntil([&] { return container.snapshot(p, false).hasValue; }, 10000)) << p.id().toStdString();
    }
    // Occupies the database's reader thread until releaseReader(): every
    // live query queued after it waits.
    void holdReader()
    {
        // The unit takes its own copies of both flags, so releaseReader() can drop the member
        // while the reader thread is still looking at it.
        held = std::make_shared<std::atomic<bool>>(true);
        auto started = std::make_shared<std::atomic<bool>>(false);
        auto hold = [held = held, started](db::Connection&) {
            started->store(true);
            while (held->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return 0;
        };
        // The database and the unit are passed as parameters, which the coroutine keeps in its
        // frame. As captures they would die with the temporary lambda while the read is still
        // waiting.
        holding = [](std::shared_ptr<db::AppDatabase> db, decltype(hold) unit) -> QCoro::Task<> {
            co_await db->read(std::move(unit));
        }(database, std::move(hold));
        // Returning earlier would let a query slip in ahead of the hold.
        ASSERT_TRUE(waitUntil([&] { return started->load(); }));
    }
    void releaseReader()
    {
        // May be called again, as the destructor does after a test has already released the
        // reader: the pointer is then empty and nothing happens.
        if (held)
            held->store(false);
        held.reset();
    }
    // The card of the finding whose title holds `title`.
    std::optional<DataHealthCard> card(const QString& title) const
    {
        for (const DataHealthCard& c : vm.issues()->cards()) {
            if (c.title.contains(title))
                return c;
        }
        // No value means that the page has no such finding at present, for instance before the
        // report is there.
        return std::nullopt;
    }
    bool showsFindings() const { return vm.reportState() == int(health::DataHealthReportState::findings); }

    struct Ids {
        qint64 cash = 0, bank = 0, plan = 0;
    };
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("health.sqlite")));
    Ids ids;
    fw::ProviderContainer container;
    std::vector<quint64> listening;
    std::shared_ptr<std::atomic<bool>> held;
    std::optional<QCoro::Task<>> holding;
    DataHealthNotifier vm;
};

TEST_F(DataHealthNotifierTest, WhileTheAccountsLoadEveryAmountIsMasked)
{
    // The report is already checked when the page opens; the accounts are
    // not read yet.
    keepLoaded(dataHealthReportProvider);
    // The hold comes after the report has loaded, so the page has its findings but can't read what
    // it needs to decide on masking.
    holdReader();
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return showsFindings(); }));
    // Makes sure the accounts really are missing, since the masks would otherwise have another
    // cause.
    ASSERT_FALSE(container.snapshot(assetsProvider, false).hasValue);
    const auto drift = card(QStringLiteral("现金"));
    const auto savings = card(QStringLiteral("旅行"));
    ASSERT_TRUE(drift && savings);
    for (const DataHealthCard& c : vm.issues()->cards()) {
        EXPECT_TRUE(c.masked) << c.title.toStdString();
        // Amounts are written with two decimals, so a dot in the text would give away one that was
        // not masked.
        EXPECT_FALSE(c.detail.contains(u'.')) << c.detail.toStdString();
    }
    EXPECT_EQ(drift->detail,
              QStringLiteral("期初金额 *** + 流水净变动 *** = 理论余额 ***；当前缓存余额为 ***（差额 ***）。"));
    // The counts and the rest of the page do not wait.
    EXPECT_EQ(vm.banner().headline, QStringLiteral("发现 0 项错误 · 2 项警告"));
    EXPECT_EQ(vm.banner().repairLabel, QStringLiteral("一键修复可自动校准项 (2)"));

    releaseReader();
    // The cards are rebuilt as data arrives, so the card is looked up afresh and its absence
    // allowed for.
    ASSERT_TRUE(waitUntil([&] { return card(QStringLiteral("现金")) && !card(QStringLiteral("现金"))->masked; }));
    // The opening 500.00 less the expense of 30.00 gives 470.00.
    EXPECT_TRUE(card(QStringLiteral("现金"))->detail.contains(QStringLiteral("理论余额 CNY 470.00")));
    // This card gets a wait of its own, because it also needs the savings plans, which may arrive
    // after the accounts.
    ASSERT_TRUE(waitUntil([&] { return !card(QStringLiteral("旅行"))->masked; }));
    EXPECT_EQ(card(QStringLiteral("旅行"))->detail,
              QStringLiteral("计划缓存已存金额为 5.00，按打卡明细汇总应为 0.00。"));
}

TEST_F(DataHealthNotifierTest, ASavingsFindingWaitsForThePlansAndTheirHistoricalAccounts)
{
    // Everything but the savings plans is loaded when the page opens.
    keepLoaded(dataHealthReportProvider);
    keepLoaded(assetsProvider);
    keepLoaded(appSettingsProvider);
    keepLoaded(assetListDisplayPrefsProvider);
    // The reader is held after these loads, so the savings plans' account ids are what the page
    // has to wait for.
    holdReader();
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return showsFindings() && card(QStringLiteral("现金")); }));
    ASSERT_FALSE(container.snapshot(savings::savingsHistoricalAssetIdsByPlanProvider, false).hasValue);
    // Masking is decided per finding: the account's card has what it needs and shows its amounts,
    // while the plan's card still hides them.
    EXPECT_FALSE(card(QStringLiteral("现金"))->masked);
    EXPECT_TRUE(card(QStringLiteral("现金"))->detail.contains(QStringLiteral("理论余额 CNY 470.00")));
    EXPECT_TRUE(card(QStringLiteral("旅行"))->masked);
    EXPECT_EQ(card(QStringLiteral("旅行"))->detail, QStringLiteral("计划缓存已存金额为 ***，按打卡明细汇总应为 ***。"));

    releaseReader();
    ASSERT_TRUE(waitUntil([&] { return !card(QStringLiteral("旅行"))->masked; }));
    EXPECT_EQ(card(QStringLiteral("旅行"))->detail,
              QStringLiteral("计划缓存已存金额为 5.00，按打卡明细汇总应为 0.00。"));
}

TEST_F(DataHealthNotifierTest, AFailedRepairShowsItsMessageAndKeepsTheReport)
{
    vm.setContainer(&container);
    ASSERT_TRUE(waitUntil([&] { return showsFindings() && vm.issues()->cards().size() == 2; }, 10000));
    // These copies are taken before the failure, to compare with what the page shows after it.
    const QList<DataHealthCard> before = vm.issues()->cards();
    const DataHealthBanner banner = vm.banner();
    const QStringList confirm = vm.confirmLines();
    EXPECT_EQ(confirm,
              (QStringList{QStringLiteral("• 普通/储蓄/投资账户缓存余额校准：1 项"),
                           QStringLiteral("• 储蓄计划已存金额校准：1 项")}));

    // The database refuses the balance write: the whole repair rolls back.
    exec(QStringLiteral("CREATE TRIGGER refuse_balance BEFORE UPDATE OF balance_minor ON asset "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QStringList messages;
    QObject::connect(&vm, &DataHealthNotifier::message, [&](const QString& text) { messages << text; });
    vm.repair();
    // The flag is up as soon as repair() returns, so the page can block a second press at once.
    EXPECT_TRUE(vm.repairing());
    ASSERT_TRUE(waitUntil([&] { return !vm.repairing() && container.isIdle(); }, 10000));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages.front().isEmpty());
    // This is how the success message begins, so the one message sent must be about the failure.
    EXPECT_FALSE(messages.front().startsWith(QStringLiteral("已完成安全修复")));
    EXPECT_TRUE(showsFindings());
    EXPECT_EQ(vm.issues()->cards(), before);
    EXPECT_EQ(vm.banner(), banner);
    EXPECT_EQ(vm.confirmLines(), confirm);
    // Still the wrong cached balance, 10.00 above 470.00. The plan's cache is unchanged as well,
    // although the trigger refuses account writes alone, which shows that both repairs share one
    // transaction.
    EXPECT_EQ(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(ids.cash)), 48000);
    EXPECT_EQ(scalar(QStringLiteral("SELECT saved_money_minor FROM money_save_plan WHERE id = %1").arg(ids.plan)), 500);
    // The failed repair must leave no record of a finished command, or the next press could be
    // answered from it without repairing.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT count(*) FROM zm_write_command WHERE result_id LIKE '%repairedOrdinaryCount%'")),
        0);

    // Once the database takes the writes, the next press repairs both.
    exec(QStringLiteral("DROP TRIGGER refuse_balance"));
    // Cleared so that the next message must come from the second press.
    messages.clear();
    vm.repair();
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }, 10000));
    EXPECT_EQ(messages, QStringList{QStringLiteral("已完成安全修复 2 项（余额 1 / 借贷 0 / 孤立标签 0）")});
    // The report is checked again after the repair, so the page turns clean some time after the
    // message.
    EXPECT_TRUE(waitUntil([&] { return vm.reportState() == int(health::DataHealthReportState::clean); }, 10000));
    // The cache has lost the extra 1000 and again matches the opening balance less the expense.
    EXPECT_EQ(scalar(QStringLiteral("SELECT balance_minor FROM asset WHERE id = %1").arg(ids.cash)), 47000);
}

} // namespace
} // namespace zm::test
