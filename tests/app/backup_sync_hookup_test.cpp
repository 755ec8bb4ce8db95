// The root's hookup of the backup and sync scheduler, against a fake
// scheduler and fake services: one set-up shared by concurrent callers, a
// rebuild for a new service object (old subscription cancelled and old
// scheduler disposed first), nothing reaches the providers after teardown,
// the handling of sync outcomes and the conflict message, the widget push.
#include "app/backup_sync_hookup.h"
#include "features/framework/app_scope.h"
#include "features/framework/shell_messages.h"
#include "support/test_support.h"
#include "data/reminder/reminder_scheduler.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace zm;

namespace {

// What happened, in order, across every fake.
QStringList g_log;

// A real backup service over its own test database: the hookup only
// compares service objects.
struct ServiceFixture {
    // Declared before the database because the database's initializer takes its file path from it.
    // Destruction runs in reverse, so the database pointer is released before the directory goes.
    test::TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("backup_hookup.sqlite")));
    // Keeps the services made here alive for the whole test. The hookup tells them apart by
    // object, and a freed service could hand its address to the next one and make two look the
    // same.
    std::vector<BackupServicePtr> services;

    BackupServicePtr make()
    {
        auto reminders = std::make_shared<reminder::ReminderService>(
            database, std::make_shared<reminder::InMemoryReminderScheduler>());
        services.push_back(std::make_shared<backup::ZorvelBackupService>(database, reminders, nullptr));
        return services.back();
    }
};

class FakeSubscription : public StreamSubscription {
public:
    explicit FakeSubscription(QString name) : m_name(std::move(name)) {}
    // The log entry is written after a timer rather than at the call. A caller that didn't await
    // the cancel would get its own next entries in first, so the order in g_log proves the
    // waiting.
    QCoro::Task<> cancel() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        g_log.append(m_name + QStringLiteral(":cancelled"));
    }

private:
    QString m_name;
};

class FakeScheduler : public BackupSyncDriver {
public:
    FakeScheduler(QString name, Callbacks callbacks) : name(std::move(name)), callbacks(std::move(callbacks)) {}

    QCoro::Task<> start() override
    {
        // Counted before the first suspension, so two overlapping calls would show up as 2 even if
        // neither had finished. The delay after it keeps the set-up open long enough for other
        // callers to arrive meanwhile.
        ++starts;
        co_await QCoro::sleepFor(startDelay);
    }
    QCoro::Task<> dispose() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Set after the sleep: isDisposed() stays false while a disposal is still under way and
        // turns true together with the log entry.
        disposed = true;
        g_log.append(name + QStringLiteral(":disposed"));
    }
    bool isDisposed() const override { return disposed; }
    std::unique_ptr<StreamSubscription> watchBackoffState(std::function<void(SyncBackoffState)> onState) override
    {
        // Kept beyond the subscription's cancel, which clears nothing here. That lets a test
        // deliver a state after teardown and check that the hookup itself ignores it.
        backoff = std::move(onState);
        // The first state is delivered inside the call, before the caller holds the returned
        // subscription, so the hookup's handler must cope with running that early.
        backoff(SyncBackoffState{});
        return std::make_unique<FakeSubscription>(name);
    }
    QCoro::Task<> onAppResumedOrFocused(bool isStartup) override
    {
        g_log.append(name + (isStartup ? QStringLiteral(":resumed-startup") : QStringLiteral(":focused")));
        co_return;
    }
    QCoro::Task<> onAppPaused() override
    {
        g_log.append(name + QStringLiteral(":paused"));
        co_return;
    }
    QCoro::Task<> onDesktopExitRequested(QDeadlineTimer deadline) override
    {
        // Read on entry, so it is what the hookup left over for the exit work after its own
        // waiting. It keeps the initial -1 when this method never ran.
        exitBudgetMs = deadline.remainingTime();
        g_log.append(name + QStringLiteral(":exit"));
        co_return;
    }

    QString name;
    Callbacks callbacks;
    std::function<void(SyncBackoffState)> backoff;
    int starts = 0;
    std::chrono::milliseconds startDelay{2};
    qint64 exitBudgetMs = -1;
    bool disposed = false;
};

