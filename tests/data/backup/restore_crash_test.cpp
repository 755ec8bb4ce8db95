// A restore killed at random points: a child process (this test binary,
// filtered to RestoreCrashChild) restores an archive into a copy of one
// device and is killed with SIGKILL after a random delay. Afterwards the
// database must open with the old or the new 22 tables whole, and after the
// next self-heal the attachments directory must hold the old or the new
// images. The rounds come from ZM_RESTORE_CRASH_ROUNDS (CTest restore_crash:
// 50; make soak: 1,000); without it the test is skipped.
#include "data/backup/backup_service.h"

#include "data/backup/backup_test_tools.h"
#include "data/ledger/ledger_service.h"
#include "data/reminder/reminder_scheduler.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

const char* const kChildRoot = "ZM_RESTORE_CHILD_ROOT";
const char* const kChildArchive = "ZM_RESTORE_CHILD_ARCHIVE";
// Set: the child kills itself once the images are staged, just before the
// replacing transaction.
const char* const kChildStopBeforeReplace = "ZM_RESTORE_CHILD_STOP_BEFORE_REPLACE";

struct KillBeforeReplace final : BackupFaultPoints {
    QCoro::Task<> beforeRestoreReplaceTransaction(int) override
    {
        std::raise(SIGKILL);
        co_return;
    }
};

// Set to a step after the commit: the child kills itself there.
const char* const kChildKillAfterCommit = "ZM_RESTORE_CHILD_KILL_AFTER_COMMIT";

// The steps after a restore's commit where the child can die: at once,
// with the old images moved aside and the staged ones not yet in place, and
// with the staged ones in place and the old ones not yet removed.
enum class AfterCommitStep { committed, movedAside, swapped };

struct KillAfterCommit final : BackupFaultPoints {
    explicit KillAfterCommit(AfterCommitStep step) : step(step) {}
    QCoro::Task<> afterRestoreReplaceCommitted() override
    {
        if (step == AfterCommitStep::committed)
            std::raise(SIGKILL);
        co_return;
    }
    bool renameStagedAttachments(const QString& from, const QString& to) override
    {
        if (step == AfterCommitStep::movedAside)
            std::raise(SIGKILL);
        const bool renamed = QDir().rename(from, to);
        if (step == AfterCommitStep::swapped)
            std::raise(SIGKILL);
        return renamed;
    }
    AfterCommitStep step;
};

struct CrashProfile {
    explicit CrashProfile(const QString& root, std::shared_ptr<BackupFaultPoints> faults = {}) : root(root)
    {
        QDir().mkpath(root);
        database = db::openDatabaseFile(root + QStringLiteral("/app.sqlite"));
        reminders = std::make_shared<reminder::ReminderService>(
            database, std::make_shared<reminder::InMemoryReminderScheduler>());
        const QString b = root + QStringLiteral("/support/backups"), a = attachments();
        service = std::make_unique<ZorvelBackupService>(
            database, reminders, nullptr, ZorvelBackupService::HttpClientFactory(),
            [b]() -> QCoro::Task<QString> { co_return b; }, [a]() -> QCoro::Task<QString> { co_return a; }, nullptr,
            std::move(faults));
    }
    ~CrashProfile()
    {
        service.reset();
        test::await(database->close());
    }
    QString attachments() const { return root + QStringLiteral("/support/attachments"); }
    void addRecords(int count, const QString& tag, const QStringList& images)
    {
        ledger::LedgerService ledger(database);
        for (int i = 0; i < count; ++i) {
            ledger::RecordDraft draft;
            draft.money = Money::minor(100 + i);
            draft.bookId = 1;
            draft.recordTime = 1709622489000 + i;
            draft.categoryId = 1;
            draft.remark = tag + QString::number(i);
            if (i < images.size())
                draft.images = QStringList{images[i]};
            test::await(ledger.createRecord(tag + QStringLiteral("-") + QString::number(i), draft));
        }
        QDir().mkpath(attachments());
        for (const QString& name : images)
            ASSERT_TRUE(test::writeFile(attachments() + QLatin1Char('/') + name, (tag + name).toUtf8().repeated(4000)));
    }
    QString tablesDigest()
    {
        return sha256Hex(archive::snapshotJsonText(test::await(service->archives().exportAll22Tables())));
    }
    // Relative path -> digest of every file of the attachments directory.
    QMap<QString, QString> imageSet() const
    {
        QMap<QString, QString> out;
        QDirIterator it(attachments(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out.insert(QDir(attachments()).relativeFilePath(path), sha256Hex(test::readFile(path)));
        }
        return out;
    }

    QString root;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<reminder::ReminderService> reminders;
    std::unique_ptr<ZorvelBackupService> service;
};

bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}

