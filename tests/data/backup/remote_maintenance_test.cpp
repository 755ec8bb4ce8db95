/*
 * Runs the clean-up of a remote sync directory against an in-memory store whose clock and
 * modification times the tests set. A test puts objects of chosen ages, records when the last run
 * took place, calls the maintenance with a head, and then checks which paths were deleted and
 * which time was stored. The store logs deletions and conditional writes in call order. Ages are
 * taken from the store's clock, so the tests move time by changing one number.
 */
#include "data/backup/local_backup_fixture.h"

#include "domain/sync/attachment_objects.h"
#include "domain/sync/conflict_ref_lock.h"
#include "domain/sync/remote_maintenance_rules.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

constexpr qint64 kGcHour = 3600000LL;
constexpr qint64 kGcDay = 24 * kGcHour;

// An in-memory store with modification times, a server clock and content
// ETags (If-Match honoured, a mismatch refused with conflict).
class TimedMemoryStore final : public sync::InMemoryCloudStore {
public:
    using sync::InMemoryCloudStore::InMemoryCloudStore;

    // Tests advance this by hand; it is both the server time reported to the engine and the
    // reference for every age.
    qint64 serverNowMs = 1800000000000LL;
    // A path without a value is listed with no modification time, as from a server that does not
    // report one.
    QMap<QString, std::optional<qint64>> modified;
    QStringList deleted;
    QStringList etagWrites; // the If-Match sent with each ETag write
    bool refuseNextEtagWrite = false;

    void put(const QString& path, const QByteArray& bytes, std::optional<qint64> modifiedAtMs)
    {
        test::await(putObject(path, bytes));
        modified[path] = modifiedAtMs;
    }

    std::optional<qint64> lastServerTimeMs() const override { return serverNowMs; }
    // Logged before the object is removed and in call order, which some tests compare exactly.
    QCoro::Task<> deleteObject(QString path) override
    {
        deleted << path;
        modified.remove(path);
        co_await sync::InMemoryCloudStore::deleteObject(path);
    }
    // The caller's ETag is ignored, so an existing object always comes back with its bytes. A
    // missing one gives a result with neither bytes nor ETag.
    QCoro::Task<sync::ConditionalGetResult> getObjectConditional(QString path, QString) override
    {
        sync::ConditionalGetResult out;
        if (objects().contains(path)) {
            out.bytes = objects().value(path);
            out.etag = etagOf(*out.bytes);
        }
        co_return out;
    }
    // The expected ETag is recorded for the tests to check. A conflict is raised only by the flag,
    // which clears itself, so one write fails and the next succeeds. The refused write is recorded
    // but leaves the stored object as it was.
    QCoro::Task<std::optional<QString>> putObjectReturningEtag(QString path, QByteArray bytes,
                                                               QString expectedEtag) override
    {
        etagWrites << expectedEtag;
        if (refuseNextEtagWrite) {
            refuseNextEtagWrite = false;
            throw Failure(FailureCode::conflict, QStringLiteral("远端已被其他设备更新"));
        }
        co_await sync::InMemoryCloudStore::putObject(path, bytes, sync::kJsonContentType);
        std::optional<QString> etag = etagOf(bytes);
        co_return etag;
    }
    QCoro::Task<std::optional<std::vector<sync::RemoteEntryMetadata>>>
    listRelativeEntriesWithMetadataOrNull(QString directory) override
    {
        std::vector<sync::RemoteEntryMetadata> out;
        const QString prefix = directory.isEmpty() ? QString() : directory + QLatin1Char('/');
        for (const QString& path : objects().keys()) {
            // Lists direct children only. For "sync/attachments" the object
            // "sync/attachments/upload.tmp" appears as "upload.tmp"; for "sync" it is skipped,
            // because the rest still contains a slash.
            if (!path.startsWith(prefix) || path.mid(prefix.size()).contains(QLatin1Char('/')))
                continue;
            out.push_back({path.mid(prefix.size()), modified.value(path)});
        }
        std::optional<std::vector<sync::RemoteEntryMetadata>> listing = out;
        co_return listing;
    }
    static QString etagOf(const QByteArray& bytes)
    {
        // Derived from the content alone, so a test can work out beforehand which ETag the engine
        // will have read.
        return QLatin1Char('"') + backup::sha256Hex(bytes).left(20) + QLatin1Char('"');
    }
};