class FakeWidgetService : public automation::WidgetSnapshotService {
public:
    FakeWidgetService() : automation::WidgetSnapshotService(nullptr) {}
    QCoro::Task<automation::WidgetSync> syncToPlatform() override
    {
        // Counted before the possible throw, so a failed push counts as an attempt. The Failure is
        // raised inside the coroutine and reaches the caller when it awaits the task.
        ++pushes;
        if (fails)
            throw Failure(FailureCode::remoteUnavailable, QStringLiteral("widget host gone"));
        co_return automation::WidgetSync{};
    }
    int pushes = 0;
    bool fails = false;
};

// Both state providers start with a null pointer, which is the "no service" case. A test opts in
// to a service through setState.
const fw::Provider<BackupServicePtr> testServiceProvider =
    fw::stateProvider<BackupServicePtr>(QStringLiteral("testBackupService"), BackupServicePtr{});
const fw::Provider<WidgetSnapshotServicePtr> testWidgetProvider =
    fw::stateProvider<WidgetSnapshotServicePtr>(QStringLiteral("testWidgetService"), WidgetSnapshotServicePtr{});

// Counts the computations of a provider under one of the ids the hookup
// refreshes.
struct CountedProvider {
    explicit CountedProvider(const QString& id)
    {
        auto def = std::make_shared<fw::ProviderDef>();
        def->id = id;
        def->kind = fw::ProviderKind::future;
        // The compute function keeps a pointer to this object's counter, so a CountedProvider must
        // not be copied or moved before use and must outlive the computations of its provider.
        int* n = &count;
        // Returns the new count as the value: the first computation gives 1, and a read after a
        // refresh gives 2. A read answered from the stored value leaves the count alone.
        def->compute = [n](fw::Ref) -> QCoro::Task<QVariant> {
            ++*n;
            co_return QVariant(*n);
        };
        provider = fw::Provider<int>{def};
    }
    fw::Provider<int> provider;
    int count = 0;
};

class BackupSyncHookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is a global shared by the tests of this file, so entries of an earlier test
        // would otherwise break the exact comparisons.
        g_log.clear();
        // The hookup reads routes through its hooks, never through the router.
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        messages = new ShellMessages(scope.get());
        makeHookup();
    }
    void TearDown() override
    {
        // The hookup goes first, while the scope and its container still exist. Its cancel and
        // dispose tasks then need a running event loop, since the fakes finish on 1 ms timers; the
        // scope and the database follow after that wait.
        hookup.reset();
        messages = nullptr;
        test::waitUntil([] { return false; }, 20); // let the teardown tasks end
        scope.reset();
        test::await(services.database->close());
    }

    void makeHookup()
    {
        BackupSyncHookup::Sources sources;
        sources.backupService = testServiceProvider;
        sources.widgetSnapshotService = testWidgetProvider;
        sources.schedulerFactory = [this](BackupServicePtr service, BackupSyncDriver::Callbacks callbacks) {
            // A one-shot switch, cleared before the throw so that the next attempt succeeds. The
            // throw comes before builtFor, schedulers and the log are touched, so a failed build
            // leaves no trace in them.
            if (failNextBuild) {
                failNextBuild = false;
                throw Failure(FailureCode::storageUnavailable, QStringLiteral("scheduler could not be built"));
            }
            builtFor.push_back(service);
            // The name comes from the list size after the push above: the first scheduler is "s1",
            // the second "s2". The log entries of two generations can thus be told apart.
            auto s = std::make_shared<FakeScheduler>(QStringLiteral("s%1").arg(builtFor.size()), std::move(callbacks));
            s->startDelay = nextStartDelay;
            g_log.append(s->name + QStringLiteral(":built"));
            schedulers.push_back(s);
            return s;
        };
        BackupSyncHookup::RootHooks hooks;
        // Reads the fixture's field at call time, so a test can change topRoute after the hookup
        // was built and the next call sees the new route.
        hooks.topRoute = [this] { return topRoute; };
        hooks.openRoute = [this](QString route) { opened.append(route); };
        hooks.refreshAfterReplace = [this]() -> QCoro::Task<> {
            ++replaceRefreshes;
            co_return;
        };
        hookup = std::make_unique<BackupSyncHookup>(scope.get(), sources, hooks);
        hookup->setMessages(messages);
    }

    fw::ProviderContainer* container() { return scope->container(); }
    void setService(BackupServicePtr s) { container()->setState(testServiceProvider, std::move(s)); }

    ServiceFixture services;
    std::unique_ptr<fw::AppScope> scope;
    ShellMessages* messages = nullptr;
    std::unique_ptr<BackupSyncHookup> hookup;
    std::vector<BackupServicePtr> builtFor;
    std::vector<std::shared_ptr<FakeScheduler>> schedulers;
    bool failNextBuild = false;
    std::chrono::milliseconds nextStartDelay{2};
    QString topRoute = QStringLiteral("/");
    QStringList opened;
    int replaceRefreshes = 0;
};

} // namespace

