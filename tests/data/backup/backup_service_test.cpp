/*
 * Exercises the backup service piece by piece against a real database file and a temporary support
 * directory, with a fixed clock. The fixture builds the service with or without directory
 * overrides and takes it down before the database. The tests cover the waiting and queueing of
 * local writes, the choice of thread for archive work, attachment collection and file naming. The
 * later ones age files and journal rows relative to the fixed start time, run the self-heal and
 * look at what is left. Since the self-heal runs once per service object, a test that needs
 * another run has to make a new service.
 */
#include "data/backup/backup_service.h"

#include "core/dropped.h"
#include "data/attachment/bill_attachment_service.h"
#include "data/backup/backup_test_tools.h"
#include "data/backup/scripted_fault_points.h"
#include "data/command/command_journal.h"
#include "data/db/connection.h"
#include "data/reminder/reminder_scheduler.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace zm::backup {
namespace {

constexpr qint64 kT = 1800000000000LL; // the self-heal's start time in these tests
// Milliseconds, like the clock. The self-heal tests age files in these units, and 60 of them is
// the age at which leftovers count as stale.
constexpr qint64 kMinute = 60000;

// A service over its own database file and support directory.
struct ServiceFixture {
    explicit ServiceFixture(bool overrides = true)
    {
        db::DatabaseOptions options;
        // The clock reads the fixture's field on each call through the captured pointer, so the
        // fixture must stay where it was built for as long as the database lives.
        options.clock = [this] { return clockMs; };
        database = db::openDatabaseFile(dir.file(QStringLiteral("service.sqlite")), options);
        reminders = std::make_shared<reminder::ReminderService>(
            database, std::make_shared<reminder::InMemoryReminderScheduler>());
        service = makeService(overrides);
    }
    ~ServiceFixture()
    {
        // The service uses the database and goes first. A test may already have closed the
        // database itself, as the last one does, so this second close has to be harmless.
        service.reset();
        test::await(database->close());
    }
    std::unique_ptr<ZorvelBackupService> makeService(bool overrides)
    {
        if (!overrides)
            return std::make_unique<ZorvelBackupService>(database, reminders, nullptr);
        // The directory callbacks capture copies of the paths, not the fixture's members. The
        // fault points go in as the last argument and let a test see which thread does archive
        // work.
        const QString b = backups, a = attachments;
        return std::make_unique<ZorvelBackupService>(
            database, reminders, nullptr, ZorvelBackupService::HttpClientFactory(),
            [b]() -> QCoro::Task<QString> { co_return b; }, [a]() -> QCoro::Task<QString> { co_return a; }, nullptr,
            faults);
    }