// The child's side: restores the archive into the given root and reports
// "ready" just before and "done" after.
TEST(RestoreCrashChild, RestoresTheArchive)
{
    const QString root = qEnvironmentVariable(kChildRoot);
    if (root.isEmpty())
        GTEST_SKIP() << "run by RestoreCrashTest only";
    std::shared_ptr<BackupFaultPoints> faults;
    if (qEnvironmentVariableIsSet(kChildStopBeforeReplace))
        faults = std::make_shared<KillBeforeReplace>();
    if (qEnvironmentVariableIsSet(kChildKillAfterCommit))
        faults =
            std::make_shared<KillAfterCommit>(AfterCommitStep(qEnvironmentVariableIntValue(kChildKillAfterCommit)));
    CrashProfile device(root, faults);
    const QByteArray archive = test::readFile(qEnvironmentVariable(kChildArchive));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    test::await(
        device.service->restoreJob().restoreFromBytes(archive, QStringLiteral("backup_20240305_070809.zorvel"), true),
        120000);
    std::fputs("done\n", stdout);
    std::fflush(stdout);
}

struct ChildRun {
    bool finished = false;
    qint64 restoreMs = 0;
};

// Starts the child on `root` and kills it `killAfterMs` after it reported
// ready (never when negative).
ChildRun runChild(const QString& root, const QString& archivePath, qint64 killAfterMs, bool stopBeforeReplace = false,
                  std::optional<AfterCommitStep> killAfterCommit = std::nullopt)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (stopBeforeReplace)
        env.insert(QString::fromLatin1(kChildStopBeforeReplace), QStringLiteral("1"));
    if (killAfterCommit)
        env.insert(QString::fromLatin1(kChildKillAfterCommit), QString::number(int(*killAfterCommit)));
    env.insert(QString::fromLatin1(kChildRoot), root);
    env.insert(QString::fromLatin1(kChildArchive), archivePath);
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RestoreCrashChild.RestoresTheArchive")});
    EXPECT_TRUE(child.waitForStarted(30000));
    QByteArray output;
    while (!output.contains("ready\n") && child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        output += child.readAllStandardOutput();
    }
    QElapsedTimer timer;
    timer.start();
    ChildRun run;
    if (killAfterMs >= 0) {
        while (timer.elapsed() < killAfterMs && child.state() == QProcess::Running)
            child.waitForFinished(1);
        if (child.state() == QProcess::Running)
            child.kill();
    }
    child.waitForFinished(180000);
    output += child.readAllStandardOutput();
    run.finished = output.contains("done\n");
    run.restoreMs = timer.elapsed();
    return run;
}