TEST_F(BackupSyncHookupTest, WithoutABackupServiceNoSchedulerIsBuilt)
{
    // With a null service the result is a null scheduler, not an exception. The three lifecycle
    // calls below have to accept that null and do nothing.
    EXPECT_EQ(test::await(hookup->ensureScheduler()), nullptr);
    test::await(hookup->resumeScheduler(true));
    test::await(hookup->pauseScheduler());
    test::await(hookup->exitScheduler());
    EXPECT_TRUE(g_log.isEmpty());
    EXPECT_EQ(hookup->schedulersBuilt(), 0);
}

TEST_F(BackupSyncHookupTest, ConcurrentCallersShareOneSetUp)
{
    setService(services.make());
    // A resume, a pause and an exit arrive before the first set-up ends.
    std::shared_ptr<BackupSyncDriver> a, b;
    bool aDone = false, bDone = false;
    // The pointers are passed as parameters, which a coroutine copies into its own frame. The
    // variables they point to are declared before the tasks and live until the waiting below is
    // over.
    auto ask = [](BackupSyncHookup* h, std::shared_ptr<BackupSyncDriver>* out, bool* done) -> QCoro::Task<> {
        *out = co_await h->ensureScheduler();
        *done = true;
    };
    // A QCoro task runs at once up to its first suspension. The first call is therefore already
    // inside the 2 ms start when the second call and the pause come in, and both must join that
    // set-up.
    auto first = ask(hookup.get(), &a, &aDone);
    auto second = ask(hookup.get(), &b, &bDone);
    auto pause = hookup->pauseScheduler();
    ASSERT_TRUE(test::waitUntil([&] { return aDone && bDone; }));
    test::await(std::move(pause));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(hookup->schedulersBuilt(), 1);
    EXPECT_EQ(schedulers.at(0)->starts, 1);
    // The pause came in while the set-up was running, yet it is logged after the build and exactly
    // once: it waited for the shared scheduler and built none of its own.
    EXPECT_EQ(g_log, (QStringList{QStringLiteral("s1:built"), QStringLiteral("s1:paused")}));

    // A later call reuses the running scheduler and starts it again (a
    // no-op for a started scheduler).
    EXPECT_EQ(test::await(hookup->ensureScheduler()), a);
    EXPECT_EQ(hookup->schedulersBuilt(), 1);
    test::await(hookup->resumeScheduler(false));
    EXPECT_EQ(g_log.last(), QStringLiteral("s1:focused"));
}

