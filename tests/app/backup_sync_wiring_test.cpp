// The backup service and its scheduler as the application assembles them:
// one service per database from the providers, one scheduler for it through
// the hookup with the default factory, the backoff and in-progress
// providers following the service, and the carry-overs of the widget
// snapshot and the budget card inside the silent-maintenance scope.
#include "features/framework/app_scope.h"
#include "features/backup/backup_public.h"
#include "app/backup_sync_hookup.h"
#include "features/framework/screen_inputs.h"
#include "data/budget/budget_service.h"
#include "data/db/preferences.h"
#include "platform/credential_store.h"
#include "features/budget/budget_card_model.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace zm;

namespace {

class BackupSyncWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        fw::ScreenInputs::injectDatabase(container(), database);
        // The overrides point the backups and attachments into the temporary directory, and they
        // are set before the first read of the service, which is built from these providers.
        const QString backups = dir.file(QStringLiteral("backups"));
        const QString attachments = dir.file(QStringLiteral("attachments"));
        container()->setState(backupLocalDirectoryOverrideProvider,
                              BackupDirectoryOverride([backups]() -> QCoro::Task<QString> { co_return backups; }));
        container()->setState(
            backupAttachmentsDirectoryOverrideProvider,
            BackupDirectoryOverride([attachments]() -> QCoro::Task<QString> { co_return attachments; }));
        container()->setState(backupCredentialStoreProvider, std::shared_ptr<platform::CredentialStore>(credentials));
        // Empty sources and hooks leave the hookup on its defaults, so it finds the service
        // through the same provider that the tests read. The scheduler factory is set separately
        // on the next line.
        hookup =
            std::make_unique<BackupSyncHookup>(scope.get(), BackupSyncHookup::Sources{}, BackupSyncHookup::RootHooks{});
        hookup->setSchedulerFactory(defaultBackupSyncSchedulerFactory());
    }
    void TearDown() override
    {
        // The hookup goes before the scope, with a wait between them for the scheduler's
        // asynchronous disposal. The database is closed last, since the service and the scheduler
        // work on it until then.
        hookup.reset();
        test::waitUntil([] { return false; }, 50);
        scope.reset();
        test::await(database->close());
    }
    fw::ProviderContainer* container() { return scope->container(); }

    test::TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    std::unique_ptr<fw::AppScope> scope;
    std::unique_ptr<BackupSyncHookup> hookup;
};

} // namespace

TEST_F(BackupSyncWiringTest, OneServicePerDatabaseAndOneSchedulerForIt)
{
    const BackupServicePtr first = test::await(container()->read(zorvelBackupServiceProvider));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->database(), database);
    // Compares the pointers: the service must use the very store that was injected, so that
    // credentials saved in a test stay in memory.
    EXPECT_EQ(first->cloudSettings().credentialStore(), credentials);
    EXPECT_TRUE(first->hasBackupsDirectoryOverride());
    EXPECT_EQ(test::await(container()->read(zorvelBackupServiceProvider)), first);

    const std::shared_ptr<BackupSyncDriver> scheduler = test::await(hookup->ensureScheduler());
    ASSERT_NE(scheduler, nullptr);
    // The hookup hands out the driver interface. The cast proves that the default factory built
    // the real scheduler behind it.
    EXPECT_NE(dynamic_cast<backup::BackupSyncScheduler*>(scheduler.get()), nullptr);
    EXPECT_EQ(test::await(hookup->ensureScheduler()), scheduler);
    test::await(hookup->resumeScheduler(true));
    EXPECT_EQ(hookup->schedulersBuilt(), 1);
    // ensureScheduler() ran twice and the resume came on top, yet the engine knows one scheduler.
    // Starting again must not attach it a second time.
    EXPECT_EQ(first->syncEngine().attachedSchedulerCount(), 1);

    // A new service object (another override) gets a scheduler of its own.
    container()->setState(backupHttpClientFactoryProvider, BackupHttpClientFactory([] { return nullptr; }));
    // The changed override makes the provider build another service, although the database is the
    // same.
    const BackupServicePtr second = test::await(container()->read(zorvelBackupServiceProvider));
    EXPECT_NE(second, first);
    const std::shared_ptr<BackupSyncDriver> rebuilt = test::await(hookup->ensureScheduler());
    EXPECT_NE(rebuilt, scheduler);
    EXPECT_TRUE(scheduler->isDisposed());
    EXPECT_EQ(hookup->schedulersBuilt(), 2);
    // The old scheduler has left the old service's engine, and the new one is attached to the new
    // engine. If the first count stayed at 1, two schedulers would be at work on one database.
    EXPECT_EQ(first->syncEngine().attachedSchedulerCount(), 0);
    EXPECT_EQ(second->syncEngine().attachedSchedulerCount(), 1);
}

