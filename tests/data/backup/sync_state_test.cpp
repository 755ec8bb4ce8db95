/*
 * Drives the sync engine of ZorvelBackupService against a SQLite file and real attachment files in
 * a temporary directory, from the stored cursor through digests and summaries to swapping
 * attachment files and reading lock objects. Tests write state by raw SQL or direct file writes,
 * call the engine through test::await, then check rows, files and the table read counter. Services
 * built by one fixture share its database, directories and scripted fault points, so a second
 * service acts as a restart over the same stored state. The apply tests depend on a fixed order:
 * collect checksums, prepare sibling directories, stage, then swap.
 */
#include "data/backup/backup_service.h"

#include "data/attachment/bill_attachment_service.h"
#include "data/backup/backup_test_tools.h"
#include "data/backup/scripted_fault_points.h"
#include "data/db/connection.h"
#include "data/db/preferences.h"
#include "data/reminder/reminder_scheduler.h"
#include "support/in_memory_cloud_store.h"
#include "domain/backup/archive_paths.h"
#include "domain/sync/attachment_objects.h"
#include "domain/sync/conflict_ref_lock.h"
#include "domain/sync/sync_digest.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

namespace zm::backup {
namespace {

// Start value of the fixture clock. Time stands still for the database unless a test assigns
// clockMs.
constexpr qint64 kSyncClockMs = 1800000000000LL;

// Member order matters here. dir comes first because the default values of attachments and backups
// call dir.file(), and it is destroyed last, after everything that uses its files. The database
// clock captures this, so a fixture has to stay at one address while its database is open.
struct SyncFixture {
    SyncFixture()
    {
        db::DatabaseOptions options;
        options.clock = [this] { return clockMs; };
        database = db::openDatabaseFile(dir.file(QStringLiteral("sync.sqlite")), options);
        reminders = std::make_shared<reminder::ReminderService>(
            database, std::make_shared<reminder::InMemoryReminderScheduler>());
        service = makeService();
    }
    // The service holds the database, so it is released before the close is awaited. Closing here
    // also ends the use of the SQLite file before dir is destroyed. Extra services made by a test
    // are locals declared after the fixture and are therefore gone by now.
    ~SyncFixture()
    {
        service.reset();
        test::await(database->close());
    }
    // Builds another service over the same database, reminders and fault points. Whatever a
    // service keeps in memory starts empty in the new one, which lets a test tell stored state
    // from cached state.
    std::unique_ptr<ZorvelBackupService> makeService()
    {
        // The path providers capture copies of these locals, so they hold no reference to the
        // fixture.
        const QString b = backups, a = attachments;
        return std::make_unique<ZorvelBackupService>(
            database, reminders, nullptr, ZorvelBackupService::HttpClientFactory(),
            [b]() -> QCoro::Task<QString> { co_return b; }, [a]() -> QCoro::Task<QString> { co_return a; }, nullptr,
            faults);
    }
    void exec(const QString& sql)
    {
        // The SQL text is captured by value, so the closure does not depend on the caller's string
        // when the write runs.
        auto body = [sql](db::Connection& c) { c.execute(sql); };
        test::await(database->write(std::move(body)));
    }
    // Reads the stored text directly instead of asking the service, so a test sees the exact bytes
    // of the row. An empty result is how the tests recognise a row that is not there.
    std::optional<QString> preference(const db::PreferenceKey& key)
    {
        auto read = [key](db::Connection& c) { return db::readPreference(c, key); };
        return test::await(database->read(std::move(read)));
    }
    // Takes a path without the "attachments/" prefix that digest map keys carry: the key
    // "attachments/a.jpg" belongs to file("a.jpg").
    QString file(const QString& relative) const { return attachments + QLatin1Char('/') + relative; }