TEST_F(BackupSyncHookupTest, ANewServiceObjectReplacesTheScheduler)
{
    auto first = services.make();
    setService(first);
    auto s1 = test::await(hookup->ensureScheduler());
    ASSERT_NE(s1, nullptr);

    // The same service object keeps the scheduler.
    setService(first);
    EXPECT_EQ(test::await(hookup->ensureScheduler()), s1);

    auto second = services.make();
    setService(second);
    auto s2 = test::await(hookup->ensureScheduler());
    ASSERT_NE(s2, nullptr);
    EXPECT_NE(s2, s1);
    EXPECT_TRUE(s1->isDisposed());
    // Compares the service objects in build order. Setting the first service again added no entry,
    // so two entries stand for exactly two builds.
    EXPECT_EQ(builtFor, (std::vector<BackupServicePtr>{first, second}));
    // The old subscription is cancelled and the old scheduler disposed
    // before the new one is built.
    EXPECT_EQ(g_log,
              (QStringList{QStringLiteral("s1:built"), QStringLiteral("s1:cancelled"), QStringLiteral("s1:disposed"),
                           QStringLiteral("s2:built")}));

    // A scheduler disposed from elsewhere is rebuilt too.
    test::await(s2->dispose());
    // The service is unchanged here, so the rebuild is caused by isDisposed() alone. Comparing
    // service objects would not be enough to decide whether a scheduler can be reused.
    auto s3 = test::await(hookup->ensureScheduler());
    EXPECT_EQ(hookup->schedulersBuilt(), 3);
    EXPECT_NE(s3, s2);
}

TEST_F(BackupSyncHookupTest, AFailedSetUpLeavesNoGuardAndTheNextCallTriesAgain)
{
    setService(services.make());
    failNextBuild = true;
    // A direct caller of ensureScheduler() gets the failure. The factory has cleared its switch by
    // then, which is why it is set again for the pause below.
    EXPECT_THROW(test::await(hookup->ensureScheduler()), Failure);
    // The lifecycle paths swallow the failure.
    failNextBuild = true;
    test::await(hookup->pauseScheduler());
    auto s = test::await(hookup->ensureScheduler());
    ASSERT_NE(s, nullptr);
    // Three set-ups were tried, two of them failed in the factory, and the counter says 1: it
    // counts schedulers that were really built.
    EXPECT_EQ(hookup->schedulersBuilt(), 1);
}

TEST_F(BackupSyncHookupTest, ExitBuildsTheSchedulerWhenNoneExistsAndRunsItsExitWork)
{
    setService(services.make());
    test::await(hookup->exitScheduler());
    EXPECT_EQ(g_log, (QStringList{QStringLiteral("s1:built"), QStringLiteral("s1:exit")}));
    test::await(hookup->exitScheduler());
    EXPECT_EQ(hookup->schedulersBuilt(), 1);
}

// A quit while the set-up still runs: the set-up's time comes out of the exit
// work's budget, so the whole exit keeps to the one limit.
TEST_F(BackupSyncHookupTest, AnExitDuringASlowSetUpSharesOneLimitWithIt)
{
    setService(services.make());
    nextStartDelay = std::chrono::milliseconds(1500);
    QElapsedTimer exit;
    exit.start();
    test::await(hookup->exitScheduler(), 10000);
    ASSERT_EQ(schedulers.size(), 1u);
    EXPECT_EQ(g_log, (QStringList{QStringLiteral("s1:built"), QStringLiteral("s1:exit")}));
    // (A coarse timer may end the set-up's sleep up to 5 % early.)
    EXPECT_GE(exit.elapsed(), 1400);
    // Above 0 means that the exit work ran, since the field starts at -1, and that the slow set-up
    // hadn't used up the limit.
    EXPECT_GT(schedulers[0]->exitBudgetMs, 0);
    // The 1500 ms sleep may end 5 % early, at 1425 ms, so 1400 leaves a little slack. A fresh
    // budget given after the set-up would be close to the full kExitLimitMs and fail here.
    EXPECT_LE(schedulers[0]->exitBudgetMs, BackupSyncHookup::kExitLimitMs - 1400);
}

