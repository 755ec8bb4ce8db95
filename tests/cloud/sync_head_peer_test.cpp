// The sync head committed and read against Apache behind the fault proxy,
// the hydration of pending attachments with counted downloads, and the ETag
// forms Apache gives.
#include "cloud/webdav_peer_fixture.h"

#include "data/backup/backup_service.h"
#include "data/db/connection.h"
#include "data/backup/backup_test_tools.h"
#include "data/db/database.h"
#include "data/db/preferences.h"
#include "domain/backup/archive_paths.h"
#include "domain/backup/etag_rules.h"
#include "domain/sync/attachment_objects.h"
#include "domain/sync/conflict_ref_lock.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QThread>

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

using test::WebDavPeers;

// These have the shape of a SHA-256 in hex, but no test stores content that hashes to them. They
// serve where a digest is needed and its bytes are not.
const QString kDigestA = QString(64, QLatin1Char('a'));
const QString kDigestB = QString(64, QLatin1Char('b'));

// Joins a service on a temporary database with WebDAV targets on the shared peers. Peers and
// client time-outs outlive a test, so TearDown restores both.
struct SyncPeerFixture : ::testing::Test {
    void SetUp() override
    {
        WebDavClient::timeouts() = WebDavTimeouts{3000, 5000, 80};
        peers().reset();
        database = db::openDatabaseFile(dir.file(QStringLiteral("sync.sqlite")));
        // The provider captures its own copy of the path, so it does not depend on the fixture
        // object. Hydrated files land in this directory, where the tests look for them.
        const QString a = attachments;
        service = std::make_unique<backup::ZorvelBackupService>(
            database, nullptr, nullptr, backup::ZorvelBackupService::HttpClientFactory(),
            backup::ZorvelBackupService::DirectoryProvider(), [a]() -> QCoro::Task<QString> { co_return a; });
    }
    void TearDown() override
    {
        // A rule left behind would disturb the next test, also when this one stopped early at an
        // ASSERT.
        peers().setRules(QStringLiteral("[]"));
        WebDavClient::timeouts() = WebDavTimeouts{};
        service.reset();
        test::await(database->close());
    }
    static const WebDavPeers& peers() { return WebDavPeers::get(); }
    // The port chooses the server's behaviour: proxy for faults and counting, plain or digest for
    // the ETag form. Each call makes a new remote directory and overwrites the member that holds
    // its name.
    std::unique_ptr<WebDavBackupTarget> target(int port, const QString& stem)
    {
        directory = test::uniqueDirectory(stem);
        return std::make_unique<WebDavBackupTarget>(peers().config(port, directory), HttpClientFactory(), Clock());
    }
    // Counts the requests recorded since the last reset by method and by the end of the target.
    // The suffix is enough because the name of an attachment object ends in two underscores and
    // the file name, as in __p.jpg.
    int count(const QString& method, const QString& suffix) const
    {
        int n = 0;
        for (const auto& r : peers().requests()) {
            const QJsonArray request = r.toArray();
            if (request.at(0).toString() == method && request.at(1).toString().endsWith(suffix))
                ++n;
        }
        return n;
    }
    // The archive path is built from the same digest and revision as the head, so the two agree.
    // The revision is also added to the time, so a higher revision is later: revision 2 gives
    // 1700000000002.
    CloudSyncHead head(qint64 revision, const QString& digest) const
    {
        CloudSyncHeadFields f;
        f.dataSha256 = digest;
        f.databasePath = buildCloudSyncRevisionPath(digest, revision);
        f.deviceId = QStringLiteral("dev-a");
        f.deviceName = QStringLiteral("A");
        f.revision = revision;
        f.updatedAtMs = 1700000000000LL + revision;
        return CloudSyncHead(f);
    }
    void exec(const QString& sql)
    {
        auto body = [sql](db::Connection& c) { c.execute(sql); };
        test::await(database->write(std::move(body)));
    }

    test::TempDir dir;
    QString attachments = dir.file(QStringLiteral("attachments"));
    QString directory;
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<backup::ZorvelBackupService> service;
};

