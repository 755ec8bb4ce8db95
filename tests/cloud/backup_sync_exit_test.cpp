// The desktop exit of the scheduler against a WebDAV server that never
// answers (the fault proxy stalls every request): the exit backup is made
// and waited for, the exit sync is cut off after 5 s by aborting the remote
// session, and the exit completes without an outcome.
#include <gtest/gtest.h>

#include "cloud/webdav_peer_fixture.h"
#include "data/backup/backup_sync_scheduler.h"
#include "data/backup/local_backup_fixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>

namespace zm::test {
namespace {

TEST(BackupSyncExitTest, AStalledServerCostsTheExitAtMostItsLimitAndTheCriticalWriteWait)
{
    const WebDavPeers& peers = WebDavPeers::get();
    peers.reset();
    LocalBackupFixture f;
    sync::CloudStoreFactories factories;
    factories.webDavTarget = [](const sync::WebDavConfig& config, net::HttpClientFactory http,
                                sync::Clock clock) -> std::shared_ptr<sync::CloudBackupStore> {
        return std::make_shared<sync::WebDavBackupTarget>(config, http, clock);
    };
    f.service->cloudSettings().setCloudStoreFactories(factories);
    await(f.service->cloudSettings().saveWebDavConfig(
        peers.config(peers.proxy, uniqueDirectory(QStringLiteral("exit")))));
    const sync::CloudSyncSettings settings = await(f.service->cloudSettings().getCloudSyncSettings());
    await(f.service->cloudSettings().saveCloudSyncSettings(
        settings.copyWith({.backend = sync::CloudBackendType::webdav, .syncOnExit = true})));
    await(f.service->cloudSettings().saveLocalAutoBackupPolicy(
        sync::LocalAutoBackupPolicy().copyWith({.backupOnExit = true})));
    f.saveRecord(4200);

    std::shared_ptr<backup::ZorvelBackupService> service(f.service.get(), [](backup::ZorvelBackupService*) {});
    int localBackups = 0;
    int outcomes = 0;
    backup::BackupSyncDriver::Callbacks callbacks;
    callbacks.onLocalBackupCreated = [&](backup::BackupFileMetadata) { ++localBackups; };
    callbacks.onCloudSyncOutcome = [&](sync::CloudSyncOutcome) { ++outcomes; };
    std::shared_ptr<backup::BackupSyncScheduler> scheduler = backup::BackupSyncScheduler::create(service, callbacks);
    await(scheduler->start());

    peers.setRules(QStringLiteral(R"([{"times":-1,"action":"stall","seconds":20}])"));
    QElapsedTimer exit;
    exit.start();
    await(scheduler->onDesktopExitRequested(), 20000);
    const qint64 tookMs = exit.elapsed();
    const int connections = peers.connections();
    peers.reset();

    EXPECT_GE(tookMs, 5000) << "the exit sync was waited for up to its limit";
    EXPECT_LT(tookMs, 5000 + 4000 + 1000);
    EXPECT_EQ(localBackups, 1);
    EXPECT_EQ(LocalBackupFixture::filesIn(f.backups).size(), 1);
    EXPECT_EQ(outcomes, 0);
    EXPECT_GE(connections, 1) << "the exit sync reached the server";
    // The aborted session lets the exit sync end soon after.
    EXPECT_TRUE(waitUntil([&] { return service->syncEngine().activeSyncCount() == 0; }, 5000));

    await(scheduler->dispose());
    waitUntil([&] { return scheduler.use_count() == 1; }, 5000);
    scheduler.reset();
}

// A quit half a second after start-up, while the start-up sync hangs on the
// stalled server: the exit's work keeps to the limit counted from the quit,
// plus the critical write.
TEST(BackupSyncExitTest, AQuitHalfASecondAfterStartWaitsNoLongerThanTheLimit)
{
    const WebDavPeers& peers = WebDavPeers::get();
    peers.reset();
    LocalBackupFixture f;
    sync::CloudStoreFactories factories;
    factories.webDavTarget = [](const sync::WebDavConfig& config, net::HttpClientFactory http,
                                sync::Clock clock) -> std::shared_ptr<sync::CloudBackupStore> {
        return std::make_shared<sync::WebDavBackupTarget>(config, http, clock);
    };
    f.service->cloudSettings().setCloudStoreFactories(factories);
    await(f.service->cloudSettings().saveWebDavConfig(
        peers.config(peers.proxy, uniqueDirectory(QStringLiteral("quit")))));
    const sync::CloudSyncSettings settings = await(f.service->cloudSettings().getCloudSyncSettings());
    await(f.service->cloudSettings().saveCloudSyncSettings(
        settings.copyWith({.backend = sync::CloudBackendType::webdav, .syncOnExit = true, .syncOnStartup = true})));
    await(f.service->cloudSettings().saveLocalAutoBackupPolicy(
        sync::LocalAutoBackupPolicy().copyWith({.backupOnExit = true})));
    f.saveRecord(4200);

    std::shared_ptr<backup::ZorvelBackupService> service(f.service.get(), [](backup::ZorvelBackupService*) {});
    std::shared_ptr<backup::BackupSyncScheduler> scheduler = backup::BackupSyncScheduler::create(service, {});
    peers.setRules(QStringLiteral(R"([{"times":-1,"action":"stall","seconds":30}])"));
    QElapsedTimer sinceStart;
    sinceStart.start();
    QCoro::Task<> startUp = [](std::shared_ptr<backup::BackupSyncScheduler> s) -> QCoro::Task<> {
        co_await s->start();
        co_await s->onAppResumedOrFocused(true);
    }(scheduler);
    waitUntil([] { return false; }, 500);
    const QDeadlineTimer budget(5000, Qt::PreciseTimer);
    QElapsedTimer exit;
    exit.start();
    await(scheduler->onDesktopExitRequested(budget), 20000);
    const qint64 tookMs = exit.elapsed();
    peers.reset();

    EXPECT_LT(tookMs, 5000 + 4000 + 1000);
    EXPECT_TRUE(waitUntil([&] { return service->syncEngine().activeSyncCount() == 0; }, 10000));
    await(std::move(startUp), 10000);
    await(scheduler->dispose());
    waitUntil([&] { return scheduler.use_count() == 1; }, 5000);
    scheduler.reset();
}

// A start-up sync hung on the stalled server, and no exit work configured:
// the exit is not a wait for that sync, and it leaves no remote session open,
// so the start-up work that awaited the sync ends at once instead of when
// the server gives up; nothing else goes remote after the quit.
TEST(BackupSyncExitTest, TheExitAbortsAStartUpSyncStillHangingAndStartsNoOtherRemoteWork)
{
    const WebDavPeers& peers = WebDavPeers::get();
    peers.reset();
    LocalBackupFixture f;
    sync::CloudStoreFactories factories;
    factories.webDavTarget = [](const sync::WebDavConfig& config, net::HttpClientFactory http,
                                sync::Clock clock) -> std::shared_ptr<sync::CloudBackupStore> {
        return std::make_shared<sync::WebDavBackupTarget>(config, http, clock);
    };
    f.service->cloudSettings().setCloudStoreFactories(factories);
    await(f.service->cloudSettings().saveWebDavConfig(
        peers.config(peers.proxy, uniqueDirectory(QStringLiteral("hung-start")))));
    const sync::CloudSyncSettings settings = await(f.service->cloudSettings().getCloudSyncSettings());
    await(f.service->cloudSettings().saveCloudSyncSettings(
        settings.copyWith({.backend = sync::CloudBackendType::webdav, .syncOnExit = false, .syncOnStartup = true})));
    f.saveRecord(4200);

    std::shared_ptr<backup::ZorvelBackupService> service(f.service.get(), [](backup::ZorvelBackupService*) {});
    std::shared_ptr<backup::BackupSyncScheduler> scheduler = backup::BackupSyncScheduler::create(service, {});
    peers.setRules(QStringLiteral(R"([{"times":-1,"action":"stall","seconds":30}])"));
    bool startUpEnded = false;
    QCoro::Task<> startUp = [](std::shared_ptr<backup::BackupSyncScheduler> s, bool* ended) -> QCoro::Task<> {
        co_await s->start();
        co_await s->onAppResumedOrFocused(true);
        *ended = true;
    }(scheduler, &startUpEnded);
    ASSERT_TRUE(
        waitUntil([&] { return service->syncEngine().activeSyncCount() == 1 && !peers.requests().isEmpty(); }, 10000));
    QElapsedTimer sinceExit;
    sinceExit.start();
    await(scheduler->onDesktopExitRequested(QDeadlineTimer(0)), 10000);
    const qsizetype requestsAtExit = peers.requests().size();

    // Well before the server would give up (30 s).
    EXPECT_TRUE(waitUntil([&] { return startUpEnded; }, 10000)) << "the start-up work still waits on the hung sync";
    std::fprintf(stderr, "the start-up work ended %lld ms after the exit began\n", qint64(sinceExit.elapsed()));
    EXPECT_EQ(service->syncEngine().activeSyncCount(), 0);
    EXPECT_EQ(peers.requests().size(), requestsAtExit)
        << "remote work started after the exit: " << QJsonDocument(peers.requests()).toJson().toStdString();
    peers.reset();
    await(std::move(startUp), 30000);
    await(scheduler->dispose());
    waitUntil([&] { return scheduler.use_count() == 1; }, 5000);
    scheduler.reset();
}

} // namespace
} // namespace zm::test
