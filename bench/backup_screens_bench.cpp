// The refresh after a replacement of the database, in the running
// application at 1280 × 800 (offscreen) over the generated 100,000-record
// ledger (with 1,500 records added over this month's days until now, so
// that the current period has rows whatever the clock says), with the home, the statistics
// hub, the asset trend and the budget page built and the home moved to the
// previous month:
//  - replaceRefresh/ours: from AppDatabase::notifyDatabaseReplaced (the
//    root's refresh follows it) until the home's view model shows the
//    current period again with its records and the refresh's table has run
//    to its last line;
//  - replaceRefresh/baseline: the same resets and invalidations run by
//    themselves (no memo, no reminder resync, no widget push), timed the
//    same way.
// A timer probe (1 ms) records the longest stretch between turns of the
// event loop during the refresh and its service steps (frames drawn
// included); above 16 ms (one frame at 60 Hz) fails the run.
// Target: the ratio ≤ 1.3.
//
// The history dialog, in the same application:
//  - historyFirstFrame/ours: from showBackupHistoryManagementDialog with
//    500 local archives (the listing already loaded, as the backup page has
//    it) until the first frame that shows the dialog with its rows;
//  - historyFirstFrame/baseline: the same with 10 archives.
// The archives are small (a manifest each) in two folders the backups
// directory switches between. Target: the ratio ≤ 1.5.
//
// Push and pull on the backup page, in the same application, over an
// in-memory WebDAV store (the application's service with its cloud store
// factories replaced, its password in a credential store in memory):
//  - syncInApp/push: the page's "立即同步" pushing the ledger with one amount
//    changed, until the page is no longer busy and the application idle;
//  - syncInApp/pull: the same press after another device (a service of its
//    own over the same store) pushed a change: the pull replaces the
//    database and the application refreshes after it.
// Each reports the longest stretch of the event loop (the timer probe)
// from the press to the end (counter longestLoopWaitMs; target 100 ms).
#include "bench_app.h"
#include "bench_async.h"

#include "data/backup/backup_service.h"
#include "data/archive/zip_archive.h"
#include "platform/credential_store.h"
#include "support/in_memory_cloud_store.h"
#include "data/command/command.h"
#include "data/db/database.h"
#include "data/ledger/ledger_service.h"
#include "domain/backup/zorvel_manifest.h"
#include "domain/backup/backup_history_codes.h"
#include "features/backup/backup_page_notifier.h"
#include "features/backup/backup_providers.h"
#include "features/framework/app_providers.h"
#include "features/backup/backup_public.h"
#include "features/framework/database_replace_refresh.h"

#include <QElapsedTimer>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

using namespace zm;

constexpr int kIterations = 5;
constexpr qint64 kMaxLoopWaitNs = 16'000'000;

bench::BenchApp* g_app = nullptr;

// The home's view model (the branch root stays built under the pages).
QObject* homeModel()
{
    static QPointer<QObject> found;
    if (found)
        return found;
    QQuickItem* page = g_app->item(QStringLiteral("home-page"));
    if (!page)
        return nullptr;
    for (QObject* o : page->findChildren<QObject*>()) {
        if (o->inherits("zm::home::HomeNotifier"))
            return found = o;
    }
    return nullptr;
}

bool homeShowsCurrentPeriod()
{
    QObject* home = homeModel();
    return home && home->property("periodOffset").toInt() == 0 && !home->property("loading").toBool()
        && home->property("recordCount").toInt() > 0;
}

// Moves the home one period back and waits until it shows it and the
// application is idle, its frame drawn (else the first turn of the loop in
// the timed part draws the previous step's frame).
bool moveHomeBack()
{
    g_app->container().setState(periodOffsetProvider, qint64(-1));
    const bool moved = bench::spinUntil([] {
        QObject* home = homeModel();
        return home && home->property("periodOffset").toInt() == -1 && !home->property("loading").toBool()
            && g_app->container().isIdle();
    });
    bench::settle(100);
    return moved;
}

