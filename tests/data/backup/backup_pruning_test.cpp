// Local histories: the policy, pruning after a new archive, empty archives,
// chosen deletions with the cursor's conflict record, the size of the local
// images and the conflict lock mark on a cloud deletion.
#include "data/backup/local_backup_fixture.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/preferences.h"
#include "support/in_memory_cloud_store.h"
#include "domain/sync/conflict_ref_lock.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

using namespace zm::backup;

// A store whose server clock the test sets.
class TimedStore final : public sync::InMemoryCloudStore {
public:
    // The override below hands this out unchanged. Left unset, it reports no server time, so a
    // test that expects a mark has to set it first.
    std::optional<qint64> serverTime;
    std::optional<qint64> lastServerTimeMs() const override { return serverTime; }
};

TEST(BackupPolicyTest, StoredPolicyReadsClampedAndSavesWithinBounds)
{
    LocalBackupFixture f;
    // With nothing stored, reading gives the same policy as a default-constructed one, which keeps
    // 10 archives.
    const sync::LocalAutoBackupPolicy defaults = test::await(f.service->cloudSettings().getLocalAutoBackupPolicy());
    EXPECT_EQ(defaults, sync::LocalAutoBackupPolicy());
    EXPECT_EQ(defaults.keepCount(), 10);

    // Declared before the watch so that it is destroyed after it; the callback holds a reference
    // to this vector.
    std::vector<sync::LocalAutoBackupPolicy> seen;
    auto watch = f.service->cloudSettings().watchLocalAutoBackupPolicy(
        [&seen](sync::LocalAutoBackupPolicy p) { seen.push_back(p); });
    // The watcher delivers the current policy without any change being made. Waiting for that
    // first entry keeps it apart from the one that the next write causes.
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 1; }));
    // Written straight into the preference, past the save method, to get an out-of-range count
    // into storage. The reader turns 500 into 200, and the watcher has to apply the same limit.
    storePreference(f, db::prefs::localAutoBackupPolicy, QStringLiteral("{\"keep_count\":500}"));
    EXPECT_EQ(test::await(f.service->cloudSettings().getLocalAutoBackupPolicy()).keepCount(), 200);
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back().keepCount(), 200);

    // A second field changes along with the count, so the comparison of the whole policy would
    // notice a field lost in saving.
    const sync::LocalAutoBackupPolicy policy = defaults.copyWith({.backupOnIdle = true, .keepCount = 3});
    test::await(f.service->cloudSettings().saveLocalAutoBackupPolicy(policy));
    EXPECT_EQ(test::await(f.service->cloudSettings().getLocalAutoBackupPolicy()), policy);
}