TEST_F(BackupSyncHookupTest, CallbacksRefreshTheBackupStateAndStopAfterTeardown)
{
    CountedProvider local(backup_provider_ids::localBackups), last(backup_provider_ids::lastBackupAtMs),
        webdav(backup_provider_ids::webDavBackups), s3(backup_provider_ids::s3Backups),
        active(backup_provider_ids::activeCloudBackups);
    // The first read brings the five counters to 1. Later numbers are relative to that: 2 means
    // one refresh since, and 1 means the provider was left alone.
    for (CountedProvider* p : {&local, &last, &webdav, &s3, &active})
        test::await(container()->read(p->provider));
    // Reads before it reports the count, because a refreshed provider is seen to recompute through
    // a read. Looking at the count alone could miss a refresh that is still pending.
    auto read = [&](CountedProvider& p) {
        test::await(container()->read(p.provider));
        return p.count;
    };
    setService(services.make());
    ASSERT_NE(test::await(hookup->ensureScheduler()), nullptr);
    std::shared_ptr<FakeScheduler> s = schedulers.at(0);

    const SyncBackoffState waiting{3, 0, 123, false, QStringLiteral("网络不可用")};
    s->backoff(waiting);
    EXPECT_EQ(test::await(container()->read(syncBackoffStateProvider)), waiting);

    // A new local backup changes the local list and the time of the last backup, so those two go
    // from 1 to 2 while the WebDAV list stays at 1.
    s->callbacks.onLocalBackupCreated(backup::BackupFileMetadata{QStringLiteral("a.zorvel"), 10, 1, std::nullopt});
    EXPECT_EQ(read(local), 2);
    EXPECT_EQ(read(last), 2);
    EXPECT_EQ(read(webdav), 1);

    // A cloud backup leaves the local list at 2, moves the last backup time on to 3 and refreshes
    // the cloud lists.
    s->callbacks.onCloudBackupCreated(backup::BackupFileMetadata{QStringLiteral("b.zorvel"), 10, 2, std::nullopt});
    EXPECT_EQ(read(local), 2);
    EXPECT_EQ(read(last), 3);
    EXPECT_EQ(read(webdav), 2);
    EXPECT_EQ(read(s3), 2);
    EXPECT_EQ(read(active), 2);

    // After teardown a late callback touches nothing.
    auto callbacks = s->callbacks;
    // Copies of the callbacks stay callable after the hookup is gone, just as a scheduler still
    // finishing its work could call them. They must not reach into the destroyed hookup.
    auto backoff = s->backoff;
    hookup.reset();
    // The fake's disposal ends on a timer, so it can't be complete when reset() returns. The event
    // loop has to run before the late calls are made.
    ASSERT_TRUE(test::waitUntil([&] { return s->isDisposed(); }));
    callbacks.onLocalBackupCreated(backup::BackupFileMetadata{});
    CloudSyncOutcome conflict;
    // A conflict is the telling outcome for this check: with a living hookup it would refresh both
    // lists and show a message, so any leak would be visible below.
    conflict.status = CloudSyncStatus::conflict;
    callbacks.onCloudSyncOutcome(conflict);
    backoff(SyncBackoffState{9, 0, std::nullopt, true, std::nullopt});
    EXPECT_EQ(read(local), 2);
    EXPECT_EQ(read(last), 3);
    EXPECT_FALSE(messages->shown());
    EXPECT_EQ(test::await(container()->read(syncBackoffStateProvider)), waiting);
}