void timeRefresh(benchmark::State& state, bool throughRefresh)
{
    DatabasePtr database = bench::block(g_app->container().read(databaseProvider));
    bench::LoopProbe probe;
    qint64 longestWait = 0;
    for (auto _ : state) {
        if (!moveHomeBack()) {
            state.SkipWithError("the home did not move back");
            return;
        }
        const std::shared_ptr<fw::DatabaseReplaceRefreshMemo> memo =
            bench::block(g_app->container().read(fw::databaseReplaceRefreshMemoProvider));
        const int tablesBefore = memo->tablesRun;
        probe.start();
        QElapsedTimer t;
        t.start();
        if (throughRefresh)
            database->notifyDatabaseReplaced(true);
        else
            fw::runDatabaseReplaceRefreshTable(g_app->container());
        // The home may show the current period before the refresh's table
        // has run (the announcement reaches the refresh a turn later): it
        // counts only once the table has run.
        const bool shown = bench::spinUntil(
            [&] { return homeShowsCurrentPeriod() && (!throughRefresh || memo->tablesRun > tablesBefore); });
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        // The service steps after the invalidations count for the loop wait.
        bench::spinUntil([] { return g_app->container().isIdle(); });
        bench::settle(200);
        longestWait = std::max(longestWait, probe.stop());
        if (!shown) {
            state.SkipWithError("the home did not show the current period");
            return;
        }
    }
    state.counters["longestLoopWaitMs"] = double(longestWait) / 1e6;
    if (throughRefresh && longestWait > kMaxLoopWaitNs) {
        std::fprintf(stderr, "the event loop waited %.1f ms during the refresh\n", double(longestWait) / 1e6);
        state.SkipWithError("an event-loop stretch above 16 ms");
    }
}

void refreshOurs(benchmark::State& state) { timeRefresh(state, true); }
void refreshBaseline(benchmark::State& state) { timeRefresh(state, false); }

// The generated ledger ends at a fixed date, so the period of today's clock
// may hold no record and the home's new period would show an empty list.
// Posts `count` expenses spread evenly from the start of this month (local
// time) until now, as the generated ledger spreads a month's records over
// its days (through the ledger's create command, in one transaction, like
// the newest of the generated ones: same book, category and account), a
// month of the generated ledger's size. False when the ledger has no
// expense to copy from or the write fails.
bool seedCurrentPeriod(int count)
{
    DatabasePtr database = bench::block(g_app->container().read(databaseProvider));
    const bench::ExpenseSource source = bench::newestExpenseSource(database);
    if (source.assetId < 0)
        return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QDate today = QDate::currentDate();
    const qint64 monthStart = QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 step = std::max<qint64>(1, (now - monthStart) / (count + 1));
    // One write unit, one transaction: the screens refresh once, not per record.
    try {
        bench::block(database->write([source, count, now, step](db::Connection& c) {
            c.transaction([&] {
                for (int i = 0; i < count; ++i) {
                    ledger::RecordDraft draft;
                    draft.type = ledger::RecordType::expense;
                    draft.money = Money::minor(100 + i);
                    draft.bookId = source.bookId;
                    draft.categoryId = source.categoryId;
                    draft.assetId = source.assetId;
                    draft.recordTime = now - qint64(count - i) * step;
                    runCommandIn(c, now, QStringLiteral("bench-current-period-%1").arg(i),
                                 ledger::LedgerService::createRecordCommand(draft));
                }
            });
            return count;
        }));
    } catch (const std::exception&) {
        return false;
    }
    return bench::spinUntil([] { return g_app->container().isIdle(); });
}

// Builds the statistics hub, the asset trend and the budget page over the
// home; false when one did not show.
bool buildPages()
{
    if (!seedCurrentPeriod(1500))
        return false;
    g_app->router().go(QStringLiteral("/stats"));
    if (!bench::spinUntil([] { return g_app->item(QStringLiteral("stats-hub-page")) != nullptr; }))
        return false;
    g_app->router().go(QStringLiteral("/"));
    if (!bench::spinUntil([] { return homeModel() != nullptr; }))
        return false;
    if (!g_app->push(QStringLiteral("/budget"), QStringLiteral("budget_page")))
        return false;
    if (!g_app->push(QStringLiteral("/stats/trend"), QStringLiteral("asset-trend-page")))
        return false;
    bench::spinUntil([] { return g_app->container().isIdle(); });
    bench::settle(500);
    return true;
}

