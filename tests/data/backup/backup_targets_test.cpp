// The local backup targets: what a listing shows and in which order, the
// binding of an external directory with its copy and migration, and the
// fallback to the sandbox when the bound directory is gone.
#include "data/backup/backup_targets.h"

#include "data/backup/local_backup_fixture.h"
#include "data/db/preferences.h"
#include "data/archive/zorvel_archive.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

using namespace zm::backup;

QStringList namesOf(const std::vector<BackupFileMetadata>& items)
{
    QStringList out;
    for (const BackupFileMetadata& item : items)
        out << item.fileName;
    return out;
}

TEST(LocalBackupTargetTest, ListsArchivesNewestFirstByManifestOrFileTime)
{
    LocalBackupFixture f;
    LocalDirectoryBackupTarget& local = *f.service->targets().localTarget();
    EXPECT_TRUE(test::await(local.listBackups()).empty()); // no directory yet

    const qint64 t = 1709593689000;
    const QString b = f.backups + QLatin1Char('/');
    LocalBackupFixture::writeAt(b + QStringLiteral("backup_20240305_070809.zorvel"), archiveAt(t));
    LocalBackupFixture::writeAt(b + QStringLiteral("backup_20240305_070809_2.zorvel"), archiveAt(t));
    LocalBackupFixture::writeAt(b + QStringLiteral("older.zorvelzip"), archiveAt(t - 60000));
    // No readable manifest: listed with its file time, no manifest.
    LocalBackupFixture::writeAt(b + QStringLiteral("broken.zorvel"), "not a zip", t - 120000);
    // Never listed.
    LocalBackupFixture::writeAt(b + QStringLiteral("empty.zorvel"), QByteArray());
    LocalBackupFixture::writeAt(b + QStringLiteral("half.zorvel.TMP"), archiveAt(t));
    LocalBackupFixture::writeAt(b + QStringLiteral("notes.txt"), "x");
    QDir().mkpath(b + QStringLiteral("sub.zorvel"));

    const std::vector<BackupFileMetadata> listed = test::await(local.listBackups());
    EXPECT_EQ(
        namesOf(listed),
        (QStringList{QStringLiteral("backup_20240305_070809_2.zorvel"), QStringLiteral("backup_20240305_070809.zorvel"),
                     QStringLiteral("older.zorvelzip"), QStringLiteral("broken.zorvel")}));
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_TRUE(listed[0].manifest);
    EXPECT_EQ(listed[0].modifiedAtMs, t);
    EXPECT_FALSE(listed[3].manifest);
    EXPECT_EQ(listed[3].modifiedAtMs, t - 120000);
    EXPECT_EQ(listed[3].sizeBytes, 9);
}

TEST(LocalBackupTargetTest, WriteReadDeleteAndTheirFailures)
{
    LocalBackupFixture f;
    LocalDirectoryBackupTarget& local = *f.service->targets().localTarget();
    const QByteArray bytes = archiveAt(42);
    const BackupFileMetadata written = test::await(local.writeBackup(QStringLiteral(" a.zorvel "), bytes));
    EXPECT_EQ(written.fileName, QStringLiteral("a.zorvel"));
    EXPECT_EQ(written.sizeBytes, bytes.size());
    EXPECT_EQ(written.modifiedAtMs, 42);
    EXPECT_EQ(test::await(local.readBackup(QStringLiteral("a.zorvel"))), bytes);
    test::await(local.deleteBackup(QStringLiteral("a.zorvel")));
    test::await(local.deleteBackup(QStringLiteral("a.zorvel")));
    EXPECT_FAILURE(test::await(local.readBackup(QStringLiteral("a.zorvel"))), storageUnavailable, "本地备份文件不存在");
    EXPECT_FAILURE(test::await(local.readBackup(QStringLiteral("a/b.zorvel"))), validation,
                   "非法的备份文件名：a/b.zorvel");

    // A file where the directory should be.
    LocalBackupFixture g;
    LocalBackupFixture::writeAt(g.backups, "in the way");
    EXPECT_FAILURE(test::await(g.service->targets().localTarget()->writeBackup(QStringLiteral("a.zorvel"), bytes)),
                   storageUnavailable, "写入本地备份文件失败");
}