TEST_F(SyncPeerFixture, AHeadWhoseAnswerWasLostAfterItLandedIsASuccess)
{
    auto store = target(peers().proxy, QStringLiteral("lost-answer"));
    // The remote directory is new, so no head exists yet. This makes sure that the head found at
    // the end comes from the commit below.
    EXPECT_EQ(test::await(service->syncEngine().readRemoteSyncHead(store.get())).state,
              sync::RemoteHeadProbeState::missing);
    const CloudSyncHead first = head(1, kDigestA);
    // The archive goes up before the head that names it, so a reader never finds a head pointing
    // at nothing.
    test::await(store->putObject(first.databasePath(), "archive"));
    // The write is forwarded and lands; its answer never arrives.
    peers().setRules(QStringLiteral(
        R"([{"method":"MOVE","action":"drop"},{"method":"PUT","path_suffix":"head.json","action":"drop"}])"));
    // With the answer lost, the outcome cannot be known from the request itself; what tells
    // success from failure is the head now stored remotely. It equals ours, so the commit has to
    // succeed.
    const sync::CommittedSyncHead committed =
        test::await(service->syncEngine().commitSyncHeadSafely(first, first.databasePath(), store.get()));
    EXPECT_EQ(committed.head.toJson(), first.toJson());
    // Had the lost answer been treated as a refusal, the cleanup would have deleted an archive
    // that the live head names.
    EXPECT_TRUE(test::await(store->getObjectOrNull(first.databasePath())));
    const sync::RemoteHeadProbe probe = test::await(service->syncEngine().readRemoteSyncHead(store.get()));
    // ASSERT, because the next line dereferences probe.head.
    ASSERT_EQ(probe.state, sync::RemoteHeadProbeState::valid);
    EXPECT_EQ(probe.head->revision(), 1);
    // mtime-size ETags are never trusted.
    EXPECT_FALSE(probe.etag);
}

TEST_F(SyncPeerFixture, ACommitRefusedByANewerHeadRemovesItsArchiveUnlessTheHeadNamesIt)
{
    // The digest server is used because a conditional commit needs an ETag that changes with the
    // content, which the default form does not guarantee.
    auto store = target(peers().digest, QStringLiteral("raced"));
    const CloudSyncHead theirs = head(2, kDigestB);
    test::await(store->putObject(theirs.databasePath(), "theirs"));
    test::await(service->syncEngine().commitSyncHeadSafely(theirs, theirs.databasePath(), store.get()));
    const sync::RemoteHeadProbe probe = test::await(service->syncEngine().readRemoteSyncHead(store.get()));
    ASSERT_TRUE(probe.etag) << "digest ETags are reliable";
    EXPECT_TRUE(backup::isReliableStrongContentEtag(probe.etag));

    // Our commit expected an older ETag: refused, our archive removed.
    const CloudSyncHead ours = head(2, kDigestA);
    test::await(store->putObject(ours.databasePath(), "ours"));
    // The ETag passed here is well formed but not that of the stored head, so the precondition
    // fails just as if another device had written in between.
    EXPECT_FAILURE(test::await(service->syncEngine().commitSyncHeadSafely(
                       ours, ours.databasePath(), store.get(), QStringLiteral("\"UjkJRsWQ6XSjWMJdQPCbVmzzFL4=\""))),
                   conflict, "远端同步元数据已被其他设备并发修改（412 Precondition Failed）");
    EXPECT_FALSE(test::await(store->getObjectOrNull(ours.databasePath())));
    // The cleanup is limited to the refused commit's own archive; the winner's must survive.
    EXPECT_TRUE(test::await(store->getObjectOrNull(theirs.databasePath())));

    // A refused commit whose archive the remote head names keeps it.
    const CloudSyncHead again(CloudSyncHeadFields{.dataSha256 = kDigestB,
                                                  .databasePath = theirs.databasePath(),
                                                  .deviceId = QStringLiteral("dev-a"),
                                                  .revision = 3});
    // Again a stale ETag, but this time the archive path is the one the live head refers to.
    // Cleanup after a refusal has to compare against the remote head first, since deleting blindly
    // would leave that head without its data.
    EXPECT_THROW(test::await(service->syncEngine().commitSyncHeadSafely(
                     again, theirs.databasePath(), store.get(), QStringLiteral("\"UjkJRsWQ6XSjWMJdQPCbVmzzFL4=\""))),
                 Failure);
    EXPECT_TRUE(test::await(store->getObjectOrNull(theirs.databasePath())));
}