// ---- the history dialog ----------------------------------------------------

QTemporaryDir* g_archives = nullptr;
QString g_backupsDir;
QPointer<QQuickItem> g_history;

// `count` archives of a manifest each, every tenth a conflict archive.
bool writeArchives(const QString& folder, int count)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        zm::backup::ZorvelManifest manifest;
        manifest.createdAtMs = 1735689600000 + qint64(i) * 3600000;
        manifest.tableCounts = {{QStringLiteral("record"), 1000 + i}, {QStringLiteral("note"), 3}};
        const QByteArray json = jsontext::dump(manifest.toJson()).toUtf8();
        std::vector<zm::archive::ZipEntry> entries;
        entries.emplace_back(zm::backup::kManifestFileName, json);
        const QByteArray bytes =
            zm::archive::ZipArchive::encode(entries, QDateTime::fromMSecsSinceEpoch(manifest.createdAtMs));
        const QString name = (i % 10 == 9 ? QStringLiteral("conflict_%1.zorvel") : QStringLiteral("backup_%1.zorvel"))
                                 .arg(i, 5, 10, QLatin1Char('0'));
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// Points the backups directory at `folder` and waits until the local list
// holds its `count` archives.
bool listFolder(const QString& folder, int count)
{
    g_backupsDir = folder;
    backup::invalidateBackupHistoryProviders(g_app->container());
    return bench::spinUntil([count] {
        const fw::ProviderSnapshot s = g_app->container().snapshot(backup::localBackupsProvider);
        return s.status == fw::ProviderStatus::data && s.value.value<backup::BackupList>().size() == count;
    });
}

QQuickItem* historyList()
{
    return g_history ? bench::findItem(g_history, QStringLiteral("backup_history_list")) : nullptr;
}

bool historyOpen() { return g_history && g_history->property("isOpen").toBool(); }

// Opens the dialog, waits for the frame that shows its rows and closes it
// again; the nanoseconds from the call to that frame, or -1.
qint64 openHistoryOnce()
{
    g_app->armFrameProbe([] {
        QQuickItem* list = historyList();
        return list && list->isVisible() && list->property("count").toInt() > 0 && historyOpen();
    });
    const qint64 start = g_app->nowNs();
    QMetaObject::invokeMethod(g_history, "showBackupHistoryManagementDialog",
                              Q_ARG(QVariant, int(backup::BackupHistorySource::local)));
    const qint64 swapped = g_app->waitForArmedFrame(10000);
    QMetaObject::invokeMethod(g_history, "closeDialog");
    bench::spinUntil([] { return !historyOpen() && !historyList(); });
    bench::settle(100);
    return swapped < 0 ? -1 : swapped - start;
}

void timeHistory(benchmark::State& state, const QString& folder, int count)
{
    if (!listFolder(folder, count)) {
        state.SkipWithError("the archives were not listed");
        return;
    }
    bench::settle(200);
    for (auto _ : state) {
        const qint64 ns = openHistoryOnce();
        if (ns < 0) {
            state.SkipWithError("the history dialog did not show its rows");
            return;
        }
        state.SetIterationTime(double(ns) / 1e9);
    }
}

void historyOurs(benchmark::State& state) { timeHistory(state, g_archives->filePath(QStringLiteral("many")), 500); }
void historyBaseline(benchmark::State& state) { timeHistory(state, g_archives->filePath(QStringLiteral("few")), 10); }

// Writes both folders, points the backups directory at them through the
// override and builds the dialog's host (opened once, so that its files
// are compiled before anything is timed).
bool prepareHistory()
{
    static QTemporaryDir archives;
    g_archives = &archives;
    if (!archives.isValid() || !writeArchives(archives.filePath(QStringLiteral("many")), 500)
        || !writeArchives(archives.filePath(QStringLiteral("few")), 10))
        return false;
    g_backupsDir = archives.filePath(QStringLiteral("few"));
    g_app->container().setState(backupLocalDirectoryOverrideProvider,
                                BackupDirectoryOverride([]() -> QCoro::Task<QString> {
                                    const QString dir = g_backupsDir;
                                    co_return dir;
                                }));
    QQmlComponent component(qmlEngine(g_app->window()->contentItem()));
    component.setData("import QtQuick\nimport Zorvelmoor.Features\nBackupHistoryDialog { anchors.fill: parent }",
                      QUrl());
    auto* host = qobject_cast<QQuickItem*>(component.create());
    if (!host)
        return false;
    host->setParent(g_app->window());
    host->setParentItem(g_app->window()->contentItem());
    g_history = host;
    if (!listFolder(archives.filePath(QStringLiteral("few")), 10))
        return false;
    return openHistoryOnce() >= 0;
}

