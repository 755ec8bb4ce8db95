// Two devices syncing through S3 (moto behind the verifying proxy): revision
// 1 as the first non-incremental one, a pull, a merge publishing revision 3
// with the merging device's digest as its merged parent, the head's ETag
// kept in the cursor, and the unchanged automatic run that ends on one
// conditional read of the head.
#include "cloud/s3_peer_fixture.h"
#include "data/backup/local_backup_fixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// One device whose S3 store is the real client against the proxy.
struct S3SyncDevice {
    explicit S3SyncDevice(const QString& prefix)
    {
        // The verifying proxy refuses signatures dated far from its clock.
        f.clockMs = QDateTime::currentMSecsSinceEpoch();
        sync::CloudStoreFactories factories;
        sync::addS3StoreFactories(factories);
        f.service->cloudSettings().setCloudStoreFactories(factories);
        test::await(f.service->cloudSettings().saveS3Config(S3Peer::get().config(prefix)));
        const sync::CloudSyncSettings settings = test::await(f.service->cloudSettings().getCloudSyncSettings());
        test::await(f.service->cloudSettings().saveCloudSyncSettings(
            settings.copyWith({.backend = sync::CloudBackendType::s3})));
    }
    sync::CloudSyncOutcome sync() { return test::await(f.service->syncEngine().syncNow(), 60000); }
    QString digest() { return test::await(f.service->syncEngine().computeCanonicalStateDigest()); }

    LocalBackupFixture f;
};

TEST(SyncTwoDevicesS3Test, TwoDevicesMergeThroughS3AndTheUnchangedRunEndsOnOneConditionalRead)
{
    const S3Peer& peer = S3Peer::get();
    ScopedS3Timeouts timeouts(10000, 20000);
    const QString prefix = uniqueS3Prefix(QStringLiteral("two-devices"));
    S3SyncDevice a(prefix);
    S3SyncDevice b(prefix);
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

    // S3's ETag is reliable: the cursor keeps it, and an unchanged
    // automatic run sends one conditional GET of the head and reads no table.
    EXPECT_EQ(a.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
    const sync::LocalSyncCursor cursor = test::await(a.f.service->syncEngine().getSyncCursor());
    EXPECT_TRUE(cursor.lastRemoteHeadEtag);
    test::await(a.f.service->syncEngine().computeLocalSyncSnapshotSummary());
    const int readsBefore = a.f.service->syncEngine().summaryTableReads();
    peer.reset();
    auto automatic = a.f.service->syncEngine().syncNowUnlocked(true, {}, sync::AutoTriggerSource::schedule);
    const std::optional<sync::CloudSyncOutcome> unchanged = test::await(std::move(automatic), 60000);
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->status, sync::CloudSyncStatus::alreadyUpToDate);
    EXPECT_FALSE(unchanged->head);
    EXPECT_EQ(a.f.service->syncEngine().summaryTableReads(), readsBefore);
    const std::vector<S3SeenRequest> seen = peer.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, QStringLiteral("GET"));
    EXPECT_TRUE(seen[0].target.contains(QStringLiteral("sync/head.json"))) << seen[0].target.toStdString();
}

} // namespace
} // namespace zm::test
