// Two devices syncing through Apache (default and digest ETags): revision 1
// as the first non-incremental one, a pull, a merge publishing revision 3,
// and the unchanged automatic run that ends on one conditional read where
// the ETag is reliable.
#include "cloud/webdav_peer_fixture.h"
#include "data/backup/local_backup_fixture.h"

#include <QThread>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// One device whose WebDAV store is the real client against a peer.
struct PeerDevice {
    PeerDevice(int port, const QString& directory)
    {
        sync::CloudStoreFactories factories;
        factories.webDavTarget = [](const sync::WebDavConfig& config, sync::HttpClientFactory http,
                                    sync::Clock clock) -> std::shared_ptr<sync::CloudBackupStore> {
            return std::make_shared<sync::WebDavBackupTarget>(config, http, clock);
        };
        f.service->setCloudStoreFactories(factories);
        test::await(f.service->saveWebDavConfig(WebDavPeers::get().config(port, directory)));
        const sync::CloudSyncSettings settings = test::await(f.service->getCloudSyncSettings());
        test::await(f.service->saveCloudSyncSettings(settings.copyWith({.backend = sync::CloudBackendType::webdav})));
    }
    sync::CloudSyncOutcome sync() { return test::await(f.service->syncNow()); }
    QString digest() { return test::await(f.service->computeCanonicalStateDigest()); }

    LocalBackupFixture f;
};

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

    // Once Apache's ETag settled (weak for about a second after a write), a
    // manual run keeps it where it is reliable; an unchanged automatic run
    // then ends on the conditional read.
    QThread::msleep(1200);
    EXPECT_EQ(a.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
    const sync::LocalSyncCursor cursor = test::await(a.f.service->getSyncCursor());
    EXPECT_EQ(bool(cursor.lastRemoteHeadEtag), reliableEtags);
    test::await(a.f.service->computeLocalSyncSnapshotSummary());
    const int readsBefore = a.f.service->summaryTableReads();
    auto automatic = a.f.service->syncNowUnlocked(true, {}, sync::AutoTriggerSource::schedule);
    const std::optional<sync::CloudSyncOutcome> unchanged = test::await(std::move(automatic));
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->status, sync::CloudSyncStatus::alreadyUpToDate);
    if (reliableEtags) {
        EXPECT_FALSE(unchanged->head);
        EXPECT_EQ(a.f.service->summaryTableReads(), readsBefore);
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

} // namespace
} // namespace zm::test