// ---- push and pull on the backup page ----------------------------------------

constexpr qint64 kMaxSyncLoopWaitNs = 100'000'000;

std::shared_ptr<sync::InMemoryCloudStore> g_cloud;

sync::CloudStoreFactories memoryStores()
{
    sync::CloudStoreFactories factories;
    const std::shared_ptr<sync::InMemoryCloudStore> store = g_cloud;
    factories.webDavTarget = [store](const sync::WebDavConfig&, net::HttpClientFactory, sync::Clock) {
        return std::static_pointer_cast<sync::CloudBackupStore>(store);
    };
    return factories;
}

sync::WebDavConfig memoryWebDav()
{
    sync::WebDavConfig c;
    c.serverUrl = QStringLiteral("https://dav.example.com/dav");
    c.username = QStringLiteral("bench");
    c.password = QStringLiteral("bench");
    c.remoteDirectory = QStringLiteral("/bench");
    return c;
}

// Points `service` at the in-memory store as its WebDAV target.
void useMemoryWebDav(backup::ZorvelBackupService& service)
{
    service.cloudSettings().setCloudStoreFactories(memoryStores());
    bench::blockVoid(service.cloudSettings().saveWebDavConfig(memoryWebDav()));
    const sync::CloudSyncSettings settings = bench::block(service.cloudSettings().getCloudSyncSettings());
    bench::blockVoid(
        service.cloudSettings().saveCloudSyncSettings(settings.copyWith({.backend = sync::CloudBackendType::webdav})));
}

// Another device: an empty profile of its own over the same store.
struct OtherDevice {
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<backup::ZorvelBackupService> service;
    OtherDevice()
    {
        database = db::openDatabaseFile(dir.filePath(QStringLiteral("app.sqlite")));
        const QString a = dir.filePath(QStringLiteral("support/attachments"));
        const QString b = dir.filePath(QStringLiteral("support/backups"));
        service = std::make_unique<backup::ZorvelBackupService>(
            database, nullptr, std::make_shared<files::FileAccess>(), backup::ZorvelBackupService::HttpClientFactory(),
            [b]() -> QCoro::Task<QString> { co_return b; }, [a]() -> QCoro::Task<QString> { co_return a; },
            std::make_shared<platform::InMemoryCredentialStore>());
        useMemoryWebDav(*service);
    }
    ~OtherDevice()
    {
        service.reset();
        bench::blockVoid(database->close());
    }
};
OtherDevice* g_other = nullptr;

// Changes the amount of the ledger's first record by `delta`.
void changeOneAmount(const DatabasePtr& database, qint64 delta)
{
    bench::blockVoid(database->write([delta](db::Connection& c) {
        c.execute(QStringLiteral("UPDATE record SET money_minor = money_minor + ?1 WHERE record_id = "
                                 "(SELECT MIN(record_id) FROM record)"),
                  {delta});
    }));
}

QObject* backupPageModel()
{
    QQuickItem* page = g_app->item(QStringLiteral("backup_page"));
    if (!page)
        return nullptr;
    for (QObject* o : page->findChildren<QObject*>()) {
        if (qobject_cast<backup::BackupPageNotifier*>(o))
            return o;
    }
    return nullptr;
}