QString gcRevisionName(qint64 revision)
{
    // The number appears in decimal and again as 16 hex digits: revision 12 gives
    // "db_r12_000000000000000c.zorvel".
    return QStringLiteral("db_r%1_%2.zorvel").arg(revision).arg(QString::number(revision, 16).rightJustified(16, '0'));
}

QString gcRevisionPath(qint64 revision)
{
    return sync::kSyncRevisionsDir + QLatin1Char('/') + gcRevisionName(revision);
}

sync::CloudSyncHead gcHeadAt(qint64 revision, QStringList attachmentFiles = {})
{
    sync::CloudSyncHeadFields fields;
    fields.revision = revision;
    // The same 16 hex digits as in the revision's file name, filled up with zeros to the 64 of a
    // SHA-256, so that head and file name agree.
    fields.dataSha256 = QString::number(revision, 16).rightJustified(16, '0') + QString(48, QLatin1Char('0'));
    fields.databasePath = gcRevisionPath(revision);
    fields.deviceId = QStringLiteral("dev");
    fields.attachmentFiles = std::move(attachmentFiles);
    return sync::CloudSyncHead(fields);
}

QString gcObject(char c)
{
    // One repeated character stands in for the content digest, so a single letter names an
    // attachment object in the tests.
    return sync::buildAttachmentObjectName(QStringLiteral("x.jpg"), QString(64, QLatin1Char(c)));
}

QString gcObjectPath(char c) { return sync::kSyncAttachmentsDir + QLatin1Char('/') + gcObject(c); }

struct MaintenanceFixture {
    MaintenanceFixture() { store = std::make_shared<TimedMemoryStore>(QStringLiteral("dav")); }
    void maintain(const sync::CloudSyncHead& head)
    {
        test::await(f.service->syncEngine().runLowFrequencyRemoteMaintenanceIfNeeded(head, 1, store.get()));
    }
    // Puts the head on the remote. maintain() only hands a head to the engine, so a test in which
    // the remote head matters must call this as well.
    void commitHead(const sync::CloudSyncHead& head)
    {
        store->put(sync::kSyncHeadPath, head.toIndentedJsonBytes(), now());
    }
    qint64 now() const { return store->serverNowMs; }
    std::optional<qint64> lastGc()
    {
        // No value means that no maintenance time has been stored yet.
        const std::optional<QString> text = preference(f, db::prefs::cloudSyncLastGcAtMs);
        return text ? std::optional<qint64>(text->toLongLong()) : std::nullopt;
    }

    LocalBackupFixture f;
    std::shared_ptr<TimedMemoryStore> store;
};

TEST(RemoteMaintenanceTest, PruningKeepsTheNewestRevisionsAndEveryOtherName)
{
    MaintenanceFixture m;
    for (qint64 r = 1; r <= 12; ++r)
        m.store->put(gcRevisionPath(r), "x", m.now());
    m.store->put(sync::kSyncRevisionsDir + QStringLiteral("/notes.txt"), "x", m.now());
    // With the head at 10, revisions 6 to 10 are the five that stay and 1 to 5 go. Revisions 11
    // and 12 lie above the head and are left alone, as is the file that is no revision.
    test::await(m.f.service->syncEngine().pruneSupersededRemoteRevisionsBestEffort(10, gcRevisionPath(9),
                                                                                   gcRevisionPath(10), m.store.get()));
    QStringList expected;
    for (qint64 r = 1; r <= 5; ++r)
        expected << gcRevisionPath(r);
    EXPECT_EQ(m.store->deleted, expected);
}