    // Must stay the first member: the paths below are initialised from it, and being destroyed
    // last it outlives the database file that lies in it.
    test::TempDir dir;
    std::shared_ptr<test::ScriptedFaultPoints> faults = std::make_shared<test::ScriptedFaultPoints>();
    qint64 clockMs = kT;
    // The self-heal's leftovers are named by adding ".bak_" or ".staging_" to this path, so they
    // lie beside the attachments directory and not inside it.
    QString attachments = dir.file(QStringLiteral("support/attachments"));
    QString backups = dir.file(QStringLiteral("support/backups"));
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<reminder::ReminderService> reminders;
    std::unique_ptr<ZorvelBackupService> service;
};

// A failed assertion here leaves only this helper, and the test goes on after it. The default
// content is a single byte, for tests that look only at whether the file exists.
void writeTestFile(const QString& path, const QByteArray& bytes = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(test::writeFile(path, bytes)) << path.toStdString();
}

// For a directory, call this after its files have been written, because creating an entry updates
// the directory's own modification time. The value is split into seconds and nanoseconds: 1500 ms
// becomes 1 s and 500000000 ns.
void setModifiedMs(const QString& path, qint64 ms)
{
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ms / 1000;
    times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

// Fills a single table with ids 1 to n, so the total row count is exactly n. The thread tests use
// this to stand just below and just on the limit.
archive::SnapshotRows rowsOf(int n)
{
    archive::SnapshotRows rows;
    for (int i = 0; i < n; ++i)
        rows.reminderEvents.push_back(db::ReminderEvent{i + 1, 1000 + i, std::nullopt});
    return rows;
}

TEST(BackupServiceFrameTest, CriticalWritesAreWaitedFor)
{
    ServiceFixture f;
    ZorvelBackupService& s = *f.service;
    bool firstDone = false, secondDone = false;
    auto first = s.runCriticalLocalDiskWrite<void>([&]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(40));
        firstDone = true;
    });
    auto second = s.runCriticalLocalDiskWrite<int>([&]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(120));
        secondDone = true;
        co_return 7;
    });
    // Neither task has been awaited yet. Both already count because a QCoro task starts running at
    // the call, and the depth is raised before the first suspension.
    EXPECT_EQ(s.criticalLocalWriteDepth(), 2);
    QElapsedTimer waited;
    waited.start();
    // The wait has to last until the 120 ms write is over, not just the 40 ms one, so both flags
    // are checked afterwards.
    test::await(s.waitForCriticalLocalWriteToFinish());
    EXPECT_TRUE(firstDone);
    EXPECT_TRUE(secondDone);
    // A loose upper bound: the wait must end with the writes and not run on for seconds.
    EXPECT_LT(waited.elapsed(), 4000);
    EXPECT_EQ(test::await(std::move(second)), 7);
    test::await(std::move(first));

    // The action's failure reaches the caller unchanged, and the depth must still drop back to 0.
    // If it did not, the wait below would have a write to wait for that never ends.
    EXPECT_FAILURE(test::await(s.runCriticalLocalDiskWrite<void>([]() -> QCoro::Task<> {
                       co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                       throw Failure(FailureCode::storageFull, QStringLiteral("满了"));
                   })),
                   storageFull, "满了");
    EXPECT_EQ(s.criticalLocalWriteDepth(), 0);
    waited.restart();
    test::await(s.waitForCriticalLocalWriteToFinish());
    EXPECT_LT(waited.elapsed(), 100);
}

TEST(BackupServiceFrameTest, LocalDirectoryQueueRunsInCallOrder)
{
    ServiceFixture f;
    QStringList log;
    // The first action sleeps before it logs, while the second logs at once. Without the queue
    // "second" would come first in the log.
    auto first = f.service->runLocalBackupDirExclusive<void>([&]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        log << QStringLiteral("first");
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("坏了"));
    });
    auto second = f.service->runLocalBackupDirExclusive<int>([&]() -> QCoro::Task<int> {
        log << QStringLiteral("second");
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return 2;
    });
    auto third = f.service->runLocalBackupDirExclusive<void>([&]() -> QCoro::Task<> {
        log << QStringLiteral("third");
        co_return;
    });
    // The failure goes only to the caller of the first action. The two queued behind it still run
    // and return their own results.
    EXPECT_FAILURE(test::await(std::move(first)), storageUnavailable, "坏了");
    EXPECT_EQ(test::await(std::move(second)), 2);
    test::await(std::move(third));
    EXPECT_EQ(log, (QStringList{"first", "second", "third"}));
}