TEST(BackupPruningTest, KeepsTheNewestOrdinaryArchivesAndEveryConflictArchive)
{
    LocalBackupFixture f;
    test::await(
        f.service->cloudSettings().saveLocalAutoBackupPolicy(sync::LocalAutoBackupPolicy().copyWith({.keepCount = 3})));
    // The conflict archive is dated 15 minutes before t and is the oldest of all, so pruning by
    // age alone would remove it first.
    const qint64 t = 1709593689000;
    const QString b = f.backups + QLatin1Char('/');
    LocalBackupFixture::writeAt(b + QStringLiteral("conflict_3f2a8c1e_20240101_000000.zorvel"), archiveAt(t - 900000));
    // Archive i is dated 5 - i minutes before t: the first 4 minutes, the fourth 1 minute. Names
    // and dates therefore give the same order of age.
    for (int i = 1; i <= 4; ++i)
        LocalBackupFixture::writeAt(b + QStringLiteral("backup_2024030%1_000000.zorvel").arg(i),
                                    archiveAt(t - (5 - i) * 60000));
    // An empty file that matches no expected entry below: it has to go, and it must not take one
    // of the three places.
    LocalBackupFixture::writeAt(b + QStringLiteral("zero.zorvel"), QByteArray());

    // The sixth archive, just written.
    LocalBackupFixture::writeAt(b + QStringLiteral("backup_20240305_070809.zorvel"), archiveAt(t));
    // The first argument names the archive that must be kept, here the one just written.
    test::await(f.service->targets().pruneBackupsOnTargetIfNeeded(QStringLiteral("backup_20240305_070809.zorvel"),
                                                                  f.service->targets().localTarget()));
    // With a limit of 3, the archives dated t, t - 1 minute and t - 2 minutes stay, and those of
    // March 1 and 2 go. The conflict archive stays as a fourth file because it does not count
    // towards the limit.
    EXPECT_EQ(
        LocalBackupFixture::filesIn(f.backups),
        (QStringList{QStringLiteral("backup_20240303_000000.zorvel"), QStringLiteral("backup_20240304_000000.zorvel"),
                     QStringLiteral("backup_20240305_070809.zorvel"),
                     QStringLiteral("conflict_3f2a8c1e_20240101_000000.zorvel")}));

    // The archive to keep survives even when it is the oldest.
    LocalBackupFixture::writeAt(b + QStringLiteral("backup_20200101_000000.zorvel"), archiveAt(1000));
    // Four ordinary archives now compete for three places, and this one, dated 1000, would lose by
    // age. Being named as the archive to keep is what saves it.
    test::await(f.service->targets().pruneBackupsOnTargetIfNeeded(QStringLiteral("backup_20200101_000000.zorvel"),
                                                                  f.service->targets().localTarget()));
    EXPECT_TRUE(QFileInfo::exists(b + QStringLiteral("backup_20200101_000000.zorvel")));
}

TEST(BackupPruningTest, EmptyArchivesGoFromTheSandboxAndPathDirectories)
{
    LocalBackupFixture f;
    LocalBackupFixture::writeAt(f.backups + QStringLiteral("/empty.zorvel"), QByteArray());
    // Being empty is not enough for deletion: without an archive extension the file stays.
    LocalBackupFixture::writeAt(f.backups + QStringLiteral("/empty.txt"), QByteArray());
    test::await(f.service->targets().cleanupZeroByteBrokenBackupsBestEffort(f.service->targets().localTarget()));
    EXPECT_EQ(LocalBackupFixture::filesIn(f.backups), QStringList{QStringLiteral("empty.txt")});

    const QString ext = f.dir.file(QStringLiteral("ext"));
    // The longer extension counts as an archive name too, so this empty file is removed while the
    // filled archive beside it stays.
    LocalBackupFixture::writeAt(ext + QStringLiteral("/empty.zorvelzip"), QByteArray());
    LocalBackupFixture::writeAt(ext + QStringLiteral("/good.zorvel"), archiveAt(1));
    // The target is built by hand and no directory is bound in the fixture, so the cleanup has to
    // work on the target it is given, not on the active one.
    auto target = std::make_shared<ExternalDirectoryBackupTarget>(
        files::ExternalBackupDirBinding{files::ExternalBackupDirMode::path, ext, ext, 0}, f.fileAccess,
        [] { return qint64(0); });
    test::await(f.service->targets().cleanupZeroByteBrokenBackupsBestEffort(target));
    EXPECT_EQ(LocalBackupFixture::filesIn(ext), QStringList{QStringLiteral("good.zorvel")});
    // A bookmark directory cannot be listed here; the cleanup still never fails.
    test::await(
        f.service->targets().cleanupZeroByteBrokenBackupsBestEffort(std::make_shared<ExternalDirectoryBackupTarget>(
            files::ExternalBackupDirBinding{files::ExternalBackupDirMode::appleBookmark, QStringLiteral("Ym9vaw=="),
                                            ext, 0},
            f.fileAccess, [] { return qint64(0); })));
}