TEST_F(BackupSyncWiringTest, TheBackoffAndInProgressProvidersFollowTheService)
{
    const BackupServicePtr service = test::await(container()->read(zorvelBackupServiceProvider));
    // A WebDAV server that refuses connections: every automatic sync fails
    // with remoteUnavailable.
    sync::WebDavConfig config =
        sync::WebDavConfig::unconfigured().copyWith({.serverUrl = QStringLiteral("http://127.0.0.1:9/dav"),
                                                     .username = QStringLiteral("alice"),
                                                     .password = QStringLiteral("pw")});
    test::await(service->cloudSettings().saveWebDavConfig(config));
    const sync::CloudSyncSettings settings = test::await(service->cloudSettings().getCloudSyncSettings());
    // syncOnStartup is what makes resumeScheduler(true) below run a sync. Settings are read first
    // and changed through copyWith, so the other values stay as they were.
    test::await(service->cloudSettings().saveCloudSyncSettings(
        settings.copyWith({.backend = sync::CloudBackendType::webdav, .syncOnStartup = true})));

    // This read also computes the provider before the listener is added, so the listener reports
    // changes from a known value of false.
    EXPECT_FALSE(test::await(container()->read(cloudSyncInProgressProvider)));
    std::vector<bool> progress;
    const quint64 listener = container()->listen(cloudSyncInProgressProvider.def, [&] {
        const fw::ProviderSnapshot s = container()->snapshot(cloudSyncInProgressProvider);
        // Snapshots without data, such as those of a provider still loading, are left out, so the
        // list holds real true and false values.
        if (s.status == fw::ProviderStatus::data)
            progress.push_back(s.value.toBool());
    });
    const qint64 before = database->clock();
    test::await(hookup->resumeScheduler(true));
    const SyncBackoffState state = test::await(container()->read(syncBackoffStateProvider));
    EXPECT_EQ(state.consecutiveFailures, 1);
    ASSERT_TRUE(state.nextRetryAtMs);
    // The retry is due 30 to 36 seconds after the failure. Its exact time isn't known, so the
    // lower bound counts from before the sync and the upper from after it: with clocks of 1000 and
    // 1200 the range is 31000 to 37200.
    EXPECT_GE(*state.nextRetryAtMs, before + 30000);
    EXPECT_LE(*state.nextRetryAtMs, database->clock() + 36000);
    EXPECT_FALSE(state.paused);
    EXPECT_TRUE(state.lastError);
    // Waits until the last value is false again. That alone could be a report without a sync, so
    // the next check also asks for a true somewhere in the list.
    ASSERT_TRUE(test::waitUntil([&] { return !progress.empty() && !progress.back(); }));
    EXPECT_NE(std::find(progress.begin(), progress.end(), true), progress.end());
    // The listener writes to the local vector by reference, so it has to be removed before the
    // vector goes out of scope.
    container()->unlisten(listener);
}