TEST_F(SyncPeerFixture, PendingAttachmentsAreFetchedOncePerDigestAndCheckedBeforeTheyAreKept)
{
    auto store = target(peers().proxy, QStringLiteral("hydrate"));
    const QByteArray photo("photo bytes");
    const QString digest = backup::sha256Hex(photo);
    // The object name carries both file name and digest, so the GET counts below can tell which
    // object was fetched.
    test::await(store->putObject(
        kSyncAttachmentsDir + QLatin1Char('/') + buildAttachmentObjectName(QStringLiteral("p.jpg"), digest), photo));
    // An object whose bytes do not match its digest stays pending.
    const QString fakeDigest = backup::sha256Hex("expected");
    // The name promises the digest of "expected" while the body is "other", so the download works
    // and the check of its bytes must fail.
    test::await(store->putObject(kSyncAttachmentsDir + QLatin1Char('/')
                                     + buildAttachmentObjectName(QStringLiteral("f.jpg"), fakeDigest),
                                 "other"));
    // The row refers to four of the five pending files. unused.jpg is left out, so nothing local
    // needs it.
    exec(QStringLiteral("INSERT INTO record(record_id, type, money_minor, record_time, account_book_id, images) VALUES"
                        "('r1', 0, 1, 1, 1, '[\"p.jpg\",\"q.jpg\",\"f.jpg\",\"m.jpg\"]')"));
    // Expected outcome by entry: p.jpg is downloaded; q.jpg has the same digest in upper case and
    // reuses those bytes; f.jpg fails its check; m.jpg has no object on the server; unused.jpg is
    // dropped, as no record names it.
    const archive::AttachmentDigests pending{{QStringLiteral("attachments/p.jpg"), digest},
                                             {QStringLiteral("attachments/q.jpg"), digest.toUpper()},
                                             {QStringLiteral("attachments/f.jpg"), fakeDigest},
                                             {QStringLiteral("attachments/m.jpg"), kDigestA},
                                             {QStringLiteral("attachments/unused.jpg"), kDigestB}};
    test::await(service->syncEngine().savePendingRemoteAttachmentManifest(
        pending, QStringLiteral("backup_20250101_000000.zorvel")));
    // Clears the uploads from the record, so the counts cover the hydration alone.
    peers().reset();
    test::await(service->syncEngine().tryHydratePendingRemoteAttachmentsInSession(store.get()));

    // One download serves both p.jpg and q.jpg, which also shows that digests are compared without
    // regard to case.
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("__p.jpg")), 1);
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("__q.jpg")), 0);
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("unused.jpg")), 0);
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral(".json")), 0) << "not a conflict name: no lock is read";
    EXPECT_EQ(test::readFile(attachments + QStringLiteral("/p.jpg")), photo);
    EXPECT_EQ(test::readFile(attachments + QStringLiteral("/q.jpg")), photo);
    // Bytes that fail the check must not appear under the final name, where they would pass for
    // the real attachment.
    EXPECT_FALSE(QFileInfo::exists(attachments + QStringLiteral("/f.jpg")));
    const auto left = test::await(service->syncEngine().readPendingRemoteAttachmentManifest());
    ASSERT_TRUE(left);
    EXPECT_EQ(left->sourceFileName, QStringLiteral("backup_20250101_000000.zorvel"));
    // The manifest shrinks to what is still unsettled, so a later run can try f.jpg and m.jpg
    // again; unused.jpg is gone although it was never fetched.
    EXPECT_EQ(left->manifest.keys(),
              (QStringList{QStringLiteral("attachments/f.jpg"), QStringLiteral("attachments/m.jpg")}));

    // Present locally with its digest: settled without a download.
    peers().reset();
    // p.jpg is on disk from the first run. Its local digest settles the entry, and with nothing
    // left to do the stored manifest is removed altogether.
    test::await(service->syncEngine().savePendingRemoteAttachmentManifest(
        archive::AttachmentDigests{{QStringLiteral("attachments/p.jpg"), digest}}, std::nullopt));
    test::await(service->syncEngine().tryHydratePendingRemoteAttachmentsInSession(store.get()));
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral(".jpg")), 0);
    EXPECT_FALSE(test::await(service->syncEngine().readPendingRemoteAttachmentManifest()));
}