TEST(ExternalBackupTargetTest, BindingCopiesTheOldDirectoryAndMigratesTheSandbox)
{
    LocalBackupFixture f;
    const qint64 t = 1709593689000;
    const QString oldDir = f.dir.file(QStringLiteral("old"));
    const QString newDir = f.dir.file(QStringLiteral("new"));
    const QByteArray dated = archiveAt(t);
    const QByteArray same = archiveAt(t - 1000);
    LocalBackupFixture::writeAt(oldDir + QStringLiteral("/backup_20240305_070809.zorvel"), dated);
    LocalBackupFixture::writeAt(oldDir + QStringLiteral("/same.zorvel"), same);
    f.bind(oldDir);
    EXPECT_EQ(preference(f, db::prefs::backupExternalDirNeedsRebind), QStringLiteral("false"));

    // The new directory holds another file of the dated name and an identical copy.
    LocalBackupFixture::writeAt(newDir + QStringLiteral("/backup_20240305_070809.zorvel"), archiveAt(t + 5));
    LocalBackupFixture::writeAt(newDir + QStringLiteral("/SAME.zorvel"), same, 1600000000000);
    // The sandbox holds one archive that is already there byte for byte, one
    // that is not, and an empty one.
    LocalBackupFixture::writeAt(f.backups + QStringLiteral("/SAME.zorvel"), same);
    LocalBackupFixture::writeAt(f.backups + QStringLiteral("/sandbox_only.zorvel"), archiveAt(t - 7));
    LocalBackupFixture::writeAt(f.backups + QStringLiteral("/empty.zorvel"), QByteArray());

    const files::ExternalBackupDirBinding bound = f.bind(newDir);
    EXPECT_EQ(bound.locator, newDir);
    EXPECT_EQ(preference(f, db::prefs::backupExternalDirBinding), bound.encode());
    EXPECT_EQ(LocalBackupFixture::filesIn(newDir),
              (QStringList{QStringLiteral("SAME.zorvel"), QStringLiteral("backup_20240305_070809.zorvel"),
                           QStringLiteral("backup_20240305_070809_2.zorvel"), QStringLiteral("sandbox_only.zorvel")}));
    EXPECT_EQ(test::readFile(newDir + QStringLiteral("/backup_20240305_070809_2.zorvel")), dated);
    // The identical copy was neither copied again nor rewritten by the migration.
    EXPECT_EQ(QFileInfo(newDir + QStringLiteral("/SAME.zorvel")).lastModified().toMSecsSinceEpoch(), 1600000000000);
    EXPECT_TRUE(LocalBackupFixture::filesIn(f.backups).isEmpty());
    // The old directory keeps its files.
    EXPECT_EQ(LocalBackupFixture::filesIn(oldDir).size(), 2);
    EXPECT_EQ(namesOf(test::await(f.service->targets().listLocalBackups())).size(), 4);

    // A directory the user cannot write is refused and nothing changes.
    f.chooser->directoryAnswer = f.dir.file(QStringLiteral("nowhere/deeper"));
    EXPECT_FAILURE(test::await(f.service->targets().bindExternalBackupDirectory(f.fileAccess)), storageUnavailable,
                   "所选外部备份目录不可访问或无读写权限");
    EXPECT_EQ(test::await(f.service->targets().getExternalBackupDirBinding()), bound);
    f.chooser->directoryAnswer.reset();
    EXPECT_FAILURE(test::await(f.service->targets().bindExternalBackupDirectory(f.fileAccess)), cancelled,
                   "已取消选择备份目录");
}