TEST(RestoreCrashTest, AKilledRestoreLeavesTheOldOrTheNewLedger)
{
    const int rounds = qEnvironmentVariableIntValue("ZM_RESTORE_CRASH_ROUNDS");
    if (rounds <= 0)
        GTEST_SKIP() << "ZM_RESTORE_CRASH_ROUNDS not set (CTest restore_crash, make soak)";
    test::TempDir dir;

    // The archive (new state) and the device as it was (old state).
    QString newDigest;
    QMap<QString, QString> newImages;
    const QString archivePath = dir.file(QStringLiteral("archive.zorvel"));
    {
        CrashProfile source(dir.file(QStringLiteral("source")));
        source.addRecords(400, QStringLiteral("new"), {QStringLiteral("n1.jpg"), QStringLiteral("n2.jpg")});
        const archive::SnapshotRows rows = test::await(source.service->archives().exportAll22Tables());
        const archive::AttachmentBytes files = test::await(source.service->archives().collectLocalAttachments(
            {QStringLiteral("attachments/n1.jpg"), QStringLiteral("attachments/n2.jpg")}));
        ASSERT_TRUE(test::writeFile(
            archivePath,
            test::await(source.service->archives().packArchiveOffloaded(files, 1709622489000, true, rows)).bytes));
        newDigest = source.tablesDigest();
        newImages = source.imageSet();
    }
    const QString templateRoot = dir.file(QStringLiteral("template"));
    QString oldDigest;
    QMap<QString, QString> oldImages;
    {
        CrashProfile device(templateRoot);
        device.addRecords(120, QStringLiteral("old"), {QStringLiteral("o1.jpg"), QStringLiteral("o2.jpg")});
        oldDigest = device.tablesDigest();
        oldImages = device.imageSet();
    }
    ASSERT_NE(oldDigest, newDigest);

    // One whole run gives the span the kills are drawn from.
    const QString calibration = dir.file(QStringLiteral("calibration"));
    ASSERT_TRUE(copyTree(templateRoot, calibration));
    const ChildRun whole = runChild(calibration, archivePath, -1);
    ASSERT_TRUE(whole.finished);
    {
        CrashProfile check(calibration);
        EXPECT_EQ(check.tablesDigest(), newDigest);
        EXPECT_EQ(check.imageSet(), newImages);
    }
    QDir(calibration).removeRecursively();
    const qint64 span = std::max<qint64>(whole.restoreMs, 20);

    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString root = dir.file(QStringLiteral("round"));
        ASSERT_TRUE(copyTree(templateRoot, root));
        const qint64 killAt = QRandomGenerator::global()->bounded(span + 1);
        runChild(root, archivePath, killAt);
        {
            CrashProfile after(root);
            const QString digest = after.tablesDigest();
            ASSERT_TRUE(digest == oldDigest || digest == newDigest) << "round " << round << " killed at " << killAt;
            (digest == newDigest ? sawNew : sawOld)++;
            test::await(after.service->ensureSandboxSelfHealedOnce());
            const QMap<QString, QString> images = after.imageSet();
            ASSERT_TRUE(images == oldImages || images == newImages)
                << "round " << round << " killed at " << killAt << ": "
                << QStringList(images.keys()).join(u' ').toStdString();
        }
        QDir(root).removeRecursively();
    }
    std::printf("restore crash rounds: %d (old ledger %d, new ledger %d), span %lld ms\n", rounds, sawOld, sawNew,
                static_cast<long long>(span));
}