TEST_F(SyncPeerFixture, AConflictSourceTakesItsLocksManifestAndKeepsTheRowWhenTheLockCannotBeRead)
{
    auto store = target(peers().proxy, QStringLiteral("conflict-lock"));
    const QByteArray photo("conflict photo");
    const QString digest = backup::sha256Hex(photo);
    // The object is stored under other-name.jpg while the record calls the file c.jpg. A name
    // built from c.jpg and the digest would miss it, so the name must come from the lock.
    const QString object = buildAttachmentObjectName(QStringLiteral("other-name.jpg"), digest);
    test::await(store->putObject(kSyncAttachmentsDir + QLatin1Char('/') + object, photo));
    // The lock ties the two together: it lists the object name and maps the local name c.jpg to
    // the digest that the object name contains.
    const ConflictAttachmentRefLock lock(QStringLiteral("conflict_20250101_000000.zorvel"), 1, QStringList{object},
                                         OrderedDigests{{QStringLiteral("c.jpg"), digest}});
    test::await(store->putObject(conflictRefLockPath(lock.conflictFileName()),
                                 QByteArray::fromStdString(lock.toJson().dump())));
    // Here images is a bare file name rather than a JSON array as in the test above; it has to
    // count as a reference too.
    exec(QStringLiteral("INSERT INTO record(record_id, type, money_minor, record_time, account_book_id, images) VALUES"
                        "('r1', 0, 1, 1, 1, 'c.jpg')"));

    // The store unreachable: the lock lookup fails, the row stays as it was.
    test::await(service->syncEngine().savePendingRemoteAttachmentManifest({}, lock.conflictFileName()));
    const QString stored = QStringLiteral(R"({"sourceFileName":"conflict_20250101_000000.zorvel","manifest":{}})");
    // A 503 does not say that the lock is absent. If it were read that way, the empty manifest
    // would look finished and the row would be deleted, and the attachment would never be fetched.
    peers().setRules(QStringLiteral(R"([{"method":"GET","action":"respond","status":503,"times":-1}])"));
    test::await(service->syncEngine().tryHydratePendingRemoteAttachmentsInSession(store.get()));
    // Reads the raw preference instead of going through the engine, so the comparison covers the
    // stored text exactly. It is used again at the end to see that the row is gone.
    auto read = [](db::Connection& c) { return db::readPreference(c, db::prefs::cloudSyncPendingRemoteAttManifest); };
    EXPECT_EQ(test::await(database->read(read)), stored);

    // Reachable: the lock's manifest is the work list, its object name used.
    peers().setRules(QStringLiteral("[]"));
    peers().reset();
    test::await(service->syncEngine().tryHydratePendingRemoteAttachmentsInSession(store.get()));
    // The download uses the object name from the lock, while the file is written under the name
    // the record uses.
    EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("__other-name.jpg")), 1);
    EXPECT_EQ(test::readFile(attachments + QStringLiteral("/c.jpg")), photo);
    // Once the lock's entries are settled, the row goes as well.
    EXPECT_FALSE(test::await(database->read(read)));
}

TEST_F(SyncPeerFixture, ApacheDefaultEtagsAreUnreliableAndDigestEtagsReliable)
{
    auto plain = target(peers().plain, QStringLiteral("etag-plain"));
    test::await(plain->putObject(QStringLiteral("sync/x.json"), "abc"));
    const auto plainHead = test::await(plain->headObject(QStringLiteral("sync/x.json")));
    // Both the answer and its ETag are optional; ASSERT guards the dereferences that follow.
    ASSERT_TRUE(plainHead && plainHead->etag);
    EXPECT_FALSE(backup::isReliableStrongContentEtag(plainHead->etag)) << plainHead->etag->toStdString();
    // Apache marks its default ETag as weak while the file was modified within about the last
    // second, and drops the mark later. The wait gets past that, so the second check sees the
    // strong form, which must still be refused because it comes from file metadata, not content.
    QThread::msleep(1200);
    const auto later = test::await(plain->headObject(QStringLiteral("sync/x.json")));
    EXPECT_FALSE(backup::isReliableStrongContentEtag(later->etag)) << later->etag->toStdString();

    auto digest = target(peers().digest, QStringLiteral("etag-digest"));
    test::await(digest->putObject(QStringLiteral("sync/x.json"), "abc"));
    const auto digestHead = test::await(digest->headObject(QStringLiteral("sync/x.json")));
    ASSERT_TRUE(digestHead && digestHead->etag);
    // No wait is needed here: a digest ETag depends on the content and is reliable right after the
    // write.
    EXPECT_TRUE(backup::isReliableStrongContentEtag(digestHead->etag)) << digestHead->etag->toStdString();
}

} // namespace
} // namespace zm::sync