TEST_F(BackupSyncWiringTest, TheWidgetCarryOverArmsNoIdleJob)
{
    const BackupServicePtr service = test::await(container()->read(zorvelBackupServiceProvider));
    // The idle backup must be switched on: with the policy off nothing would arm it, and the test
    // would pass without proving anything.
    test::await(service->cloudSettings().saveLocalAutoBackupPolicy(
        sync::LocalAutoBackupPolicy().copyWith({.backupOnIdle = true})));
    const std::shared_ptr<BackupSyncDriver> driver = test::await(hookup->ensureScheduler());
    // A borrowed pointer into driver, which has to stay in scope as long as the scheduler is used.
    auto* scheduler = dynamic_cast<backup::BackupSyncScheduler*>(driver.get());
    ASSERT_NE(scheduler, nullptr);
    test::waitUntil([] { return false; }, 20);

    // A total budget of the previous month that the current month has not got yet.
    const ledger::BillingPeriod now = ledger::BillingPeriod::containing(database->clock(), 1);
    budget::BudgetService budgets(database);
    test::await(budgets.upsertTotalBudget(1, now.previous(1).monthlySection(), BigInt(50000), true, false,
                                          QStringLiteral("seed-budget")));
    test::waitUntil([] { return false; }, 20);
    test::await(scheduler->onDesktopExitRequested()); // the insert above armed one: cancel it
    // The starting point has to be unarmed, otherwise the check after the carry-over couldn't tell
    // an old idle job from a new one.
    ASSERT_FALSE(scheduler->snapshot().localIdleArmed);

    const WidgetSnapshotServicePtr widget = test::await(container()->read(widgetSnapshotServiceProvider));
    // Computing the snapshot is what writes: it copies last month's budget into the current month.
    // The short wait after it gives the scheduler time to hear of that change.
    const automation::WidgetSnapshotPayload payload = test::await(widget->computeCurrentSnapshot());
    test::waitUntil([] { return false; }, 20);
    EXPECT_FALSE(scheduler->snapshot().localIdleArmed);
    const int budgetRows = test::await(database->read([](db::Connection& c) {
        return int(c.select(QStringLiteral("SELECT COUNT(*) AS n FROM budget"), {}).front().intValue(u"n").value_or(0));
    }));
    // One seeded row and one copied row make 2. This shows that a write really took place, so the
    // unarmed idle job above isn't due to nothing having happened.
    EXPECT_EQ(budgetRows, 2) << "the carry-over copied the budget";
    Q_UNUSED(payload);
}

TEST_F(BackupSyncWiringTest, TheBudgetCardCarryOverArmsNoIdleJobButARecordDoes)
{
    const BackupServicePtr service = test::await(container()->read(zorvelBackupServiceProvider));
    test::await(service->cloudSettings().saveLocalAutoBackupPolicy(
        sync::LocalAutoBackupPolicy().copyWith({.backupOnIdle = true})));
    // A total budget of the previous month, seeded before the scheduler
    // watches, that the current month has not got yet.
    const ledger::BillingPeriod now = ledger::BillingPeriod::containing(database->clock(), 1);
    budget::BudgetService budgets(database);
    test::await(budgets.upsertTotalBudget(1, now.previous(1).monthlySection(), BigInt(50000), true, false,
                                          QStringLiteral("seed-budget")));
    // The account is also written before the scheduler watches. Created later, it would itself be
    // a change that arms the idle backup and would blur the result.
    const qint64 account = test::buildLedger(database, [](test::LedgerBuilder& b) { return b.account("现金"); });
    test::waitUntil([] { return false; }, 20);
    const std::shared_ptr<BackupSyncDriver> driver = test::await(hookup->ensureScheduler());
    auto* scheduler = dynamic_cast<backup::BackupSyncScheduler*>(driver.get());
    ASSERT_NE(scheduler, nullptr);
    test::waitUntil([] { return false; }, 20);
    // No exit call is needed to get here, unlike in the widget test, because the seed rows were
    // written before the scheduler existed.
    ASSERT_FALSE(scheduler->snapshot().localIdleArmed);

    auto budgetRows = [this] {
        return test::await(database->read([](db::Connection& c) {
            return int(
                c.select(QStringLiteral("SELECT COUNT(*) AS n FROM budget"), {}).front().intValue(u"n").value_or(0));
        }));
    };
    auto card = std::make_unique<budget::BudgetSummaryCardModel>();
    card->setFixedOffset(0);
    card->setContainer(container());
    // The QML engine makes this call once the properties are set. The card is created in C++ here,
    // so the test makes it itself, after the offset and the container are in place.
    card->componentComplete();
    // Two rows prove the copy, and an idle container means that the card's reads are over too, so
    // no later work of the card can disturb the checks.
    ASSERT_TRUE(test::waitUntil([&] { return budgetRows() == 2 && container()->isIdle(); }))
        << "the card carried the budget over";
    // The change notice may reach the scheduler after the row is visible. Without this wait the
    // check below could pass just because it came too early.
    test::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(scheduler->snapshot().localIdleArmed);

    // A record written afterwards arms the idle backup.
    test::buildLedger(database, [=](test::LedgerBuilder& b) { return b.expense(account, 1200, b.now()); });
    // The counterpart that gives the check above its meaning: the same scheduler does react to an
    // ordinary write. The notice arrives asynchronously, so the state is polled.
    EXPECT_TRUE(test::waitUntil([&] { return scheduler->snapshot().localIdleArmed; }));
    // The card holds the container, so it is destroyed while the container still exists, and the
    // container then gets time to become idle before TearDown.
    card.reset();
    test::waitUntil([&] { return container()->isIdle(); });
}