TEST_F(BackupSyncHookupTest, SyncOutcomesRefreshWhatTheyChanged)
{
    CountedProvider local(backup_provider_ids::localBackups), last(backup_provider_ids::lastBackupAtMs),
        webdav(backup_provider_ids::webDavBackups), cursor(backup_provider_ids::cloudSyncCursor);
    using S = CloudSyncStatus;
    // The flags say what an outcome must touch: the local list, the cloud list, the refresh after
    // replaced data, and the message. The sync cursor and the last backup time have no flag
    // because they are refreshed in all the cases.
    struct Case {
        const char* name;
        CloudSyncOutcome outcome;
        bool local, cloud, replaced, message;
    };
    // A plain push changes the cloud alone. The push of a merge also changed the local data, so it
    // counts as a replacement like a pull, whereas a conflict adds a local snapshot and replaces
    // nothing.
    const Case cases[] = {
        {"up to date", {S::alreadyUpToDate, {}, {}, {}, false}, false, false, false, false},
        {"push with archive", {S::pushed, {}, {}, QStringLiteral("archive.zorvel"), false}, false, true, false, false},
        {"push of a merge", {S::pushed, {}, {}, {}, true}, true, true, true, false},
        {"pull", {S::pulled, {}, {}, {}, false}, true, true, true, false},
        {"pull after another device's overwrite",
         {S::pulled, {}, {}, {}, false, QStringLiteral("书房台式机")},
         true,
         true,
         true,
         true},
        {"conflict", {S::conflict, {}, QStringLiteral("conflict_1.zorvel"), {}, false}, true, true, false, true},
    };
    for (const Case& c : cases) {
        messages->clearAll();
        // Brings the providers up to date before the counts are taken. A refresh left pending by
        // the previous case would otherwise be counted for this one.
        for (CountedProvider* p : {&local, &last, &webdav, &cursor})
            test::await(container()->read(p->provider));
        // The indices used below follow this order: 0 local, 1 last, 2 webdav, 3 cursor.
        const int before[] = {local.count, last.count, webdav.count, cursor.count};
        const int refreshesBefore = replaceRefreshes;
        test::await(hookup->applyCloudSyncOutcome(c.outcome));
        for (CountedProvider* p : {&local, &last, &webdav, &cursor})
            test::await(container()->read(p->provider));
        EXPECT_EQ(cursor.count, before[3] + 1) << c.name;
        EXPECT_EQ(last.count, before[1] + 1) << c.name;
        EXPECT_EQ(local.count, before[0] + (c.local ? 1 : 0)) << c.name;
        EXPECT_EQ(webdav.count, before[2] + (c.cloud ? 1 : 0)) << c.name;
        EXPECT_EQ(replaceRefreshes, refreshesBefore + (c.replaced ? 1 : 0)) << c.name;
        EXPECT_EQ(messages->shown(), c.message) << c.name;
        // A background pull says so only when another device's overwrite
        // replaced the data.
        if (c.outcome.overwrittenByDevice)
            EXPECT_EQ(messages->text(),
                      QStringLiteral("云端数据已被设备「书房台式机」以其本机数据覆盖，本机已改为该版本"));
    }
}

TEST_F(BackupSyncHookupTest, ConflictMessageUnlessTheBackupScreenIsInFront)
{
    const CloudSyncOutcome named{CloudSyncStatus::conflict, {}, QStringLiteral("conflict_20261216.zorvel"), {}, false};
    const CloudSyncOutcome unnamed{CloudSyncStatus::conflict, {}, std::nullopt, {}, false};

    // The backup screen counts as being in front for its own path, for a path below it and for a
    // path with a query.
    for (const char* route : {"/backup", "/backup/webdav", "/backup?tab=1"}) {
        topRoute = QString::fromUtf8(route);
        hookup->notifyBackgroundSyncConflictSafely(named);
        EXPECT_FALSE(messages->shown()) << route;
    }

    // This route also begins with "/backup", so a bare prefix comparison would wrongly hold the
    // message back. The match has to end at a path or query boundary.
    topRoute = QStringLiteral("/backups-elsewhere");
    // A message already on display must give way: the checks below expect the conflict's key and
    // text instead of this one.
    messages->showShort(QStringLiteral("旧消息"));
    hookup->notifyBackgroundSyncConflictSafely(named);
    ASSERT_TRUE(messages->shown());
    EXPECT_EQ(messages->key(), QStringLiteral("background_sync_conflict_snackbar"));
    EXPECT_EQ(messages->text(), QStringLiteral("检测到多端云同步冲突，本机快照已保护存为 conflict_20261216.zorvel"));
    EXPECT_EQ(messages->actionLabel(), QStringLiteral("去处理"));
    EXPECT_TRUE(messages->persistent());

    topRoute = QStringLiteral("/stats");
    hookup->notifyBackgroundSyncConflictSafely(unnamed);
    // With no file name in the outcome the text falls back to the pattern conflict_*.zorvel, so
    // the sentence still says where to look.
    EXPECT_EQ(messages->text(), QStringLiteral("检测到多端云同步冲突，本机快照已保护存为 conflict_*.zorvel"));
    messages->triggerAction();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/backup")});
    EXPECT_FALSE(messages->shown());

    // Without a message host nothing is shown and nothing fails.
    hookup->setMessages(nullptr);
    hookup->notifyBackgroundSyncConflictSafely(named);
    EXPECT_FALSE(messages->shown());
}