TEST(RemoteMaintenanceTest, RunsOncePerDayAndStartsTheClockOnAYoungRemote)
{
    MaintenanceFixture m;
    m.store->put(gcRevisionPath(1), "x", m.now() - 3 * kGcHour);
    // Already 25 hours old at the first call, so its survival there shows that no sweep ran, not
    // that it was too young.
    m.store->put(QStringLiteral("x.tmp"), "x", m.now() - 25 * kGcHour);
    m.maintain(gcHeadAt(1));
    EXPECT_EQ(m.lastGc(), m.now());
    EXPECT_TRUE(m.store->deleted.isEmpty());

    // Within 24 h nothing runs; after it the sweep does.
    m.store->serverNowMs += 23 * kGcHour;
    m.maintain(gcHeadAt(2));
    EXPECT_TRUE(m.store->deleted.isEmpty());
    // Now 25 hours after the first call, so a run is due again.
    m.store->serverNowMs += 2 * kGcHour;
    m.maintain(gcHeadAt(2));
    EXPECT_EQ(m.store->deleted, (QStringList{QStringLiteral("x.tmp")}));
    EXPECT_EQ(m.lastGc(), m.now());
}

TEST(RemoteMaintenanceTest, SweepsStaleRevisionsAboveTheHeadAndOldTemporaryObjects)
{
    MaintenanceFixture m;
    // A last run two days back makes the sweep due at once; without it the first call might only
    // start the clock.
    storePreference(m.f, db::prefs::cloudSyncLastGcAtMs, QString::number(m.now() - 2 * kGcDay));
    for (qint64 r = 6; r <= 10; ++r)
        m.store->put(gcRevisionPath(r), "x", m.now() - kGcDay);
    // Revisions 11 to 14 are above the head. Only 11, two hours old, goes: 12 is just one hour
    // old, 13 has no known age, and the name of 14 lacks the hex part, so it does not count as a
    // revision.
    m.store->put(gcRevisionPath(11), "x", m.now() - 2 * kGcHour);
    m.store->put(gcRevisionPath(12), "x", m.now() - kGcHour);
    m.store->put(gcRevisionPath(13), "x", std::nullopt);
    m.store->put(sync::kSyncRevisionsDir + QStringLiteral("/db_r14.zorvel"), "x", m.now() - kGcDay);
    m.store->put(QStringLiteral("old.tmp"), "x", m.now() - 25 * kGcHour);
    m.store->put(QStringLiteral("young.TMP"), "x", m.now() - 23 * kGcHour);
    m.store->put(QStringLiteral("sync/attachments/upload.tmp"), "x", m.now() - 30 * kGcHour);
    m.maintain(gcHeadAt(10));
    EXPECT_EQ(
        m.store->deleted,
        (QStringList{gcRevisionPath(11), QStringLiteral("old.tmp"), QStringLiteral("sync/attachments/upload.tmp")}));
}