    test::TempDir dir;
    std::shared_ptr<test::ScriptedFaultPoints> faults = std::make_shared<test::ScriptedFaultPoints>();
    qint64 clockMs = kSyncClockMs;
    QString attachments = dir.file(QStringLiteral("support/attachments"));
    QString backups = dir.file(QStringLiteral("support/backups"));
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<reminder::ReminderService> reminders;
    std::unique_ptr<ZorvelBackupService> service;
};

// Parent directories are created first, so names such as "sub/x.png" work. A failed ASSERT in a
// helper returns from the helper only; the calling test records the failure and runs on.
void putFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(test::writeFile(path, bytes)) << path.toStdString();
}

// Sets access and modification time together. The value is split into seconds and nanoseconds:
// 1500 ms becomes 1 s and 500000000 ns. ms must not be negative, because the remainder would then
// give a negative nanosecond part, which utimensat rejects.
void setFileModifiedMs(const QString& path, qint64 ms)
{
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ms / 1000;
    times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QString digestOf(const QByteArray& bytes) { return sha256Hex(bytes); }

// ---- cursor ---------------------------------------------------------------

TEST(SyncStateCursorTest, SavesReadsAndWatchesTheCursor)
{
    SyncFixture f;
    // With no cursor row stored yet, reading gives the initial cursor instead of failing.
    EXPECT_EQ(test::await(f.service->syncEngine().getSyncCursor()), sync::LocalSyncCursor::initial());
    // Declared before the watch handle, so the vector the callback writes to still exists when the
    // handle is destroyed.
    std::vector<sync::LocalSyncCursor> seen;
    auto watch = f.service->syncEngine().watchSyncCursor([&](sync::LocalSyncCursor c) { seen.push_back(c); });
    // The watcher first reports the current value without any write having happened. It arrives
    // asynchronously, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], sync::LocalSyncCursor::initial());

    sync::LocalSyncCursor cursor;
    cursor.lastSyncedRevision = 3;
    cursor.lastSyncedDataSha256 = QString(64, QLatin1Char('a'));
    cursor.targetFingerprint = QStringLiteral("fp");
    test::await(f.service->syncEngine().saveSyncCursor(cursor));
    EXPECT_EQ(test::await(f.service->syncEngine().getSyncCursor()), cursor);
    // Looks at the last value only, since the number of notifications before it is not part of the
    // contract.
    ASSERT_TRUE(test::waitUntil([&] { return !seen.empty() && seen.back() == cursor; }));

    // A stored settings document is never overwritten by the cursor's save.
    const QString storedSettings = QStringLiteral(R"({"backend":"webdav","device_id":"keep"})");
    // The text goes into the SQL by concatenation, which works because it contains no single
    // quote. It is later compared as raw text, so even a rewrite with the same meaning but other
    // key order or added keys would be noticed.
    f.exec(QStringLiteral("INSERT OR REPLACE INTO zm_preference(key, value) VALUES('cloud_sync_settings', '")
           + storedSettings + QStringLiteral("')"));
    const sync::CloudSyncSettings settings = test::await(f.service->cloudSettings().getCloudSyncSettings());
    // A changed revision proves below that the cursor itself was saved while the settings row
    // stayed as it was.
    cursor.lastSyncedRevision = 4;
    test::await(f.service->syncEngine().saveSyncCursor(cursor, settings));
    EXPECT_EQ(f.preference(db::prefs::cloudSyncSettings), storedSettings);
    EXPECT_EQ(test::await(f.service->syncEngine().getSyncCursor()).lastSyncedRevision, 4);

    // Without a settings row the save stores one.
    f.exec(QStringLiteral("DELETE FROM zm_preference WHERE key = 'cloud_sync_settings'"));
    test::await(f.service->syncEngine().saveSyncCursor(cursor, settings));
    EXPECT_EQ(f.preference(db::prefs::cloudSyncSettings), jsontext::dump(settings.toJson()));

    // The revision is a string here instead of a number. One field of the wrong type makes the
    // whole cursor fall back to the initial one; it is neither converted to 5 nor reported as an
    // error.
    f.exec(QStringLiteral(
        R"(UPDATE zm_preference SET value = '{"last_synced_revision":"5"}' WHERE key = 'cloud_sync_cursor')"));
    EXPECT_EQ(test::await(f.service->syncEngine().getSyncCursor()), sync::LocalSyncCursor::initial());
}

// ---- pending manifest --------------------------------------------------------

TEST(SyncStatePendingTest, ThePendingManifestIsReadLenientlyAndCached)
{
    SyncFixture f;
    EXPECT_FALSE(test::await(f.service->syncEngine().readPendingRemoteAttachmentManifest()));
    const archive::AttachmentDigests manifest{{QStringLiteral("attachments/a.jpg"), QString(64, QLatin1Char('a'))}};
    test::await(
        f.service->syncEngine().savePendingRemoteAttachmentManifest(manifest, QStringLiteral(" conflict_x.zorvel ")));
    // The blanks around the source name are trimmed before storing. Comparing the full text also
    // fixes the key order, with sourceFileName ahead of manifest.
    EXPECT_EQ(f.preference(db::prefs::cloudSyncPendingRemoteAttManifest),
              QStringLiteral(R"({"sourceFileName":"conflict_x.zorvel","manifest":{"attachments/a.jpg":")")
                  + QString(64, QLatin1Char('a')) + QStringLiteral("\"}}"));
    // An empty manifest together with a blank name means nothing is pending, and the save removes
    // the row instead of storing an empty document.
    test::await(f.service->syncEngine().savePendingRemoteAttachmentManifest({}, QStringLiteral("  ")));
    EXPECT_FALSE(f.preference(db::prefs::cloudSyncPendingRemoteAttManifest));

    struct Case {
        const char* text;
        std::optional<sync::PendingRemoteAttachmentManifest> expected;
    };
    const QString upper = QString(64, QLatin1Char('B'));
    // The first four documents read as no pending manifest at all, including the one whose only
    // path climbs out with "..". In the fifth, the entry with the blank key is dropped while its
    // neighbour survives: b.jpg gains the "attachments/" prefix and its digest becomes lower case.
    // The last shows that a source name alone is enough for a result.
    const std::vector<Case> cases{
        {R"({"sourceFileName":5,"manifest":{"a.jpg":"x"}})", std::nullopt},
        {R"({"manifest":{}})", std::nullopt},
        {R"([1])", std::nullopt},
        {R"({"manifest":{"../a.jpg":"x"}})", std::nullopt},
        {R"({"sourceFileName":"s","manifest":{" ":"x","b.jpg":"BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"}})",
         sync::PendingRemoteAttachmentManifest{{{QStringLiteral("attachments/b.jpg"), upper.toLower()}},
                                               QStringLiteral("s")}},
        {R"({"sourceFileName":"conflict_y.zorvel"})",
         sync::PendingRemoteAttachmentManifest{{}, QStringLiteral("conflict_y.zorvel")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        f.exec(
            QStringLiteral(
                "INSERT OR REPLACE INTO zm_preference(key, value) VALUES('cloud_sync_pending_remote_att_manifest', '")
            + QString::fromUtf8(c.text) + QStringLiteral("')"));
        // The row was changed by raw SQL, behind the back of f.service. A new service has nothing
        // in memory from an earlier case, so each result comes from the text just written.
        auto fresh = f.makeService();
        EXPECT_EQ(test::await(fresh->syncEngine().readPendingRemoteAttachmentManifest()), c.expected);
    }
}

// ---- checksums ------------------------------------------------------------------

TEST(SyncStateChecksumTest, ChecksumsComeFromTheCacheWhileSizeAndTimeAreUnchanged)
{
    SyncFixture f;
    // With nothing put into the attachments directory yet, the result is an empty map, not a
    // failure.
    EXPECT_TRUE(test::await(f.service->syncEngine().collectLocalAttachmentChecksums()).isEmpty());
    putFile(f.file(QStringLiteral("a.jpg")), "A");
    putFile(f.file(QStringLiteral("sub/x.png")), "X");
    // Temporary files are left out of the digests whatever the letter case of their suffix, so
    // neither a.TMP nor b.tmp appears in the map below.
    putFile(f.file(QStringLiteral("a.TMP")), "T");
    putFile(f.file(QStringLiteral("b.tmp")), "T");
    // A name no row can reference is passed over, not a failure of the digest.
    putFile(f.file(QStringLiteral("y\\z.jpg")), "Y");
    const archive::AttachmentDigests first = test::await(f.service->syncEngine().collectLocalAttachmentChecksums());
    EXPECT_EQ(first,
              (archive::AttachmentDigests{{QStringLiteral("attachments/a.jpg"), digestOf("A")},
                                          {QStringLiteral("attachments/sub/x.png"), digestOf("X")}}));
    // There is no separator before the suffix: the cache is a file next to the attachments
    // directory, named "attachments.hash_cache.json", and so is never listed as an attachment
    // itself.
    const QString cachePath = f.attachments + QStringLiteral(".hash_cache.json");
    ASSERT_TRUE(QFileInfo::exists(cachePath));

    // Same size and modification time: the cached digest stands, in memory
    // and from the file for a new service.
    const QFileInfo before(f.file(QStringLiteral("a.jpg")));
    const qint64 mtime = before.lastModified().toMSecsSinceEpoch();
    // "A" and "B" are both one byte long, so after the time is put back only the content differs.
    // The digest of "A" is expected for a file that now holds "B", which can only come from the
    // cache.
    putFile(f.file(QStringLiteral("a.jpg")), "B");
    // The time was read in whole milliseconds, so anything finer is lost when it is set again. The
    // cache hit therefore requires the comparison to be no finer than a millisecond.
    setFileModifiedMs(f.file(QStringLiteral("a.jpg")), mtime);
    EXPECT_EQ(test::await(f.service->syncEngine().collectLocalAttachmentChecksums())
                  .value(QStringLiteral("attachments/a.jpg")),
              digestOf("A"));
    EXPECT_EQ(test::await(f.makeService()->syncEngine().collectLocalAttachmentChecksums())
                  .value(QStringLiteral("attachments/a.jpg")),
              digestOf("A"));
    // Moving the time by a full second is enough to make the entry stale, although the size is
    // unchanged; the file is hashed again and gives the digest of "B".
    setFileModifiedMs(f.file(QStringLiteral("a.jpg")), mtime + 1000);
    EXPECT_EQ(test::await(f.service->syncEngine().collectLocalAttachmentChecksums())
                  .value(QStringLiteral("attachments/a.jpg")),
              digestOf("B"));

    // A deleted file leaves the cache file.
    QFile::remove(f.file(QStringLiteral("sub/x.png")));
    // Nothing needs hashing in this pass, yet the cache file must still be rewritten, because an
    // entry has gone.
    EXPECT_EQ(test::await(f.service->syncEngine().collectLocalAttachmentChecksums()).size(), 1);
    const auto cacheDoc = jsontext::tryParse(QString::fromUtf8(test::readFile(cachePath)));
    ASSERT_TRUE(cacheDoc);
    EXPECT_FALSE(cacheDoc->contains("attachments/sub/x.png"));
    EXPECT_TRUE(cacheDoc->contains("attachments/a.jpg"));

    // A damaged cache file is ignored: everything is hashed again.
    putFile(cachePath, "{not json");
    // A new service is used because f.service already holds the digests in memory and need not
    // look at the damaged file.
    EXPECT_EQ(test::await(f.makeService()->syncEngine().collectLocalAttachmentChecksums())
                  .value(QStringLiteral("attachments/a.jpg")),
              digestOf("B"));
}

// ---- summary and digest ----------------------------------------------------------

TEST(SyncStateSummaryTest, TheSeedIsFreshAndASecondSummaryReadsNoTable)
{
    SyncFixture f;
    const sync::LocalSyncSnapshotSummary first = test::await(f.service->syncEngine().computeLocalSyncSnapshotSummary());
    EXPECT_TRUE(first.isFreshSeed);
    ASSERT_TRUE(first.tables);
    // The expected digest is built from the canonical text of the tables and the text of the
    // attachment map. No attachments exist in this fixture, so the second text is the empty
    // object.
    EXPECT_EQ(first.dataSha256, sync::syncDigestOfCanonicalTexts(archive::snapshotJsonText(*first.tables), "{}"));
    EXPECT_EQ(f.service->syncEngine().summaryTableReads(), 1);

    const sync::LocalSyncSnapshotSummary second =
        test::await(f.service->syncEngine().computeLocalSyncSnapshotSummary());
    EXPECT_EQ(f.service->syncEngine().summaryTableReads(), 1);
    // Rows are handed over only by a summary that really read the tables. On a cache hit tables is
    // empty while the digest and the fresh seed flag are still filled in, so a caller that needs
    // rows has to handle their absence.
    EXPECT_FALSE(second.tables);
    EXPECT_EQ(second.dataSha256, first.dataSha256);
    EXPECT_TRUE(second.isFreshSeed);

    // A preference write keeps the cache; a data write does not.
    test::await(f.service->syncEngine().saveSyncCursor(sync::LocalSyncCursor::initial()));
    test::await(f.service->syncEngine().computeLocalSyncSnapshotSummary());
    EXPECT_EQ(f.service->syncEngine().summaryTableReads(), 1);
    // Renaming the seeded account book goes through the database's write path, which drops the
    // cached digest. It also ends the fresh seed state, although no record was added.
    f.exec(QStringLiteral("UPDATE account_book SET name = '家庭' WHERE id = 1"));
    const sync::LocalSyncSnapshotSummary renamed =
        test::await(f.service->syncEngine().computeLocalSyncSnapshotSummary());
    EXPECT_EQ(f.service->syncEngine().summaryTableReads(), 2);
    EXPECT_FALSE(renamed.isFreshSeed);
    EXPECT_NE(renamed.dataSha256, first.dataSha256);
    // The plain digest call shares the cache with the summary: it returns the same value and the
    // counter stays at 2.
    EXPECT_EQ(test::await(f.service->syncEngine().computeCanonicalStateDigest()), renamed.dataSha256);
    EXPECT_EQ(f.service->syncEngine().summaryTableReads(), 2);
    // An explicit invalidation forces a new read even though no data has changed.
    f.service->syncEngine().invalidateLocalTableDigestCache();
    test::await(f.service->syncEngine().computeLocalSyncSnapshotSummary());
    EXPECT_EQ(f.service->syncEngine().summaryTableReads(), 3);
}

// A table change reported while the digest is being computed must not be lost: the running summary
// may finish, but its result must not be reused. The read count goes 1 for the disturbed summary,
// 2 for the next, then stays at 2.
TEST(SyncStateSummaryTest, AChangeDuringASummaryMakesTheNextOneRecompute)
{
    SyncFixture f;
    bool fired = false;
    f.faults->digestWork = [&](QThread*) {
        // The hook also runs during the next summary. Without this flag it would report a change
        // there too, and the third summary would read the tables again, giving 3 instead of 2.
        if (!fired) {
            fired = true;
            emit f.database->tablesUpdated(QSet<QString>{QStringLiteral("record")});
        }
    };
    const sync::LocalSyncSnapshotSummary during =
        test::await(f.service->syncEngine().computeLocalSyncSnapshotSummary());
    EXPECT_TRUE(during.tables);
    test::await(f.service->syncEngine().computeLocalSyncSnapshotSummary());
    EXPECT_EQ(f.service->syncEngine().summaryTableReads(), 2);
    test::await(f.service->syncEngine().computeLocalSyncSnapshotSummary());
    EXPECT_EQ(f.service->syncEngine().summaryTableReads(), 2);
    // A change of another table does not count.
    emit f.database->tablesUpdated(QSet<QString>{QStringLiteral("zm_preference")});
    test::await(f.service->syncEngine().computeLocalSyncSnapshotSummary());
    EXPECT_EQ(f.service->syncEngine().summaryTableReads(), 2);
}

TEST(SyncStateSummaryTest, ReferencedImagesCountFromDiskOrThePendingManifest)
{
    SyncFixture f;
    // The record names two images, but only a.jpg is put on disk; b.jpg has to come from somewhere
    // else or be left out.
    f.exec(QStringLiteral("INSERT INTO record(record_id, type, money_minor, record_time, account_book_id, images) "
                          "VALUES('r1', 0, 100, 1, 1, '[\"a.jpg\",\"b.jpg\"]')"));
    putFile(f.file(QStringLiteral("a.jpg")), "A");
    putFile(f.file(QStringLiteral("other.jpg")), "O");
    const sync::LocalSyncSnapshotSummary onDisk =
        test::await(f.service->syncEngine().computeLocalSyncSnapshotSummary());
    // Only images that a record references count towards the synced digests. other.jpg appears
    // solely in allDiskAttChecksums, which makes its size 2, and b.jpg is left out without an
    // error as long as neither the disk nor a pending manifest knows it.
    EXPECT_EQ(onDisk.attChecksums, (archive::AttachmentDigests{{QStringLiteral("attachments/a.jpg"), digestOf("A")}}));
    EXPECT_EQ(onDisk.allDiskAttChecksums.size(), 2);
    EXPECT_FALSE(onDisk.isFreshSeed);

    // The pending manifest supplies the digest of a referenced image that is not on disk yet. This
    // changes the data digest although no table and no file was touched.
    const archive::AttachmentDigests pending{{QStringLiteral("attachments/b.jpg"), digestOf("B")}};
    test::await(f.service->syncEngine().savePendingRemoteAttachmentManifest(pending, std::nullopt));
    const sync::LocalSyncSnapshotSummary withPending =
        test::await(f.service->syncEngine().computeLocalSyncSnapshotSummary());
    EXPECT_EQ(withPending.attChecksums.value(QStringLiteral("attachments/b.jpg")), digestOf("B"));
    EXPECT_NE(withPending.dataSha256, onDisk.dataSha256);
    // The cache saw the attachment change and read the tables again.
    EXPECT_EQ(f.service->syncEngine().summaryTableReads(), 2);

    // A malformed digest is accepted when the manifest is saved. It is rejected only when a
    // summary takes it into the digest, and the error names the path.
    test::await(f.service->syncEngine().savePendingRemoteAttachmentManifest(
        archive::AttachmentDigests{{QStringLiteral("attachments/b.jpg"), QStringLiteral("bad")}}, std::nullopt));
    EXPECT_FAILURE(test::await(f.service->syncEngine().computeLocalSyncSnapshotSummary()), validation,
                   "附件摘要格式无效：attachments/b.jpg");
}

// The limit lies at 1000 rows: 999 are digested on the calling thread, 1000 on another one. Both
// ways must give the value of the direct computation, or the same data would get a different
// digest as it grows.
TEST(SyncStateSummaryTest, LargeDigestsRunOnAPoolThreadAndAgreeWithInline)
{
    SyncFixture f;
    QThread* ranOn = nullptr;
    f.faults->digestWork = [&](QThread* t) { ranOn = t; };
    const auto rowsOf = [](int n) {
        archive::SnapshotRows rows;
        for (int i = 0; i < n; ++i)
            rows.reminderEvents.push_back(db::ReminderEvent{i + 1, 1000 + i, std::nullopt});
        return rows;
    };
    archive::SnapshotRows small = rowsOf(999);
    const QString inlineDigest = test::await(f.service->syncEngine().computeDigestOffloaded({}, small));
    EXPECT_EQ(ranOn, QThread::currentThread());
    archive::SnapshotRows large = rowsOf(1000);
    const QString pooled = test::await(f.service->syncEngine().computeDigestOffloaded({}, large));
    // ranOn still holds the current thread from the small run, so this check also fails if the
    // hook is not called for the large one.
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(pooled, sync::computeCanonicalSyncDataSha256({}, archive::snapshotJson(rowsOf(1000))));
    EXPECT_EQ(inlineDigest, sync::computeCanonicalSyncDataSha256({}, archive::snapshotJson(rowsOf(999))));
    // The JSON form counts rows the same way and fails the same way.
    EXPECT_EQ(test::await(f.service->syncEngine().computeDigestOffloaded({}, archive::snapshotJson(rowsOf(1000)))),
              pooled);
    // The key is given as "a.jpg" but reported as "attachments/a.jpg", so paths are normalised
    // before digests are checked. With 1000 rows the failure also has to travel from the other
    // thread to the awaiting caller.
    EXPECT_FAILURE(test::await(f.service->syncEngine().computeDigestOffloaded(
                       archive::AttachmentDigests{{QStringLiteral("a.jpg"), QStringLiteral("g")}},
                       archive::snapshotJson(rowsOf(1000)))),
                   validation, "附件摘要格式无效：attachments/a.jpg");
}

// ---- incremental apply ------------------------------------------------------------

struct ApplyFixture : SyncFixture {
    // Runs the whole calling order over the target manifest and contents.
    void apply(archive::AttachmentBytes contents, archive::AttachmentDigests target,
               std::optional<archive::AttachmentDigests> known = std::nullopt)
    {
        // Passing known lets a test hand over a map that is older than the directory, so that
        // files the map does not mention can be tried.
        const archive::AttachmentDigests local =
            known ? *known : test::await(service->syncEngine().collectLocalAttachmentChecksums());
        // Equal maps end the call before any sibling directory is created.
        if (sync::SyncEngine::sameChecksumsMap(local, target))
            return;
        // Maps a digest to a local path, so content that is already on disk can be staged without
        // its bytes being in contents. When several files share a digest, insert replaces the
        // earlier path and the one visited last remains.
        QMap<QString, QString> byDigest;
        for (auto it = local.cbegin(); it != local.cend(); ++it)
            byDigest.insert(it.value(), it.key());
        const sync::AttachmentStagingDirs dirs =
            test::await(service->syncEngine().prepareSiblingAttachmentStagingDir());
        // Staging only prepares and verifies files in the staging directory. A wrong hash or
        // missing content throws here, before the swap has started.
        const sync::IncrementalAttachmentStaging staging =
            test::await(service->syncEngine().stageIncrementalAttachmentsOnSameFs(contents, target, local, byDigest,
                                                                                  dirs.stagingDir, dirs.targetDir));
        test::await(service->syncEngine().applyIncrementalAttachmentsAtomically(dirs.backupDir, staging,
                                                                                dirs.stagingDir, dirs.targetDir));
        // Reached only when the swap returns normally. After a failure this line does not run, so
        // the rename test checks its siblings for ".bak_" names only.
        QDir(dirs.stagingDir).removeRecursively();
    }
    // Lists the staging and backup directories next to the attachments directory. The pattern also
    // fits "attachments.hash_cache.json", which the Dirs filter keeps out because it is a file.
    QStringList siblings() const
    {
        return QDir(QFileInfo(attachments).absolutePath())
            .entryList(QStringList{QStringLiteral("attachments.*_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

TEST(IncrementalApplyTest, OnlyWhatDiffersIsStagedAndSwapped)
{
    ApplyFixture f;
    putFile(f.file(QStringLiteral("keep.jpg")), "K");
    putFile(f.file(QStringLiteral("change.jpg")), "old");
    putFile(f.file(QStringLiteral("gone.jpg")), "G");
    putFile(f.file(QStringLiteral("pinned.jpg")), "P");
    putFile(f.file(QStringLiteral("stray.tmp")), "S");
    // Taken before stray.jpg is written, so this map does not know that file. stray.tmp is absent
    // from it as well, being a temporary file.
    const archive::AttachmentDigests local = test::await(f.service->syncEngine().collectLocalAttachmentChecksums());
    putFile(f.file(QStringLiteral("stray.jpg")), "S");

    // Equal maps but for the digests' letter case: nothing at all.
    archive::AttachmentDigests upper;
    for (auto it = local.cbegin(); it != local.cend(); ++it)
        upper.insert(it.key(), it.value().toUpper());
    EXPECT_TRUE(sync::SyncEngine::sameChecksumsMap(local, upper));
    EXPECT_TRUE(f.siblings().isEmpty());

    // Pinning is a static call and not tied to this fixture, so it is undone after the apply to
    // keep later tests in the same process unaffected.
    attachment::BillAttachmentService::pinDraftAttachment(QStringLiteral("pinned.jpg"));
    // Each entry takes a different route: keep.jpg is unchanged, change.jpg gets new bytes from
    // contents, and copy/keep2.jpg has no bytes there and must be found through the digest of
    // keep.jpg, even though it is written in upper case. gone.jpg, stray.jpg and pinned.jpg are
    // not in the target; only the pin saves the last of them.
    const archive::AttachmentDigests target{{QStringLiteral("attachments/keep.jpg"), digestOf("K")},
                                            {QStringLiteral("attachments/change.jpg"), digestOf("new")},
                                            {QStringLiteral("attachments/copy/keep2.jpg"), digestOf("K").toUpper()}};
    // stray.jpg is not in the local map: the listing finds it.
    f.apply(archive::AttachmentBytes{{QStringLiteral("attachments/change.jpg"), "new"}}, target, local);
    attachment::BillAttachmentService::unpinDraftAttachment(QStringLiteral("pinned.jpg"));

    EXPECT_EQ(test::readFile(f.file(QStringLiteral("keep.jpg"))), "K");
    EXPECT_EQ(test::readFile(f.file(QStringLiteral("change.jpg"))), "new");
    EXPECT_EQ(test::readFile(f.file(QStringLiteral("copy/keep2.jpg"))), "K");
    EXPECT_FALSE(QFileInfo::exists(f.file(QStringLiteral("gone.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(f.file(QStringLiteral("stray.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(f.file(QStringLiteral("pinned.jpg"))));
    // A temporary file is in neither map and is not removed by the swap, unlike stray.jpg.
    EXPECT_TRUE(QFileInfo::exists(f.file(QStringLiteral("stray.tmp"))));
    EXPECT_TRUE(f.siblings().isEmpty()) << f.siblings().join(QLatin1Char(' ')).toStdString();
    // The checksums see the new files, not cached old ones.
    EXPECT_EQ(test::await(f.service->syncEngine().collectLocalAttachmentChecksums())
                  .value(QStringLiteral("attachments/change.jpg")),
              digestOf("new"));
}

TEST(IncrementalApplyTest, AWrongStagedHashFailsBeforeTheDirectoryIsTouched)
{
    ApplyFixture f;
    putFile(f.file(QStringLiteral("a.jpg")), "A");
    // The target asks for the digest of "expected" while contents delivers "other", so the hash of
    // the staged file cannot match.
    const archive::AttachmentDigests target{{QStringLiteral("attachments/a.jpg"), digestOf("expected")}};
    EXPECT_FAILURE(f.apply(archive::AttachmentBytes{{QStringLiteral("attachments/a.jpg"), "other"}}, target),
                   corruptData, "暂存附件哈希校验失败：attachments/a.jpg");
    EXPECT_EQ(test::readFile(f.file(QStringLiteral("a.jpg"))), "A");
    // n.jpg has no bytes in contents and no local file shares its digest, so there is nothing to
    // stage it from.
    EXPECT_FAILURE(f.apply({}, archive::AttachmentDigests{{QStringLiteral("attachments/n.jpg"), digestOf("N")}}),
                   corruptData, "暂存附件文件缺失：attachments/n.jpg");
}

TEST(IncrementalApplyTest, AFailedThirdRenamePutsEverythingBack)
{
    ApplyFixture f;
    putFile(f.file(QStringLiteral("a.jpg")), "a0");
    putFile(f.file(QStringLiteral("b.jpg")), "b0");
    putFile(f.file(QStringLiteral("old.jpg")), "o");
    int renames = 0;
    // Earlier renames have gone through when the third call throws, so the rollback has to undo a
    // half finished swap. The plain runtime_error reaches the caller as a storageUnavailable
    // failure.
    f.faults->beforeStagedRename = [&](const QString&) {
        if (++renames == 3)
            throw std::runtime_error("rename refused");
    };
    const archive::AttachmentDigests target{{QStringLiteral("attachments/a.jpg"), digestOf("a1")},
                                            {QStringLiteral("attachments/b.jpg"), digestOf("b1")},
                                            {QStringLiteral("attachments/c.jpg"), digestOf("c1")}};
    const archive::AttachmentBytes contents{{QStringLiteral("attachments/a.jpg"), "a1"},
                                            {QStringLiteral("attachments/b.jpg"), "b1"},
                                            {QStringLiteral("attachments/c.jpg"), "c1"}};
    EXPECT_FAILURE(f.apply(contents, target), storageUnavailable, "切换本地附件目录失败，已自动回滚原附件数据");
    EXPECT_EQ(test::readFile(f.file(QStringLiteral("a.jpg"))), "a0");
    EXPECT_EQ(test::readFile(f.file(QStringLiteral("b.jpg"))), "b0");
    // old.jpg is not part of the target and would have been moved out by the swap; the rollback
    // has to keep it as well as the replaced files.
    EXPECT_EQ(test::readFile(f.file(QStringLiteral("old.jpg"))), "o");
    EXPECT_FALSE(QFileInfo::exists(f.file(QStringLiteral("c.jpg"))));
    for (const QString& sibling : f.siblings())
        EXPECT_FALSE(sibling.contains(QStringLiteral(".bak_"))) << sibling.toStdString();
    // The depth counter must return to zero on the failing path too, otherwise the service would
    // go on reporting a critical local write in progress.
    EXPECT_EQ(f.service->criticalLocalWriteDepth(), 0);
}

TEST(IncrementalApplyDeathTest, AKilledSwapIsRestoredByTheNextSelfHeal)
{
    // The fast style forks and runs the statement in the child at once. The child therefore works
    // on the directories prepared here, and the parent can inspect what it left on disk.
    GTEST_FLAG_SET(death_test_style, "fast");
    ApplyFixture f;
    putFile(f.file(QStringLiteral("a.jpg")), "a0");
    putFile(f.file(QStringLiteral("b.jpg")), "b0");
    const archive::AttachmentDigests local = test::await(f.service->syncEngine().collectLocalAttachmentChecksums());
    const archive::AttachmentDigests target{{QStringLiteral("attachments/a.jpg"), digestOf("a1")}};
    const sync::AttachmentStagingDirs dirs = test::await(f.service->syncEngine().prepareSiblingAttachmentStagingDir());
    const sync::IncrementalAttachmentStaging staging =
        test::await(f.service->syncEngine().stageIncrementalAttachmentsOnSameFs(
            archive::AttachmentBytes{{QStringLiteral("attachments/a.jpg"), "a1"}}, target, local, {}, dirs.stagingDir,
            dirs.targetDir));
    // Both files are due to be moved out, a.jpg because it is replaced and b.jpg because the
    // target lacks it. These paths are relative to the attachments directory and carry no
    // "attachments/" prefix.
    ASSERT_EQ(staging.movedOutRelPaths, (std::set<QString>{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    // SIGKILL cannot be caught, so no destructor and no rollback runs in the child. The hook stays
    // set in the parent, and the service made below shares the same fault points, so self healing
    // must not pass through this point or the test process would be killed.
    f.faults->afterMovedOut = [] { std::raise(SIGKILL); };
    EXPECT_EXIT(test::await(f.service->syncEngine().applyIncrementalAttachmentsAtomically(
                    dirs.backupDir, staging, dirs.stagingDir, dirs.targetDir)),
                ::testing::KilledBySignal(SIGKILL), "");
    // The child left the files moved out, under the marker.
    EXPECT_FALSE(QFileInfo::exists(f.file(QStringLiteral("a.jpg"))));
    // The marker inside the backup directory is what remains to show that a swap was cut off.
    EXPECT_TRUE(QFileInfo::exists(dirs.backupDir + QStringLiteral("/.in_progress")));

    auto next = f.makeService();
    // Healing goes back, not forward: a.jpg returns as "a0" and the staged "a1" is not used. The
    // backup directory is gone once its files are back in place.
    test::await(next->ensureSandboxSelfHealedOnce());
    EXPECT_EQ(test::readFile(f.file(QStringLiteral("a.jpg"))), "a0");
    EXPECT_EQ(test::readFile(f.file(QStringLiteral("b.jpg"))), "b0");
    EXPECT_FALSE(QFileInfo::exists(dirs.backupDir));
}

// ---- head, locks and hydration against the in-memory store ---------------------------

TEST(SyncStateLockTest, TheStrictReaderSplitsLiveAndExpiredLocks)
{
    SyncFixture f;
    sync::InMemoryCloudStore store;
    // The reader takes the time as an argument, so lock ages are measured against this value and
    // not against the fixture clock.
    const qint64 now = 10'000'000'000'000LL;
    const QString a = QString(64, QLatin1Char('a')) + QStringLiteral("__a.jpg");
    const QString b = QString(64, QLatin1Char('b')) + QStringLiteral("__b.jpg");
    // Builds the lock through its own class and JSON form, so the stored bytes have the layout the
    // reader expects. mark is the time from which the age is counted.
    const auto lockBytes = [](const QString& name, const QString& object, std::optional<qint64> mark) {
        const sync::ConflictAttachmentRefLock lock(name, 1, QStringList{object}, {}, mark);
        return QByteArray::fromStdString(lock.toJson().dump());
    };
    // This lock is 29 days old, 2505600000 ms, and still protects its object.
    test::await(store.putObject(QStringLiteral("sync/conflict_refs/conflict_a.zorvel.json"),
                                lockBytes(QStringLiteral("conflict_a.zorvel"), a, now - 29 * 86'400'000LL)));
    // This one is exactly 2592000000 ms old, which is 30 days, and already counts as expired, so
    // the limit is inclusive. The upper case suffix is accepted, and the name is reported below
    // just as it is stored.
    test::await(store.putObject(QStringLiteral("sync/conflict_refs/conflict_b.zorvel.JSON"),
                                lockBytes(QStringLiteral("conflict_b.zorvel"), b, now - 2'592'000'000LL)));
    // An object without the JSON suffix is passed over, so its unreadable content does not make
    // the read fail.
    test::await(store.putObject(QStringLiteral("sync/conflict_refs/notes.txt"), "garbage"));
    const sync::ProtectedConflictAttachments protectedSet =
        test::await(f.service->syncEngine().readProtectedConflictAttachmentsStrict(&store, now));
    EXPECT_EQ(protectedSet.referenced, QSet<QString>{a});
    EXPECT_EQ(protectedSet.expiredLockNames, QStringList{QStringLiteral("conflict_b.zorvel.JSON")});

    // One malformed lock fails the whole read, although conflict_a is still readable. A partial
    // set would leave objects that the broken lock refers to out of the protected ones.
    test::await(store.putObject(QStringLiteral("sync/conflict_refs/conflict_c.zorvel.json"), "[1]"));
    EXPECT_FAILURE(test::await(f.service->syncEngine().readProtectedConflictAttachmentsStrict(&store, now)),
                   corruptData, "冲突附件引用锁格式损坏：conflict_c.zorvel.json");
    // For this store the given local time comes back unchanged.
    EXPECT_EQ(sync::SyncEngine::resolveCalibratedGcNowMs(store, 42), 42);
}

} // namespace
} // namespace zm::backup
