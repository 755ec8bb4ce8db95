// The three stores a sync run is tested against: Apache with its default
// (mtime-size) ETags behind the fault proxy, Apache with digest ETags behind
// a fault proxy of its own, and moto behind the verifying S3 proxy. A folder
// per test on one of them, the requests its proxy saw, a direct client that
// bypasses the proxy, and devices whose backup service syncs into the folder.
#pragma once

#include "cloud/s3_peer_fixture.h"
#include "cloud/webdav_peer_fixture.h"
#include "data/backup/local_backup_fixture.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {

enum class SyncPeerKind { apacheDefaultEtags, apacheDigestEtags, s3 };

// "ApacheDefaultEtags", "ApacheDigestEtags", "S3" (test name suffixes).
std::string syncPeerName(const ::testing::TestParamInfo<SyncPeerKind>& info);

// One request as the folder's proxy saw it.
struct SyncSeenRequest {
    QString method;
    QString path; // decoded, without the query
    QString relative; // the path inside the folder ("sync/head.json")
    QString ifMatch;
};

// One remote folder of a test on one store.
struct SyncPeerFolder {
    explicit SyncPeerFolder(SyncPeerKind kind);

    SyncPeerKind kind;
    QString folder; // the WebDAV directory or the S3 prefix

    bool reliableEtags() const { return kind != SyncPeerKind::apacheDefaultEtags; }
    // Selects this folder as the service's sync store (the real client).
    void configure(backup::ZorvelBackupService& service) const;
    // A client of the folder that bypasses the proxies.
    std::shared_ptr<sync::CloudBackupStore> direct() const;

    // The proxy of the folder's store: rules (a JSON array text), the
    // requests since the last reset (of this folder only).
    void setRules(const QString& rulesJson) const;
    void resetProxy() const;
    std::vector<SyncSeenRequest> requests() const;
    // How many requests with `method` on a path ending in `suffix` it saw.
    int count(const QString& method, const QString& suffix) const;

    // Direct object access.
    std::optional<QByteArray> get(const QString& path) const;
    void put(const QString& path, const QByteArray& bytes) const;
    void remove(const QString& path) const;
    QSet<QString> list(const QString& directory) const;
    // The head, or none.
    std::optional<sync::CloudSyncHead> head() const;
    // The head's JSON object (empty without one).
    QJsonObject headJson() const;
    // A head document built from `object` (written directly).
    void putHeadJson(const QJsonObject& object) const;
};

// One device syncing into a folder.
struct SyncPeerDevice {
    explicit SyncPeerDevice(const SyncPeerFolder& folder);

    sync::CloudSyncOutcome sync(std::optional<sync::SyncConflictResolution> resolution = std::nullopt);
    std::optional<sync::CloudSyncOutcome> automatic(sync::AutoTriggerSource source = sync::AutoTriggerSource::schedule);
    QString digest();
    qint64 records();
    qint64 count(const QString& sql);
    sync::LocalSyncCursor cursor();

    LocalBackupFixture f;
};

// A parameterised suite over the three stores; short client time-outs.
struct SyncStoreTest : ::testing::TestWithParam<SyncPeerKind> {
    SyncStoreTest();
    ~SyncStoreTest() override;

    SyncPeerFolder folder{GetParam()};
    ScopedS3Timeouts s3Timeouts{8000, 15000};
};

} // namespace zm::test
