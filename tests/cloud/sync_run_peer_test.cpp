// Two devices syncing through Apache (default and digest ETags): revision 1
// as the first non-incremental one, a pull, a merge publishing revision 3,
// and the unchanged automatic run that ends on one conditional read where
// the ETag is reliable; snapshots found without a head (an orphan revision
// archive, the legacy database file) pulled or overwritten and republished
// under a head. With ZM_SYNC_E2E_KEEP set to a directory, the digest-ETag
// run leaves there a copy of both databases and the remote folder's name
// (remote.txt) for a check by hand.
#include "cloud/webdav_peer_fixture.h"
#include "data/backup/backup_test_tools.h"
#include "data/backup/local_backup_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// A file of the remote directory on the proxied peer's disk.
QString remoteFile(const QString& directory, const QString& relative)
{
    return WebDavPeers::get().diskPath(QStringLiteral("plain"), directory.mid(1) + QLatin1Char('/') + relative);
}

// The revision of the head on the peer's disk, or -1 without one.
qint64 remoteHeadRevision(const QString& directory)
{
    QFile file(remoteFile(directory, QStringLiteral("sync/head.json")));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return qint64(QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("revision")).toDouble());
}

// One device whose WebDAV store is the real client against a peer.
struct PeerDevice {
    PeerDevice(int port, const QString& directory)
    {
        sync::CloudStoreFactories factories;
        factories.webDavTarget = [](const sync::WebDavConfig& config, net::HttpClientFactory http,
                                    sync::Clock clock) -> std::shared_ptr<sync::CloudBackupStore> {
            return std::make_shared<sync::WebDavBackupTarget>(config, http, clock);
        };
        f.service->cloudSettings().setCloudStoreFactories(factories);
        test::await(f.service->cloudSettings().saveWebDavConfig(WebDavPeers::get().config(port, directory)));
        const sync::CloudSyncSettings settings = test::await(f.service->cloudSettings().getCloudSyncSettings());
        test::await(f.service->cloudSettings().saveCloudSyncSettings(
            settings.copyWith({.backend = sync::CloudBackendType::webdav})));
    }
    sync::CloudSyncOutcome sync() { return test::await(f.service->syncEngine().syncNow()); }
    QString digest() { return test::await(f.service->syncEngine().computeCanonicalStateDigest()); }

    LocalBackupFixture f;
};

// With ZM_SYNC_E2E_KEEP set: copies both devices' databases there (a.sqlite,
// b.sqlite, through the sqlite3 shell's online backup) and writes the
// server's address and remote folder to remote.txt.
void keepForACheckByHand(int port, const QString& directory, PeerDevice& a, PeerDevice& b)
{
    const QString keep = qEnvironmentVariable("ZM_SYNC_E2E_KEEP");
    if (keep.isEmpty())
        return;
    QDir().mkpath(keep);
    for (auto [device, name] : {std::pair{&a, "a"}, std::pair{&b, "b"}}) {
        const QString copy = keep + QStringLiteral("/%1.sqlite").arg(QLatin1String(name));
        QFile::remove(copy);
        const test::ToolRun run =
            test::runTool(QStringLiteral("sqlite3"),
                          {device->f.dir.file(QStringLiteral("app.sqlite")), QStringLiteral(".backup '%1'").arg(copy)});
        EXPECT_EQ(run.exitCode, 0) << copy.toStdString();
    }
    EXPECT_TRUE(
        test::writeFile(keep + QStringLiteral("/remote.txt"),
                        (WebDavPeers::get().url(port) + QLatin1Char('\n') + directory + QLatin1Char('\n')).toUtf8()));
}