TEST(BackupDeletionTest, DeletesEachNameOnceAndClearsTheConflictRecordItNames)
{
    LocalBackupFixture f;
    const QString b = f.backups + QLatin1Char('/');
    for (const char* name :
         {"backup_20240301_000000.zorvel", "backup_20240302_000000.zorvel", "conflict_3f2a8c1e_20240303_000000.zorvel"})
        LocalBackupFixture::writeAt(b + QString::fromUtf8(name), archiveAt(1));
    sync::LocalSyncCursor cursor = test::await(f.service->syncEngine().getSyncCursor());
    // The copy starts from the stored cursor and changes only the conflict name, so the later
    // checks depend on that field alone.
    cursor = cursor.copyWith({.lastConflictFileName = QStringLiteral("conflict_3f2a8c1e_20240303_000000.zorvel")});
    test::await(f.service->syncEngine().saveSyncCursor(cursor));

    // Three names give a count of 1: the second equals the first once its spaces are trimmed, and
    // the third has no file, which adds nothing and is no failure.
    EXPECT_EQ(test::await(f.service->targets().deleteLocalBackups({QStringLiteral("backup_20240301_000000.zorvel"),
                                                                   QStringLiteral(" backup_20240301_000000.zorvel "),
                                                                   QStringLiteral("backup_20991231_000000.zorvel")})),
              1);
    // Deleting ordinary archives leaves the conflict record as it was; it is cleared only further
    // down, when the archive it names is deleted.
    EXPECT_EQ(test::await(f.service->syncEngine().getSyncCursor()).lastConflictFileName, cursor.lastConflictFileName);
    EXPECT_EQ(test::await(f.service->targets().deleteLocalBackups({})), 0);
    // A name with a path in it is refused as invalid input rather than skipped like a missing
    // file, so a deletion cannot reach outside the backups directory this way.
    EXPECT_FAILURE(test::await(f.service->targets().deleteLocalBackups({QStringLiteral("../x.zorvel")})), validation,
                   "非法的备份文件名：../x.zorvel");

    // This is the archive that the cursor names, so the record has to go with it; otherwise the
    // cursor would point to a file that no longer exists.
    test::await(f.service->targets().deleteLocalBackup(QStringLiteral("conflict_3f2a8c1e_20240303_000000.zorvel")));
    EXPECT_FALSE(test::await(f.service->syncEngine().getSyncCursor()).lastConflictFileName);
    EXPECT_EQ(LocalBackupFixture::filesIn(f.backups), QStringList{QStringLiteral("backup_20240302_000000.zorvel")});
    EXPECT_TRUE(
        test::await(f.service->targets().doesActiveLocalBackupExist(QStringLiteral("backup_20240302_000000.zorvel"))));
    EXPECT_FALSE(
        test::await(f.service->targets().doesActiveLocalBackupExist(QStringLiteral("backup_20240301_000000.zorvel"))));

    // In a bound directory the listing decides; sandbox copies go too.
    const QString ext = f.dir.file(QStringLiteral("ext"));
    f.bind(ext);
    // Binding has brought the one remaining archive into the new directory. The deletion below
    // needs it there, hence the fatal check.
    ASSERT_EQ(LocalBackupFixture::filesIn(ext), QStringList{QStringLiteral("backup_20240302_000000.zorvel")});
    // Puts a file of the same name into the sandbox, so that the name exists in both places.
    LocalBackupFixture::writeAt(b + QStringLiteral("backup_20240302_000000.zorvel"), QByteArray("leftover"));
    // The count is of names, not of files: two files disappear, one in each directory, and the
    // result is still 1.
    EXPECT_EQ(test::await(f.service->targets().deleteLocalBackups({QStringLiteral("backup_20240302_000000.zorvel")})),
              1);
    EXPECT_TRUE(LocalBackupFixture::filesIn(ext).isEmpty());
    EXPECT_TRUE(LocalBackupFixture::filesIn(f.backups).isEmpty());
}