// Killed with the images staged and the tables not yet replaced: the staging
// directories, owner-only inside the profile, outlive the process only until
// the next self-heal.
TEST(RestoreKillTest, AKillBetweenStagingAndSwapLeavesAStagingDirectoryTheSelfHealRemoves)
{
    test::TempDir dir;
    const QString archivePath = dir.file(QStringLiteral("archive.zorvel"));
    {
        CrashProfile source(dir.file(QStringLiteral("source")));
        source.addRecords(3, QStringLiteral("new"), {QStringLiteral("n1.jpg")});
        const archive::SnapshotRows rows = test::await(source.service->archives().exportAll22Tables());
        const archive::AttachmentBytes files =
            test::await(source.service->archives().collectLocalAttachments({QStringLiteral("attachments/n1.jpg")}));
        ASSERT_TRUE(test::writeFile(
            archivePath,
            test::await(source.service->archives().packArchiveOffloaded(files, 1709622489000, true, rows)).bytes));
    }
    const QString root = dir.file(QStringLiteral("device"));
    QString oldDigest;
    QMap<QString, QString> oldImages;
    {
        CrashProfile device(root);
        device.addRecords(2, QStringLiteral("old"), {QStringLiteral("o1.jpg")});
        oldDigest = device.tablesDigest();
        oldImages = device.imageSet();
    }
    const ChildRun run = runChild(root, archivePath, -1, true);
    EXPECT_FALSE(run.finished);
    // The images' staging and the archive's own (owner-only: it holds the
    // whole ledger as text), both inside the profile.
    const auto stagingDirs = [&] {
        return QDir(root + QStringLiteral("/support"))
            .entryList({QStringLiteral("attachments.staging_*"), QStringLiteral("zorvel_restore_staging_*")},
                       QDir::Dirs | QDir::NoDotAndDotDot);
    };
    EXPECT_EQ(stagingDirs().size(), 2) << stagingDirs().join(u' ').toStdString();
    for (const QString& name : stagingDirs()) {
        if (!name.startsWith(kRestoreStagingPrefix))
            continue; // the images' staging is made like the attachments directory
        const QFileInfo info(root + QStringLiteral("/support/") + name);
        EXPECT_EQ(info.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions())
            << name.toStdString();
    }

    // The next start comes more than an hour later (a younger directory may
    // belong to a run still under way).
    for (const QString& name : stagingDirs()) {
        const QString path = root + QStringLiteral("/support/") + name;
        const qint64 twoHoursAgo = QDateTime::currentSecsSinceEpoch() - 7200;
        const timespec times[2] = {{twoHoursAgo, 0}, {twoHoursAgo, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    CrashProfile after(root);
    EXPECT_EQ(after.tablesDigest(), oldDigest);
    test::await(after.service->ensureSandboxSelfHealedOnce());
    EXPECT_TRUE(stagingDirs().isEmpty()) << stagingDirs().join(u' ').toStdString();
    EXPECT_EQ(after.imageSet(), oldImages);
}

// Killed at each step after the commit: the restored tables are there, and
// the next start puts the archive's images in place beside them (not the
// old ones back).
TEST(RestoreKillTest, AKillAfterTheCommitHasTheImagesSwappedInAtTheNextStart)
{
    test::TempDir dir;
    const QString archivePath = dir.file(QStringLiteral("archive.zorvel"));
    QString newDigest;
    QMap<QString, QString> newImages;
    {
        CrashProfile source(dir.file(QStringLiteral("source")));
        source.addRecords(3, QStringLiteral("new"), {QStringLiteral("n1.jpg"), QStringLiteral("n2.jpg")});
        const archive::SnapshotRows rows = test::await(source.service->archives().exportAll22Tables());
        const archive::AttachmentBytes files = test::await(source.service->archives().collectLocalAttachments(
            {QStringLiteral("attachments/n1.jpg"), QStringLiteral("attachments/n2.jpg")}));
        ASSERT_TRUE(test::writeFile(
            archivePath,
            test::await(source.service->archives().packArchiveOffloaded(files, 1709622489000, true, rows)).bytes));
        newImages = source.imageSet();
    }
    for (const AfterCommitStep step :
         {AfterCommitStep::committed, AfterCommitStep::movedAside, AfterCommitStep::swapped}) {
        SCOPED_TRACE(int(step));
        const QString root = dir.file(QStringLiteral("device%1").arg(int(step)));
        {
            CrashProfile device(root);
            device.addRecords(2, QStringLiteral("old"), {QStringLiteral("o1.jpg")});
        }
        const ChildRun run = runChild(root, archivePath, -1, false, step);
        EXPECT_FALSE(run.finished);

        CrashProfile after(root);
        test::await(after.service->restoreJob().completeInterruptedRestoreSwap());
        EXPECT_EQ(after.imageSet(), newImages);
        // The record of the swap is gone: a second start changes nothing.
        test::await(after.service->ensureSandboxSelfHealedOnce());
        EXPECT_EQ(after.imageSet(), newImages);
        newDigest = newDigest.isEmpty() ? after.tablesDigest() : newDigest;
        EXPECT_EQ(after.tablesDigest(), newDigest);
    }
}

} // namespace
} // namespace zm::backup