void twoDevicesMergeThroughThePeer(int port, bool reliableEtags)
{
    WebDavPeers::get().reset();
    const QString directory = uniqueDirectory(QStringLiteral("sync-run"));
    PeerDevice a(port, directory);
    PeerDevice b(port, directory);
    a.f.saveRecord(1200, {a.f.saveImage("receipt one")});
    const sync::CloudSyncOutcome first = a.sync();
    ASSERT_EQ(first.status, sync::CloudSyncStatus::pushed);
    ASSERT_TRUE(first.head);
    EXPECT_EQ(first.head->revision(), 1);
    EXPECT_EQ(first.head->lastNonIncrementalRevision(), 1);

    EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(b.digest(), first.head->dataSha256());
    a.f.saveRecord(300);
    b.f.saveRecord(700);
    EXPECT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    const QString bLocal = b.digest();
    const sync::CloudSyncOutcome merged = b.sync();
    ASSERT_EQ(merged.status, sync::CloudSyncStatus::pushed);
    EXPECT_TRUE(merged.merged);
    ASSERT_TRUE(merged.head);
    EXPECT_EQ(merged.head->revision(), 3);
    EXPECT_EQ(merged.head->recentRevisions().back().mergedParentSha(), bLocal);
    EXPECT_EQ(a.sync().status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(a.digest(), merged.head->dataSha256());
    EXPECT_EQ(b.digest(), merged.head->dataSha256());
    keepForACheckByHand(port, directory, a, b);

    // Once Apache's ETag settled (weak for about a second after a write), a
    // manual run keeps it where it is reliable; an unchanged automatic run
    // then ends on the conditional read.
    QThread::msleep(1200);
    EXPECT_EQ(a.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
    const sync::LocalSyncCursor cursor = test::await(a.f.service->syncEngine().getSyncCursor());
    EXPECT_EQ(bool(cursor.lastRemoteHeadEtag), reliableEtags);
    test::await(a.f.service->syncEngine().computeLocalSyncSnapshotSummary());
    const int readsBefore = a.f.service->syncEngine().summaryTableReads();
    auto automatic = a.f.service->syncEngine().syncNowUnlocked(true, {}, sync::AutoTriggerSource::schedule);
    const std::optional<sync::CloudSyncOutcome> unchanged = test::await(std::move(automatic));
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->status, sync::CloudSyncStatus::alreadyUpToDate);
    if (reliableEtags) {
        EXPECT_FALSE(unchanged->head);
        EXPECT_EQ(a.f.service->syncEngine().summaryTableReads(), readsBefore);
    }
}

TEST(SyncRunPeerTest, TwoDevicesMergeThroughApacheWithDefaultEtags)
{
    twoDevicesMergeThroughThePeer(WebDavPeers::get().proxy, false);
}

TEST(SyncRunPeerTest, TwoDevicesMergeThroughApacheWithDigestEtags)
{
    twoDevicesMergeThroughThePeer(WebDavPeers::get().digest, true);
}

// Device A publishes revision 1 with one image; its head is then removed
// and the archive left as `orphanPath` (a revision file or the legacy
// database file). Returns A's digest.
QString publishThenOrphan(const QString& directory, const QString& orphanPath)
{
    PeerDevice a(WebDavPeers::get().proxy, directory);
    a.f.saveRecord(1200, {a.f.saveImage("receipt one")});
    const sync::CloudSyncOutcome first = a.sync();
    EXPECT_EQ(first.status, sync::CloudSyncStatus::pushed);
    EXPECT_TRUE(QFile::remove(remoteFile(directory, QStringLiteral("sync/head.json"))));
    EXPECT_TRUE(QFile::rename(remoteFile(directory, first.head->databasePath()), remoteFile(directory, orphanPath)));
    return first.head->dataSha256();
}

TEST(SyncRunPeerTest, AnOrphanRevisionWithoutHeadIsPulledAndRepublishedAtItsRevision)
{
    const QString directory = uniqueDirectory(QStringLiteral("orphan-r7"));
    const QString digest = publishThenOrphan(directory, QStringLiteral("sync/revisions/db_r7_0123456789abcdef.zorvel"));
    PeerDevice b(WebDavPeers::get().proxy, directory);
    EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::conflict);
    const sync::CloudSyncOutcome pulled =
        test::await(b.f.service->syncEngine().syncNow({}, sync::SyncConflictResolution::useRemote));
    EXPECT_EQ(pulled.status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(b.digest(), digest);
    EXPECT_EQ(test::await(b.f.service->syncEngine().getSyncCursor()).lastSyncedRevision, 7);
    EXPECT_EQ(remoteHeadRevision(directory), 7);
    ASSERT_TRUE(pulled.head);
    EXPECT_TRUE(QFile::exists(remoteFile(directory, pulled.head->databasePath())));
    // The republished head is a regular one: the next run is in step.
    EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
}

TEST(SyncRunPeerTest, ALegacyDatabaseFileIsAConflictUntilResolvedEitherWay)
{
    struct Case {
        sync::SyncConflictResolution resolution;
        sync::CloudSyncStatus status;
        bool remoteDataWins;
    };
    for (const Case& c : {Case{sync::SyncConflictResolution::useRemote, sync::CloudSyncStatus::pulled, true},
                          Case{sync::SyncConflictResolution::useLocal, sync::CloudSyncStatus::pushed, false}}) {
        SCOPED_TRACE(int(c.resolution));
        const QString directory = uniqueDirectory(QStringLiteral("legacy"));
        const QString remoteDigest = publishThenOrphan(directory, QStringLiteral("sync/latest_db.zorvel"));
        PeerDevice b(WebDavPeers::get().proxy, directory);
        b.f.saveRecord(700);
        const QString localDigest = b.digest();
        EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::conflict);
        EXPECT_EQ(remoteHeadRevision(directory), -1);
        const sync::CloudSyncOutcome resolved = test::await(b.f.service->syncEngine().syncNow({}, c.resolution));
        EXPECT_EQ(resolved.status, c.status);
        EXPECT_EQ(remoteHeadRevision(directory), 1);
        EXPECT_EQ(b.digest(), c.remoteDataWins ? remoteDigest : localDigest);
        EXPECT_EQ(test::await(b.f.service->syncEngine().getSyncCursor()).lastSyncedRevision, 1);
    }
}

} // namespace
} // namespace zm::test