TEST_F(BackupSyncHookupTest, WidgetSnapshotIsPushedWhenAServiceExistsAndFailuresAreSwallowed)
{
    CountedProvider snapshot(backup_provider_ids::widgetSnapshot);
    test::await(container()->read(snapshot.provider));
    test::await(hookup->refreshWidgetSnapshotBestEffort()); // no service: nothing
    test::await(container()->read(snapshot.provider));
    // Still 1 after the second read: without a widget service the snapshot provider isn't
    // refreshed either.
    EXPECT_EQ(snapshot.count, 1);

    auto widget = std::make_shared<FakeWidgetService>();
    container()->setState(testWidgetProvider, WidgetSnapshotServicePtr(widget));
    test::await(hookup->refreshWidgetSnapshotBestEffort());
    test::await(container()->read(snapshot.provider));
    EXPECT_EQ(widget->pushes, 1);
    EXPECT_EQ(snapshot.count, 2);

    widget->fails = true;
    test::await(hookup->refreshWidgetSnapshotBestEffort());
    test::await(container()->read(snapshot.provider));
    EXPECT_EQ(widget->pushes, 2);
    // The push was tried, as the count of 2 pushes shows, but the snapshot stays at 2
    // computations: the refresh follows a successful push and is skipped after a failed one.
    EXPECT_EQ(snapshot.count, 2);
}

// A closing chore can still be running while the scope tears its container
// down: a read it awaited ends with the disposal, and the chore's next step,
// the widget refresh, then finds no container. It must end quietly.
TEST_F(BackupSyncHookupTest, WidgetRefreshDuringTheContainerTeardownEndsQuietly)
{
    auto def = std::make_shared<fw::ProviderDef>();
    def->id = QStringLiteral("test.never");
    def->kind = fw::ProviderKind::future;
    def->compute = [](fw::Ref) -> QCoro::Task<QVariant> {
        // Much longer than the 20 ms waited before the teardown, so the read is certain to be
        // pending when the container goes.
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        co_return QVariant(0);
    };
    const fw::Provider<int> never{def};
    auto widget = std::make_shared<FakeWidgetService>();
    container()->setState(testWidgetProvider, WidgetSnapshotServicePtr(widget));

    bool ended = false;
    auto chore = [](fw::ProviderContainer* c, fw::Provider<int> p, BackupSyncHookup* h, bool* done) -> QCoro::Task<> {
        try {
            // The read may end with an exception when the container is disposed. Swallowing it
            // lets the chore go on to the widget refresh, which is the step under test.
            co_await c->read(p);
        } catch (...) {}
        co_await h->refreshWidgetSnapshotBestEffort();
        *done = true;
    };
    QCoro::Task<> running = chore(container(), never, hookup.get(), &ended);
    test::waitUntil([] { return false; }, 20);
    // Cleared before the scope goes so that no stale pointer is left in the fixture. TearDown
    // resets the scope again, which does nothing on an empty pointer.
    messages = nullptr;
    scope.reset();
    // Checked with no event loop run in between: the pending read must end, and the chore must run
    // to its end, within the scope's destruction.
    EXPECT_TRUE(ended);
    // A widget service had been set, so 0 pushes shows that the refresh stopped at the missing
    // container and not for lack of a service.
    EXPECT_EQ(widget->pushes, 0);
    // About 280 of the computation's 300 ms are still to come. Waiting 500 ms lets its coroutine
    // finish inside this test.
    test::waitUntil([] { return false; }, 500); // the read's computation ends after the container
}