TEST(BackupDeletionTest, CloudDeletionNeedsABackendAndMarksTheConflictLockOnce)
{
    LocalBackupFixture f;
    // The fixture has no cloud channel set up, so the deletion stops with a validation failure.
    // The marking step is therefore called directly below, with a store of the test's own.
    EXPECT_FAILURE(test::await(f.service->targets().deleteActiveCloudBackup(QStringLiteral("a.zorvel"))), validation,
                   "云存储通道未启用");

    TimedStore store;
    store.serverTime = 1800000000000;
    const QString name = QStringLiteral("conflict_3f2a8c1e_20240305_070809.zorvel");
    const sync::ConflictAttachmentRefLock lock(name, 1000, {}, {});
    // The key is the full archive name, extension included, followed by ".json". The marking step
    // derives the same key from the name, so a lock stored under another key would not be found.
    test::await(store.putObject(QStringLiteral("sync/conflict_refs/") + name + QStringLiteral(".json"),
                                QByteArray::fromStdString(lock.toJson().dump())));
    test::await(f.service->targets().markCloudConflictRefLockDeletedBestEffort(&store, name));
    const auto markedBytes =
        test::await(store.getObjectOrNull(QStringLiteral("sync/conflict_refs/") + name + QStringLiteral(".json")));
    ASSERT_TRUE(markedBytes);
    const auto marked = sync::ConflictAttachmentRefLock::fromJson(jsontext::Json::parse(markedBytes->toStdString()));
    // The time of the mark is the store's server time, set above to 1800000000000, not a local
    // clock reading.
    EXPECT_EQ(marked.cloudArchiveDeletedAtMs(), 1800000000000);

    // Marked once: a second deletion leaves the first time.
    store.serverTime = 1900000000000;
    test::await(f.service->targets().markCloudConflictRefLockDeletedBestEffort(&store, name));
    const auto again =
        test::await(store.getObjectOrNull(QStringLiteral("sync/conflict_refs/") + name + QStringLiteral(".json")));
    // Comparing the raw bytes covers the whole object: with the server time now at 1900000000000,
    // a second mark would have changed them.
    EXPECT_EQ(*again, *markedBytes);
    // Ordinary archives and missing locks: nothing, and no failure.
    test::await(
        f.service->targets().markCloudConflictRefLockDeletedBestEffort(&store, QStringLiteral("backup_x.zorvel")));
    test::await(
        f.service->targets().markCloudConflictRefLockDeletedBestEffort(&store, QStringLiteral("conflict_none.zorvel")));
}

TEST(BackupDeletionTest, LocalImageBytesSkipTemporaryAndUnnormalisableFiles)
{
    LocalBackupFixture f;
    // Asked before the test has written any image, the total is 0 and not a failure.
    EXPECT_EQ(
        test::await(f.service->targets().computeTotalLocalAttachmentsBytes({QStringLiteral("attachments/a.jpg")})), 0);
    const QString a = f.attachments + QLatin1Char('/');
    // The sizes 100, 20, 7, 3 and 5 differ so that a wrongly counted file shows in the sum: 127
    // would mean the temporary file, 123 the unreferenced one and 125 the one with the backslash.
    LocalBackupFixture::writeAt(a + QStringLiteral("a.jpg"), QByteArray(100, 'a'));
    LocalBackupFixture::writeAt(a + QStringLiteral("sub/b.jpg"), QByteArray(20, 'b'));
    LocalBackupFixture::writeAt(a + QStringLiteral("c.jpg.tmp"), QByteArray(7, 'c'));
    LocalBackupFixture::writeAt(a + QStringLiteral("other.jpg"), QByteArray(3, 'o'));
    // A name no row can reference (a backslash is a plain character here).
    LocalBackupFixture::writeAt(a + QStringLiteral("bad\\name.jpg"), QByteArray(5, 'x'));
    // Only two files count, 100 + 20 = 120. The temporary file is left out although it is
    // referenced, and the missing one adds nothing.
    EXPECT_EQ(test::await(f.service->targets().computeTotalLocalAttachmentsBytes(
                  {QStringLiteral("attachments/a.jpg"), QStringLiteral("attachments/sub/b.jpg"),
                   QStringLiteral("attachments/c.jpg.tmp"), QStringLiteral("attachments/missing.jpg")})),
              120);
}

} // namespace
} // namespace zm::test