TEST(RemoteMaintenanceTest, AttachmentObjectsGoOnlyAfterGraceAgeAndRetainedRevisions)
{
    MaintenanceFixture m;
    storePreference(m.f, db::prefs::cloudSyncLastGcAtMs, QString::number(m.now() - 2 * kGcDay));
    for (qint64 r = 6; r <= 10; ++r)
        m.store->put(gcRevisionPath(r), "x", m.now() - kGcDay);
    const sync::CloudSyncHead head = gcHeadAt(10, {gcObject('c')});
    m.commitHead(head);
    m.store->put(gcObjectPath('6'), "x", m.now() - 40 * kGcDay); // pending at 6: retained
    m.store->put(gcObjectPath('5'), "x", m.now() - 40 * kGcDay); // pending at 5: goes
    m.store->put(gcObjectPath('a'), "x", m.now() - 3 * kGcHour); // too young
    m.store->put(gcObjectPath('b'), "x", std::nullopt); // no time: goes
    m.store->put(gcObjectPath('c'), "x", m.now() - 40 * kGcDay); // named by the head
    m.store->put(gcObjectPath('d'), "x", m.now() - 40 * kGcDay); // new: becomes pending
    const qint64 since = m.now() - 40 * kGcDay;
    // Each entry holds the time since when the object has been unreferenced and the revision at
    // which that was noticed. Revision 6 is the oldest still stored, so an object noticed at 6
    // must wait while one noticed at 5 may go.
    sync::GcPendingEntries pending = {{gcObject('6'), {since, 6}},
                                      {gcObject('5'), {since, 5}},
                                      {gcObject('a'), {since, 2}},
                                      {gcObject('b'), {since, 2}},
                                      {gcObject('c'), {since, 2}}};
    m.store->put(sync::kSyncGcPendingPath, sync::buildGcPendingDocument(since, pending), m.now());
    // Taken before the run, because the engine must send the ETag of the document it read and the
    // write changes it.
    const QString pendingEtag = TimedMemoryStore::etagOf(m.store->objects().value(sync::kSyncGcPendingPath));

    m.maintain(head);
    QStringList expected{gcObjectPath('5'), gcObjectPath('b')};
    // Sorted on both sides, since the order of these deletions is not part of the test.
    expected.sort();
    QStringList deleted = m.store->deleted;
    deleted.sort();
    EXPECT_EQ(deleted, expected);
    EXPECT_EQ(m.store->etagWrites, (QStringList{pendingEtag}));
    const sync::GcPendingEntries after =
        sync::parseGcPendingDocument(m.store->objects().value(sync::kSyncGcPendingPath));
    // Entries 5 and b leave with their objects, and c leaves because the head names it again.
    // Entries 6 and a keep their first time, so waiting does not start over. Object d enters with
    // the present time and the head's revision.
    const sync::GcPendingEntries expectedAfter = {
        {gcObject('6'), {since, 6}}, {gcObject('a'), {since, 2}}, {gcObject('d'), {m.now(), 10}}};
    EXPECT_EQ(after, expectedAfter);
    EXPECT_EQ(m.lastGc(), m.now());
}

TEST(RemoteMaintenanceTest, AFreshHeadOrAStoreConflictIsRespected)
{
    MaintenanceFixture m;
    storePreference(m.f, db::prefs::cloudSyncLastGcAtMs, QString::number(m.now() - 2 * kGcDay));
    m.store->put(gcRevisionPath(10), "x", m.now() - kGcDay);
    // By age and revision this object would be due: unreferenced for 40 days, since revision 1,
    // with 10 the oldest one stored.
    const qint64 since = m.now() - 40 * kGcDay;
    m.store->put(gcObjectPath('a'), "x", since);
    m.store->put(sync::kSyncGcPendingPath, sync::buildGcPendingDocument(since, {{gcObject('a'), {since, 1}}}), m.now());
    // Another device's head names the object by the time of deletion.
    m.commitHead(gcHeadAt(11, {gcObject('a')}));
    m.store->refuseNextEtagWrite = true; // and it wrote the pending file first
    m.maintain(gcHeadAt(10));
    EXPECT_TRUE(m.store->deleted.isEmpty());
    // One attempt only: after the conflict the engine does not try the write again in the same
    // run.
    EXPECT_EQ(m.store->etagWrites.size(), 1);
    EXPECT_EQ(m.lastGc(), m.now()); // the refused write is no failure
}

TEST(RemoteMaintenanceTest, ACorruptPendingEntryStopsEveryDeletion)
{
    MaintenanceFixture m;
    const qint64 last = m.now() - 2 * kGcDay;
    storePreference(m.f, db::prefs::cloudSyncLastGcAtMs, QString::number(last));
    m.store->put(gcRevisionPath(10), "x", m.now() - kGcDay);
    m.store->put(gcObjectPath('a'), "x", m.now() - 40 * kGcDay);
    m.store->put(sync::kSyncGcPendingPath, R"({"entries":{"x":{"unreferencedSinceMs":1,"unreferencedAtRevision":0}}})",
                 m.now());
    m.maintain(gcHeadAt(10));
    EXPECT_TRUE(m.store->deleted.isEmpty());
    // The stored time does not move, so the run counts as not done and is due again at the next
    // call, unlike after a refused write.
    EXPECT_EQ(m.lastGc(), last);
}

} // namespace
} // namespace zm::test