TEST(ExternalBackupTargetTest, AGoneDirectoryFallsBackToTheSandboxAndNeedsRebind)
{
    LocalBackupFixture f;
    const QString ext = f.dir.file(QStringLiteral("ext"));
    f.bind(ext);
    std::vector<bool> seen;
    auto watch = f.service->targets().watchExternalBackupNeedsRebind([&seen](bool v) { seen.push_back(v); });
    ASSERT_TRUE(test::waitUntil([&] { return !seen.empty(); }));
    EXPECT_FALSE(seen.back());

    const LocalBackupWrite first =
        test::await(f.service->targets().writeBytesToLocalWithFallback(f.clockMs, std::nullopt, archiveAt(1)));
    EXPECT_EQ(first.saved.fileName, QStringLiteral("backup_20240305_070809.zorvel"));
    EXPECT_TRUE(dynamic_cast<ExternalDirectoryBackupTarget*>(first.targetUsed.get()));
    EXPECT_TRUE(QFileInfo::exists(ext + QStringLiteral("/backup_20240305_070809.zorvel")));

    ASSERT_TRUE(QDir(ext).removeRecursively());
    const LocalBackupWrite second =
        test::await(f.service->targets().writeBytesToLocalWithFallback(f.clockMs, std::nullopt, archiveAt(2)));
    EXPECT_EQ(second.targetUsed, f.service->targets().localTarget());
    EXPECT_EQ(LocalBackupFixture::filesIn(f.backups), QStringList{QStringLiteral("backup_20240305_070809.zorvel")});
    EXPECT_TRUE(test::await(f.service->targets().getExternalBackupNeedsRebind()));
    ASSERT_TRUE(test::waitUntil([&] { return seen.back(); }));
    EXPECT_EQ(namesOf(test::await(f.service->targets().listLocalBackups())),
              QStringList{QStringLiteral("backup_20240305_070809.zorvel")});

    // Back again: the sandbox archive moves over and the flag clears.
    ASSERT_TRUE(QDir().mkpath(ext));
    const ActiveLocalTarget active = test::await(f.service->targets().resolveActiveLocalTarget());
    ASSERT_TRUE(active.externalBinding);
    EXPECT_FALSE(test::await(f.service->targets().getExternalBackupNeedsRebind()));
    EXPECT_TRUE(LocalBackupFixture::filesIn(f.backups).isEmpty());
    EXPECT_EQ(LocalBackupFixture::filesIn(ext), QStringList{QStringLiteral("backup_20240305_070809.zorvel")});
}

TEST(ExternalBackupTargetTest, ExternalListingRules)
{
    LocalBackupFixture f;
    const QString ext = f.dir.file(QStringLiteral("ext"));
    LocalBackupFixture::writeAt(ext + QStringLiteral("/backup_20240101_000000.zorvel"), "no manifest", 1700000000000);
    LocalBackupFixture::writeAt(ext + QStringLiteral("/empty.zorvel"), QByteArray());
    LocalBackupFixture::writeAt(ext + QStringLiteral("/x.zorvel.tmp"), "t");
    ExternalDirectoryBackupTarget target(
        files::ExternalBackupDirBinding{files::ExternalBackupDirMode::path, ext, ext, 0}, f.fileAccess,
        [] { return qint64(77); });
    const std::vector<BackupFileMetadata> listed = test::await(target.listBackups());
    ASSERT_EQ(namesOf(listed), QStringList{QStringLiteral("backup_20240101_000000.zorvel")});
    EXPECT_EQ(listed[0].modifiedAtMs, 1700000000000);
    EXPECT_FALSE(listed[0].manifest);
    const BackupFileMetadata written = test::await(target.writeBackup(QStringLiteral("raw.zorvel"), "raw"));
    EXPECT_EQ(written.modifiedAtMs, 77);
    EXPECT_EQ(written.sizeBytes, 3);

    EXPECT_FAILURE(test::await(f.service->targets().openBoundExternalBackupDirectory(f.fileAccess)), validation,
                   "尚未绑定外部备份目录");
}

} // namespace
} // namespace zm::test