// Presses "立即同步" on the backup page and waits until the page is no
// longer busy and the application idle; the message the page showed, the
// longest loop stretch in `longest`.
QString syncOnPage(qint64& longest)
{
    QObject* vm = backupPageModel();
    if (!vm)
        return QString();
    QString shown;
    const QMetaObject::Connection said =
        QObject::connect(qobject_cast<backup::BackupPageNotifier*>(vm), &backup::BackupPageNotifier::message,
                         [&shown](const QString& text) { shown = text; });
    bench::LoopProbe probe;
    probe.start();
    QMetaObject::invokeMethod(vm, "syncNow");
    bench::spinUntil([&] { return !shown.isEmpty() && !vm->property("busy").toBool(); }, 120000);
    bench::spinUntil([] { return g_app->container().isIdle(); });
    bench::settle(200);
    longest = std::max(longest, probe.stop());
    QObject::disconnect(said);
    return shown;
}

bool prepareSync();

void timeSyncOnPage(benchmark::State& state, bool pull)
{
    static const bool prepared = prepareSync();
    if (!prepared) {
        state.SkipWithError("the backup page did not show or the first push and pull did not happen");
        return;
    }
    qint64 longest = 0;
    qint64 delta = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (pull) {
            // The other device takes what this one pushed first, then
            // pushes a change of its own.
            const sync::CloudSyncStatus caughtUp = bench::block(g_other->service->syncEngine().syncNow()).status;
            if (caughtUp != sync::CloudSyncStatus::pulled && caughtUp != sync::CloudSyncStatus::alreadyUpToDate) {
                state.SkipWithError("the other device did not take this one's push");
                return;
            }
            changeOneAmount(g_other->database, ++delta);
            if (bench::block(g_other->service->syncEngine().syncNow()).status != sync::CloudSyncStatus::pushed) {
                state.SkipWithError("the other device did not push");
                return;
            }
        } else {
            changeOneAmount(bench::block(g_app->container().read(databaseProvider)), ++delta);
        }
        bench::settle(200);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const QString shown = syncOnPage(longest);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        const QString expected = pull ? QStringLiteral("已从云端同步最新数据") : QStringLiteral("已推送最新数据至云端");
        if (!shown.startsWith(expected)) {
            std::fprintf(stderr, "the page said \"%s\"\n", qPrintable(shown));
            state.SkipWithError(pull ? "the page did not pull" : "the page did not push");
            return;
        }
    }
    state.counters["longestLoopWaitMs"] = double(longest) / 1e6;
    if (longest > kMaxSyncLoopWaitNs)
        std::fprintf(stderr, "the event loop waited %.1f ms during a %s\n", double(longest) / 1e6,
                     pull ? "pull" : "push");
}

void syncPush(benchmark::State& state) { timeSyncOnPage(state, false); }
void syncPull(benchmark::State& state) { timeSyncOnPage(state, true); }

// The application's service over the in-memory store (its password in a
// store in memory), the backup page open, the first push made, and the
// other device's first pull.
bool prepareSync()
{
    g_cloud = std::make_shared<sync::InMemoryCloudStore>();
    g_app->container().setState(
        backupCredentialStoreProvider,
        std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
    const BackupServicePtr service = bench::block(g_app->container().read(zorvelBackupServiceProvider));
    if (!service)
        return false;
    useMemoryWebDav(*service);
    if (!g_app->push(QStringLiteral("/backup"), QStringLiteral("backup_page")))
        return false;
    if (!bench::spinUntil([] { return backupPageModel() && g_app->container().isIdle(); }))
        return false;
    if (bench::block(service->syncEngine().syncNow()).status != sync::CloudSyncStatus::pushed)
        return false;
    static OtherDevice other;
    g_other = &other;
    if (bench::block(other.service->syncEngine().syncNow()).status != sync::CloudSyncStatus::pulled)
        return false;
    bench::spinUntil([] { return g_app->container().isIdle(); });
    bench::settle(500);
    return true;
}

} // namespace

BENCHMARK(historyOurs)
    ->Name("historyFirstFrame/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(historyBaseline)
    ->Name("historyFirstFrame/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(refreshOurs)
    ->Name("replaceRefresh/ours")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(refreshBaseline)
    ->Name("replaceRefresh/baseline")
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

// Last: they leave the backup page open and the database replaced.
BENCHMARK(syncPush)->Name("syncInApp/push")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(syncPull)->Name("syncInApp/pull")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        if (!buildPages())
            return "the current period's records were not written, or the home, statistics, budget and trend "
                   "pages did not show";
        if (!prepareHistory())
            return "the history dialog did not show";

        return std::nullopt;
    });
}