TEST(BackupServiceFrameTest, DirectoriesDepthsAndEtags)
{
    ServiceFixture plain(false);
    const ZorvelBackupService& s = *plain.service;
    EXPECT_FALSE(s.hasBackupsDirectoryOverride());
    const QString root = ZorvelBackupService::resolveSupportRoot();
    EXPECT_FALSE(root.isEmpty());
    EXPECT_EQ(test::await(s.backupsDirectory()), QDir(root).filePath(QStringLiteral("backups")));
    EXPECT_EQ(test::await(s.attachmentsDirectory()), QDir(root).filePath(QStringLiteral("attachments")));
    // The backup service and the attachment service each work out this directory. If they
    // disagreed, backups would look for images where none are saved.
    EXPECT_EQ(test::await(s.attachmentsDirectory()), attachment::BillAttachmentService::defaultAttachmentsDirectory());
    // The service takes its time from the clock given in the database options, which is what lets
    // the self-heal tests fix the age of a file.
    EXPECT_EQ(s.nowMs(), kT);
    EXPECT_EQ(s.replaceInProgressDepth(), 0);
    EXPECT_EQ(s.attachmentStagingSequence(), 0);

    ServiceFixture overridden;
    EXPECT_TRUE(overridden.service->hasBackupsDirectoryOverride());
    EXPECT_EQ(test::await(overridden.service->backupsDirectory()), overridden.backups);
    // The counter is raised before it is returned, so the first number handed out is 1.
    EXPECT_EQ(overridden.service->nextAttachmentStagingSequence(), 1);
    // Raised once and lowered twice, the depth ends at 0 and not at -1, so an extra lowering
    // cannot cancel a later raise.
    overridden.service->raiseReplaceInProgressDepth();
    EXPECT_EQ(overridden.service->replaceInProgressDepth(), 1);
    overridden.service->lowerReplaceInProgressDepth();
    overridden.service->lowerReplaceInProgressDepth();
    EXPECT_EQ(overridden.service->replaceInProgressDepth(), 0);

    // The silent-maintenance scope runs the action with its depth raised.
    int seen = -1;
    test::await(overridden.service->runInSilentMaintenanceScope([&]() -> QCoro::Task<> {
        seen = overridden.service->silentMaintenanceDepth();
        co_return;
    }));
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(overridden.service->silentMaintenanceDepth(), 0);

    // The cloud half's broadcasts reach the listeners present.
    QList<bool> events;
    {
        // The subscription lives as long as this handle. It ends with the block, so the second
        // broadcast finds no listener and only the first is recorded.
        auto handle = overridden.service->syncEngine().syncInProgressEvents().listen([&](bool on) { events << on; });
        overridden.service->syncEngine().syncInProgressEvents().publish(true);
    }
    overridden.service->syncEngine().syncInProgressEvents().publish(false);
    EXPECT_EQ(events, QList<bool>{true});

    struct Case {
        std::optional<QString> etag;
        std::optional<QString> want;
    };
    // Weak, blank, absent and unquoted tags give nothing, and so does a quoted one of the short
    // form with a dash. The two accepted ones lose their outer spaces but keep their quotes.
    const std::vector<Case> cases{
        {QStringLiteral("W/\"x\""), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("5f1a-12c"), std::nullopt},
        {QStringLiteral("\"5f1a-12c\""), std::nullopt},
        {QStringLiteral(" \"0123456789abcdef0123456789abcdef\" "),
         QStringLiteral("\"0123456789abcdef0123456789abcdef\"")},
        {QStringLiteral(" \"UjkJRsWQ6XSjWMJdQPCbVmzzFL4=\""), QStringLiteral("\"UjkJRsWQ6XSjWMJdQPCbVmzzFL4=\"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sync::SyncEngine::sanitizeHeadEtag(c.etag), c.want);
}

TEST(BackupServiceFrameTest, MissingSupportLocationFailsInsteadOfFallingBack)
{
    using attachment::BillAttachmentService;
    // Replaces the location query when constructed and puts the previous one back when destroyed,
    // also when the test ends early. Without that, later tests in the same process would have no
    // support location.
    struct Restore {
        BillAttachmentService::SupportLocationQuery previous =
            BillAttachmentService::replaceSupportLocationQuery([] { return QString(); });
        ~Restore() { BillAttachmentService::replaceSupportLocationQuery(previous); }
    } noLocation;
    // Building the service without a location succeeds; the failure comes only when a directory is
    // asked for.
    ServiceFixture plain(false);
    EXPECT_FAILURE(ZorvelBackupService::resolveSupportRoot(), storageUnavailable, "无法访问应用数据目录");
    EXPECT_FAILURE(BillAttachmentService::defaultAttachmentsDirectory(), storageUnavailable, "无法访问应用数据目录");
    EXPECT_FAILURE(test::await(plain.service->backupsDirectory()), storageUnavailable, "无法访问应用数据目录");
    EXPECT_FAILURE(test::await(plain.service->attachmentsDirectory()), storageUnavailable, "无法访问应用数据目录");
    // The self-heal never fails, even without its directories.
    test::await(plain.service->ensureSandboxSelfHealedOnce());
}

TEST(BackupServiceArchiveTest, LargeJobsRunOnAPoolThread)
{
    ServiceFixture f;
    QThread* ranOn = nullptr;
    // The hook is called with the thread that does the archive work. Comparing it with the test's
    // own thread tells whether the job was moved.
    f.faults->archiveWork = [&ranOn](QThread* t) { ranOn = t; };
    QThread* const loop = QThread::currentThread();

    // The limit includes 1000 rows: 999 are packed on the calling thread, 1000 on another one.
    const archive::PackedZorvelBackup small =
        test::await(f.service->archives().packArchiveOffloaded({}, 1, true, rowsOf(999)));
    EXPECT_EQ(ranOn, loop);
    const archive::PackedZorvelBackup large =
        test::await(f.service->archives().packArchiveOffloaded({}, 1, true, rowsOf(1000)));
    EXPECT_NE(ranOn, loop);
    EXPECT_EQ(large.manifest.totalRows(), 1000);
    EXPECT_EQ(ZorvelBackupService::countTotalTableRows(rowsOf(1000)), 1000);

    ranOn = nullptr;
    // The same bytes are unpacked twice and only the row count passed along differs, so that
    // number alone decides the thread: 999 stays, 1000 moves.
    EXPECT_EQ(test::await(f.service->unpackAndVerifyArchiveOffloaded(small.bytes, 999)).manifest, small.manifest);
    EXPECT_EQ(ranOn, loop);
    EXPECT_EQ(test::await(f.service->unpackAndVerifyArchiveOffloaded(small.bytes, 1000)).manifest, small.manifest);
    EXPECT_NE(ranOn, loop);
    ranOn = nullptr;
    // No row count is passed here. At 256 * 1024 = 262144 bytes the job leaves the calling thread
    // all the same, and it does so before the content turns out not to be an archive.
    QByteArray noise(256 * 1024, 'n');
    EXPECT_FAILURE(test::await(f.service->unpackAndVerifyArchiveOffloaded(noise)), corruptData,
                   "未找到有效的 ZIP 结尾目录记录（EOCD）");
    EXPECT_NE(ranOn, loop);
    // Needed beside the check above, which a null pointer would also pass: the hook must really
    // have been called.
    ASSERT_NE(ranOn, nullptr);

    // A failure raised in the worker arrives as it was raised.
    const archive::AttachmentBytes twice{{QStringLiteral("a.jpg"), QByteArray("1")},
                                         {QStringLiteral("attachments/a.jpg"), QByteArray("2")}};
    // The bare name is normalised to "attachments/a.jpg" and so collides with the second entry.
    // The 1000 rows are there to send the job to the other thread.
    EXPECT_FAILURE(test::await(f.service->archives().packArchiveOffloaded(twice, 1, true, rowsOf(1000))), validation,
                   "重复的附件路径：attachments/a.jpg");
}

TEST(BackupServiceArchiveTest, CollectsReferencedAttachmentFiles)
{
    ServiceFixture f;
    // Nothing has been written yet, and a referenced image that is not there gives an empty result
    // instead of a failure.
    EXPECT_TRUE(
        test::await(f.service->archives().collectLocalAttachments({QStringLiteral("attachments/a.jpg")})).isEmpty());
    writeTestFile(f.attachments + QStringLiteral("/a.jpg"), "A");
    writeTestFile(f.attachments + QStringLiteral("/sub/b.jpg"), "B");
    // This file is in the wanted set below and is still left out: the temporary extension is
    // recognised in upper case as well.
    writeTestFile(f.attachments + QStringLiteral("/x.TMP"), "T");
    // The backslash is part of the file name here. Such a file must be passed over without making
    // the collection fail.
    writeTestFile(f.attachments + QStringLiteral("/y\\z.jpg"), "Y");
    writeTestFile(f.attachments + QStringLiteral("/unwanted.jpg"), "U");
    const QSet<QString> wanted{QStringLiteral("attachments/a.jpg"), QStringLiteral("attachments/sub/b.jpg"),
                               QStringLiteral("attachments/x.TMP"), QStringLiteral("attachments/missing.jpg")};
    const archive::AttachmentBytes found = test::await(f.service->archives().collectLocalAttachments(wanted));
    EXPECT_EQ(found,
              (archive::AttachmentBytes{{QStringLiteral("attachments/a.jpg"), "A"},
                                        {QStringLiteral("attachments/sub/b.jpg"), "B"}}));
    // A path is accepted with or without the "attachments/" prefix, and both forms lead into the
    // same directory.
    EXPECT_EQ(test::await(f.service->archives().readSingleLocalAttachmentBytes(QStringLiteral("sub/b.jpg"))),
              QByteArray("B"));
    EXPECT_EQ(test::await(f.service->archives().readSingleLocalAttachmentBytes(QStringLiteral("attachments/a.jpg"))),
              QByteArray("A"));
    // Reading one image fails when the file is missing, unlike the collection above, which skips
    // missing files.
    EXPECT_FAILURE(test::await(f.service->archives().readSingleLocalAttachmentBytes(QStringLiteral("none.jpg"))),
                   storageUnavailable, "无法读取本地图片附件");
}

TEST(BackupServiceArchiveTest, UniqueLocalBackupNames)
{
    ServiceFixture f;
    const QString name = QStringLiteral("backup_20240305_070809.zorvel");
    // A free name comes back unchanged. The test itself creates the file on the next line to make
    // the name taken.
    EXPECT_EQ(test::await(f.service->targets().resolveUniqueLocalBackupFileName(name)), name);
    writeTestFile(f.backups + QLatin1Char('/') + name);
    EXPECT_EQ(test::await(f.service->targets().resolveUniqueLocalBackupFileName(name)),
              QStringLiteral("backup_20240305_070809_2.zorvel"));
    writeTestFile(f.backups + QStringLiteral("/backup_20240305_070809_2.zorvel"));
    // A "_2" already in the name is not read as a counter: the suffix is added again, giving
    // "_2_2".
    EXPECT_EQ(test::await(f.service->targets().resolveUniqueLocalBackupFileName(
                  QStringLiteral("backup_20240305_070809_2.zorvel"))),
              QStringLiteral("backup_20240305_070809_2_2.zorvel"));
    writeTestFile(f.backups + QStringLiteral("/plain"));
    // Without an extension the suffix simply goes at the end.
    EXPECT_EQ(test::await(f.service->targets().resolveUniqueLocalBackupFileName(QStringLiteral("plain"))),
              QStringLiteral("plain_2"));
}

TEST(BackupSelfHealTest, RollbackDirectoryReturnsWhenTheAttachmentsDirectoryIsGone)
{
    ServiceFixture f;
    const QString older = f.attachments + QStringLiteral(".bak_1_1");
    const QString newer = f.attachments + QStringLiteral(".bak_2_2");
    writeTestFile(older + QStringLiteral("/old.jpg"));
    writeTestFile(newer + QStringLiteral("/new.jpg"));
    // At 30 and 10 minutes both directories are below the 60 minute limit. Only the newest takes
    // the place of the missing attachments directory, and the other is left for the moment.
    setModifiedMs(older, kT - 30 * kMinute);
    setModifiedMs(newer, kT - 10 * kMinute);
    test::await(f.service->ensureSandboxSelfHealedOnce());
    EXPECT_TRUE(QFileInfo::exists(f.attachments + QStringLiteral("/new.jpg")));
    EXPECT_TRUE(QFileInfo::exists(older)) << "not stale: kept";

    // The next service object heals again: now the older one is stale.
    QDir(f.attachments).removeRecursively();
    const QString newest = f.attachments + QStringLiteral(".bak_3_3");
    writeTestFile(newest + QStringLiteral("/newest.jpg"));
    setModifiedMs(newest, kT - 5 * kMinute);
    setModifiedMs(older, kT - 60 * kMinute);
    // A second call on the old object would only share its finished run, so a new service is
    // needed for the self-heal to work again.
    f.service = f.makeService(true);
    test::await(f.service->ensureSandboxSelfHealedOnce());
    EXPECT_TRUE(QFileInfo::exists(f.attachments + QStringLiteral("/newest.jpg")));
    // At exactly 60 minutes it now counts as stale and is deleted, and its content does not
    // replace the newer one.
    EXPECT_FALSE(QFileInfo::exists(older));
}

TEST(BackupSelfHealTest, InterruptedUpdateMovesBackOnlyMissingFiles)
{
    ServiceFixture f;
    writeTestFile(f.attachments + QStringLiteral("/kept.jpg"), "live");
    const QString rollback = f.attachments + QStringLiteral(".bak_9_1");
    // This marker is what tells an interrupted update from a finished one. Only a directory that
    // holds it has its files moved back while the attachments directory exists.
    writeTestFile(rollback + QStringLiteral("/.in_progress"), "1");
    writeTestFile(rollback + QStringLiteral("/kept.jpg"), "previous");
    writeTestFile(rollback + QStringLiteral("/sub/missing.jpg"), "moved away");
    // One minute old, the same as the unmarked directory below. Age is therefore ruled out as the
    // reason why one is handled and the other left alone.
    setModifiedMs(rollback, kT - kMinute);
    const QString idle = f.attachments + QStringLiteral(".bak_9_2");
    writeTestFile(idle + QStringLiteral("/other.jpg"));
    setModifiedMs(idle, kT - kMinute);
    const QString staleIdle = f.attachments + QStringLiteral(".bak_9_5");
    writeTestFile(staleIdle + QStringLiteral("/older.jpg"));
    setModifiedMs(staleIdle, kT - 60 * kMinute);
    const QString youngStaging = f.attachments + QStringLiteral(".staging_9_3");
    const QString oldStaging = f.attachments + QStringLiteral(".staging_9_4");
    QDir().mkpath(youngStaging);
    QDir().mkpath(oldStaging);
    // These two stand on either side of the limit: 59 minutes is kept, 60 is already stale.
    setModifiedMs(youngStaging, kT - 59 * kMinute);
    setModifiedMs(oldStaging, kT - 60 * kMinute);

    test::await(f.service->ensureSandboxSelfHealedOnce());
    // The live file wins over the one of the same name in the rollback directory, so an image
    // already in place is not overwritten.
    EXPECT_EQ(test::readFile(f.attachments + QStringLiteral("/kept.jpg")), QByteArray("live"));
    // The missing file returns to its subdirectory, which did not exist in the attachments
    // directory before.
    EXPECT_EQ(test::readFile(f.attachments + QStringLiteral("/sub/missing.jpg")), QByteArray("moved away"));
    // The marker itself must not be moved back with the images, where it would lie as a stray
    // file.
    EXPECT_FALSE(QFileInfo::exists(f.attachments + QStringLiteral("/.in_progress")));
    EXPECT_FALSE(QFileInfo::exists(rollback));
    EXPECT_TRUE(QFileInfo::exists(idle)) << "without a marker and young: left alone";
    EXPECT_FALSE(QFileInfo::exists(staleIdle)) << "without a marker and stale: deleted";
    // The stale directory without a marker is deleted with its content, and nothing from it is
    // moved back first.
    EXPECT_FALSE(QFileInfo::exists(f.attachments + QStringLiteral("/older.jpg")));
    EXPECT_TRUE(QFileInfo::exists(youngStaging));
    EXPECT_FALSE(QFileInfo::exists(oldStaging));
}

TEST(BackupSelfHealTest, StaleTempFilesAndJournalRows)
{
    ServiceFixture f;
    const QString oldTmp = f.attachments + QStringLiteral("/sub/X.TMP");
    const QString youngTmp = f.attachments + QStringLiteral("/sub/y.tmp");
    // Ten hours old but in a subdirectory. Below, it survives while the one directly in the
    // backups directory goes, so that search is not recursive, unlike the one under attachments.
    const QString nestedBackupTmp = f.backups + QStringLiteral("/sub/old.tmp");
    const QString topBackupTmp = f.backups + QStringLiteral("/backup.zorvel.tmp");
    // Age alone does not matter for a finished archive: only the temporary extension makes a file
    // a candidate.
    const QString archive = f.backups + QStringLiteral("/backup.zorvel");
    for (const QString& path : {oldTmp, youngTmp, nestedBackupTmp, topBackupTmp, archive})
        writeTestFile(path);
    setModifiedMs(oldTmp, kT - 60 * kMinute);
    setModifiedMs(youngTmp, kT - 59 * kMinute);
    setModifiedMs(nestedBackupTmp, kT - 600 * kMinute);
    setModifiedMs(topBackupTmp, kT - 61 * kMinute);
    setModifiedMs(archive, kT - 600 * kMinute);
    const qint64 month = ZorvelBackupService::writeCommandRetentionMs;
    test::await(f.database->write([](db::Connection& c) {
        // A row exactly as old as the retention period stays; one millisecond more and it is
        // deleted.
        insertWriteCommand(c, QStringLiteral("exact"), QStringLiteral("h"), QStringLiteral("r"), kT - month);
        insertWriteCommand(c, QStringLiteral("older"), QStringLiteral("h"), QStringLiteral("r"), kT - month - 1);
        return 0;
    }));

    test::await(f.service->ensureSandboxSelfHealedOnce());
    EXPECT_FALSE(QFileInfo::exists(oldTmp));
    EXPECT_TRUE(QFileInfo::exists(youngTmp));
    EXPECT_TRUE(QFileInfo::exists(nestedBackupTmp));
    EXPECT_FALSE(QFileInfo::exists(topBackupTmp));
    EXPECT_TRUE(QFileInfo::exists(archive));
    const auto ids = test::await(f.database->read([](db::Connection& c) {
        QStringList out;
        for (const auto& row :
             c.selectRows(db::WriteCommandsTable(), QStringLiteral("WHERE command_id IN ('exact', 'older')")))
            out << row.commandId;
        return out;
    }));
    EXPECT_EQ(ids, QStringList{QStringLiteral("exact")});

    // The second call shares the first run and does no work of its own.
    writeTestFile(oldTmp);
    // Two hours old, the file would be deleted by any real second run. That it is still there at
    // the end shows that no such run took place.
    setModifiedMs(oldTmp, kT - 120 * kMinute);
    auto a = f.service->ensureSandboxSelfHealedOnce();
    auto b = f.service->ensureSandboxSelfHealedOnce();
    test::await(std::move(a));
    test::await(std::move(b));
    EXPECT_TRUE(QFileInfo::exists(oldTmp));
}

TEST(BackupSelfHealTest, TwoFirstCallersShareOneRun)
{
    ServiceFixture f;
    const qint64 month = ZorvelBackupService::writeCommandRetentionMs;
    test::await(f.database->write([](db::Connection& c) {
        insertWriteCommand(c, QStringLiteral("expired"), QStringLiteral("h"), QStringLiteral("r"), kT - month - 1);
        return 0;
    }));
    // Counts how often the attachments directory is asked for. One run asks once, so 2 would mean
    // that each caller had started its own. Declared before the service, whose callback refers to
    // it.
    int directoryQueries = 0;
    const QString a = f.attachments, b = f.backups;
    ZorvelBackupService service(
        f.database, f.reminders, nullptr, ZorvelBackupService::HttpClientFactory(),
        [b]() -> QCoro::Task<QString> { co_return b; },
        [a, &directoryQueries]() -> QCoro::Task<QString> {
            ++directoryQueries;
            co_return a;
        });
    // Both calls are made before either is awaited, so the second arrives while the first is still
    // the only run.
    auto first = service.ensureSandboxSelfHealedOnce();
    auto second = service.ensureSandboxSelfHealedOnce();
    // The second caller returns only once the shared run is over.
    test::await(std::move(second));
    const auto journal = test::await(f.database->read([](db::Connection& c) {
        return c.selectRows(db::WriteCommandsTable(), QStringLiteral("WHERE command_id = 'expired'")).size();
    }));
    EXPECT_EQ(journal, 0u);
    test::await(std::move(first));
    // Checked only after both tasks have finished, so a late second run would be counted as well.
    EXPECT_EQ(directoryQueries, 1);
}

// The journal prune a replacement overtakes drops the closed-database error
// and counts it; the caller never sees it.
TEST(BackupSelfHealTest, APruneOnAClosedDatabaseIsDroppedAndCounted)
{
    ServiceFixture f;
    // Closed before the prune is called, so its write meets a closed database every time and does
    // not depend on timing.
    test::await(f.database->close());
    // The count is not tied to this fixture and may already hold drops from earlier tests, so the
    // check is on the difference of 1.
    const std::uint64_t before = droppedCount(DropReason::databaseClosed);
    EXPECT_NO_THROW(test::await(f.service->pruneExpiredWriteCommandsBestEffort(kT)));
    EXPECT_EQ(droppedCount(DropReason::databaseClosed), before + 1);
}

} // namespace
} // namespace zm::backup
