// Backup creation: what an archive holds, the local and cloud automatic
// backups and when they run, the recorded state (the digest of what was
// packed), the archive after a sync, the cloud options and the dialogs.
#include "data/backup/local_backup_fixture.h"
#include "data/archive/zorvel_archive.h"
#include "data/db/preferences.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

using namespace zm::backup;
using sync::AutoTriggerSource;

// Runs the backup service against a fixture whose clock, stores, dialog answers and faults the
// tests control. A test saves records, moves `clockMs` where an interval or a file name matters,
// triggers a backup and then checks both the archive and the recorded state. That state is a time
// and a digest: the time decides whether a backup is due, the digest whether the data has changed
// since. Local and cloud backups keep separate times, so a test reads the one that belongs to its
// path.
void savePolicy(LocalBackupFixture& f, sync::LocalAutoBackupPolicyChange change)
{
    // The change is applied to a default policy, not to the stored one. Each call therefore
    // replaces the whole policy, and a switch that is not named goes back to its default.
    test::await(f.service->cloudSettings().saveLocalAutoBackupPolicy(sync::LocalAutoBackupPolicy().copyWith(change)));
}

// A store whose every write fails.
class FailingStore final : public sync::InMemoryCloudStore {
public:
    // The `co_return` after the throw makes this a coroutine, so the failure travels in the task
    // and surfaces when it is awaited. Everything except writing behaves as in the in-memory
    // store.
    QCoro::Task<BackupFileMetadata> writeBackup(QString, QByteArray, sync::TransferProgress) override
    {
        throw Failure(FailureCode::remoteUnavailable, QStringLiteral("down"));
        co_return BackupFileMetadata{};
    }
};

TEST(BackupCreationTest, WithoutABackendTheArchiveCarriesTheReferencedImages)
{
    LocalBackupFixture f;
    const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray("photo").repeated(50);
    const QString image = f.saveImage(photo);
    f.saveRecord(1250, {image});
    // This file sits in the attachments directory but no record names it. The single attachment
    // expected below shows that the archive follows references, not the directory listing.
    LocalBackupFixture::writeAt(f.attachments + QStringLiteral("/unreferenced.jpg"), "other");

    const archive::PackedZorvelBackup packed = test::await(f.service->archives().createBackupBytes());
    EXPECT_TRUE(packed.manifest.includeAttachments);
    EXPECT_EQ(packed.manifest.createdAtMs, f.clockMs);
    const archive::VerifiedZorvelArchive verified = archive::unpackAndVerifyZorvelArchive(packed.bytes);
    ASSERT_EQ(verified.attachments.size(), 1u);
    // Inside the archive an image is stored under "attachments/" plus the name that the record
    // refers to.
    EXPECT_EQ(verified.attachments[0].first, QStringLiteral("attachments/") + image);
    EXPECT_EQ(verified.attachments[0].second, photo);
    EXPECT_EQ(verified.manifest.recordCount(), 1);

    // Passing false leaves the images out, and the manifest then has no files checksum at all.
    EXPECT_TRUE(test::await(f.service->archives().createBackupBytes(false)).manifest.filesChecksum.empty());
    // The digest recorded with an archive is the canonical digest of its data.
    const ArchiveWriter::PackedBackupWithDigest made =
        test::await(f.service->archives().createBackupBytesWithDigest({}));
    EXPECT_EQ(made.dataSha256, test::await(f.service->syncEngine().computeCanonicalStateDigest()));
}

TEST(BackupCreationTest, ALocalBackupIsTheArchiveInMemoryWrittenThroughAFileThatGoesAway)
{
    LocalBackupFixture f;
    const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray("photo").repeated(50);
    f.saveRecord(1250, {f.saveImage(photo)});
    // Built first as the reference. Neither the data nor the clock changes before the local
    // backup, so the two archives can be compared byte for byte.
    const ArchiveWriter::PackedBackupWithDigest inMemory =
        test::await(f.service->archives().createBackupBytesWithDigest({}));

    const BackupFileMetadata written = test::await(f.service->archives().createLocalBackup());
    // The listing is compared as a whole, so a leftover intermediate file beside the archive would
    // fail here.
    EXPECT_EQ(LocalBackupFixture::filesIn(f.backups), QStringList{written.fileName});
    QFile file(f.backups + QLatin1Char('/') + written.fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), inMemory.packed.bytes);
    EXPECT_EQ(written.sizeBytes, inMemory.packed.bytes.size());
    ASSERT_TRUE(written.manifest);
    EXPECT_EQ(*written.manifest, inMemory.packed.manifest);
    // The recorded digest is the one of what was packed.
    EXPECT_FALSE(test::await(f.service->archives().hasLocalDataChangedForLocalBackup()));

    // A failure after the file was written leaves nothing behind.
    f.saveRecord(300);
    // File names carry the time to the second, so moving on by one second gives the second archive
    // a name of its own. A leftover could then not hide behind the first archive.
    f.clockMs += 1000;
    // The hook fails after packing, when the file is already on disk. The `co_return` that is not
    // reached makes the lambda a coroutine, as its return type requires.
    f.faults->afterPacked = []() -> QCoro::Task<> {
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("packed, then lost"));
        co_return;
    };
    EXPECT_FAILURE(test::await(f.service->archives().createLocalBackup()), storageUnavailable, "packed, then lost");
    EXPECT_EQ(LocalBackupFixture::filesIn(f.backups), QStringList{written.fileName});
    // The hook stays in place until it is cleared, so it is removed before the upload is tried.
    f.faults->afterPacked = nullptr;

    // The cloud upload goes through the file too.
    f.configureWebDav();
    const BackupFileMetadata uploaded = test::await(f.service->archives().uploadToActiveCloudBackup());
    ASSERT_TRUE(uploaded.manifest);
    // Both records are in the upload: the failed backup did not undo the save of the 300 that came
    // before it.
    EXPECT_EQ(uploaded.manifest->recordCount(), 2);
    // The upload leaves the backups directory as it was, with the first local archive and no trace
    // of the file it went through.
    EXPECT_EQ(LocalBackupFixture::filesIn(f.backups), QStringList{written.fileName});
    EXPECT_EQ(archive::unpackAndVerifyZorvelArchive(test::await(f.webDavStore->readBackup(uploaded.fileName)))
                  .attachments.size(),
              1u);
}

TEST(BackupCreationTest, ABackupIntoABoundFolderNeedsNoSandboxDirectory)
{
    // The sandbox, where an archive is written first, is a plain file: the
    // archive reaches the bound folder all the same.
    LocalBackupFixture f;
    f.saveRecord(100);
    const QString ext = f.dir.file(QStringLiteral("ext"));
    f.bind(ext);
    LocalBackupFixture::writeAt(f.backups, "in the way");

    const BackupFileMetadata written = test::await(f.service->archives().createLocalBackup());
    // The bound folder must hold the finished archive and nothing else, so no partial file may
    // stay there either.
    EXPECT_EQ(LocalBackupFixture::filesIn(ext), QStringList{written.fileName});
    QFile file(ext + QLatin1Char('/') + written.fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(archive::unpackAndVerifyZorvelArchive(file.readAll()).manifest.recordCount(), 1);
}

TEST(BackupCreationTest, TheDialogSaveIsTheArchiveInMemoryWrittenThroughAFileThatGoesAway)
{
    LocalBackupFixture f;
    const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray("photo").repeated(50);
    f.saveRecord(1250, {f.saveImage(photo)});
    ZorvelBackupService& s = *f.service;
    const ArchiveWriter::PackedBackupWithDigest inMemory = test::await(s.archives().createBackupBytesWithDigest({}));

    // A dismissed dialog leaves no file where the archive was written.
    EXPECT_FAILURE(test::await(s.archives().exportBackupToSaveLocation(f.fileAccess)), cancelled, "已取消保存");
    EXPECT_EQ(LocalBackupFixture::filesIn(f.backups), QStringList());

    // The chosen file holds the bytes of the archive built in memory.
    f.chooser->saveAnswer = f.dir.file(QStringLiteral("saved.zorvel"));
    test::await(s.archives().exportBackupToSaveLocation(f.fileAccess));
    EXPECT_EQ(test::readFile(*f.chooser->saveAnswer), inMemory.packed.bytes);
    EXPECT_EQ(LocalBackupFixture::filesIn(f.backups), QStringList());
    // The temporary directory itself is checked as well, because the chosen file lies in it and a
    // ".tmp" file could be left next to it.
    EXPECT_EQ(LocalBackupFixture::filesIn(f.dir.path()).filter(QStringLiteral(".tmp")), QStringList());

    // A place that cannot take the file fails as the dialog's save and
    // leaves the file where it was written removed as well.
    f.saveRecord(300);
    // "saved.zorvel" is a regular file from the step above, so no file can be created beneath it
    // and the save has to fail.
    f.chooser->saveAnswer = f.dir.file(QStringLiteral("saved.zorvel/inside"));
    EXPECT_FAILURE(test::await(s.archives().exportBackupToSaveLocation(f.fileAccess)), storageUnavailable,
                   "文件未完成保存");
    EXPECT_EQ(LocalBackupFixture::filesIn(f.backups), QStringList());
    // The earlier export keeps its old bytes although a record was added since, so the failed save
    // did not touch it.
    EXPECT_EQ(test::readFile(f.dir.file(QStringLiteral("saved.zorvel"))), inMemory.packed.bytes);
}

TEST(BackupCreationTest, LocalTriggersRunOnlyWhenEnabledDueAndChanged)
{
    LocalBackupFixture f;
    f.saveRecord(100);
    ZorvelBackupService& s = *f.service;

    // Off by default: nothing, not even a digest.
    EXPECT_FALSE(test::await(s.archives().runLocalAutoBackupForTrigger(AutoTriggerSource::startup)));
    // The count shows the order of the checks: the switch is tested before the digest, so a
    // disabled trigger costs no pass over the data.
    EXPECT_EQ(s.archives().changeTestDigestCount(), 0);

    savePolicy(f, {.backupOnIdle = true, .backupOnSchedule = true, .backupOnStartup = true});
    // With no earlier backup there is neither a time to wait for nor a digest to match, so the
    // first enabled trigger writes at once.
    const std::optional<BackupFileMetadata> first =
        test::await(s.archives().runLocalAutoBackupForTrigger(AutoTriggerSource::windowFocus));
    ASSERT_TRUE(first);
    // The name is built from the fixture's clock, 5 March 2024 at 07:08:09 local time.
    EXPECT_EQ(first->fileName, QStringLiteral("backup_20240305_070809.zorvel"));
    EXPECT_EQ(preference(f, db::prefs::localAutoBackupLastAtMs), QString::number(f.clockMs));
    EXPECT_FALSE(preference(f, db::prefs::backupLastAtMs)); // the cloud pair is separate

    // Unchanged data: start-up gives nothing.
    f.clockMs += 10 * 60000;
    EXPECT_FALSE(test::await(s.archives().runLocalAutoBackupForTrigger(AutoTriggerSource::startup)));

    // Five minutes after the last backup a schedule trigger stops before any digest.
    f.saveRecord(200);
    // Set from the first backup's time, not added to the clock. The clock had already moved on ten
    // minutes, so this takes it back to five.
    f.clockMs = first->modifiedAtMs + 5 * 60000;
    const int digests = s.archives().changeTestDigestCount();
    EXPECT_FALSE(test::await(s.archives().runLocalAutoBackupForTrigger(AutoTriggerSource::schedule)));
    // An unchanged count means the interval alone ended the run, although the record of 200 would
    // have counted as a change.
    EXPECT_EQ(s.archives().changeTestDigestCount(), digests);
    // Now 360 minutes after the first backup, with the new record still not backed up: the
    // schedule trigger is due and the data has changed, so it writes.
    f.clockMs = first->modifiedAtMs + 360 * 60000;
    EXPECT_TRUE(test::await(s.archives().runLocalAutoBackupForTrigger(AutoTriggerSource::schedule)));

    // A manual backup counts as the latest local state: an idle trigger after it writes nothing.
    f.saveRecord(300);
    f.clockMs += 60000;
    // The manual backup records the digest of the data including the 300, so the idle trigger that
    // follows finds nothing new.
    test::await(s.archives().createLocalBackup());
    const int files = LocalBackupFixture::filesIn(f.backups).size();
    EXPECT_FALSE(test::await(s.archives().runLocalAutoBackupForTrigger(AutoTriggerSource::idleAfterChange)));
    EXPECT_EQ(LocalBackupFixture::filesIn(f.backups).size(), files);

    // windowFocus follows backup_on_startup, exit its own switch.
    savePolicy(f, {.backupOnIdle = true});
    // A new record makes sure the data has changed, so the two refusals below come from the
    // switches and not from an equal digest.
    f.saveRecord(400);
    EXPECT_FALSE(test::await(s.archives().runLocalAutoBackupForTrigger(AutoTriggerSource::windowFocus)));
    EXPECT_FALSE(test::await(s.archives().runLocalAutoBackupForTrigger(AutoTriggerSource::exit)));
}

TEST(BackupCreationTest, ARecordSavedWhileTheArchiveIsMadeIsNotCountedAsBackedUp)
{
    LocalBackupFixture f;
    f.saveRecord(100);
    savePolicy(f, {.backupOnIdle = true});
    bool saveOnce = true;
    // The hook also runs during the second backup. Without `saveOnce` that one would gain another
    // record too, and the last check would still find changed data.
    f.faults->afterPacked = [&]() -> QCoro::Task<> {
        if (saveOnce) {
            saveOnce = false;
            f.saveRecord(777);
        }
        co_return;
    };
    ASSERT_TRUE(test::await(f.service->archives().runLocalAutoBackupForTrigger(AutoTriggerSource::idleAfterChange)));
    // The recorded digest describes what was packed, not the database at the end of the run. The
    // 777 saved in between therefore still counts as a change.
    EXPECT_TRUE(test::await(f.service->archives().hasLocalDataChangedForLocalBackup()));
    f.clockMs += 1000;
    const std::optional<BackupFileMetadata> second =
        test::await(f.service->archives().runLocalAutoBackupForTrigger(AutoTriggerSource::idleAfterChange));
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->manifest);
    // The second archive holds the 100 and the 777, so the late record was only postponed, not
    // lost.
    EXPECT_EQ(second->manifest->recordCount(), 2);
    EXPECT_FALSE(test::await(f.service->archives().hasLocalDataChangedForLocalBackup()));
}

TEST(BackupCreationTest, APruningFailureAfterTheWriteStillReportsTheBackup)
{
    LocalBackupFixture f;
    f.saveRecord(100);
    test::await(
        f.service->cloudSettings().saveLocalAutoBackupPolicy(sync::LocalAutoBackupPolicy().copyWith({.keepCount = 1})));
    const QString ext = f.dir.file(QStringLiteral("ext"));
    f.bind(ext);
    const QString old = ext + QStringLiteral("/backup_20200101_000000.zorvel");
    // A real archive without rows, named for 2020, so it is the older one once the new backup is
    // written.
    LocalBackupFixture::writeAt(old, archive::packZorvelArchive(1000, false, archive::SnapshotRows()).bytes);

    // Only deleting fails, so the new archive is written and the clean-up after it is what goes
    // wrong.
    f.fileAccess->failDeletes = true;
    const BackupFileMetadata written = test::await(f.service->archives().createLocalBackup());
    EXPECT_EQ(written.fileName, QStringLiteral("backup_20240305_070809.zorvel"));
    EXPECT_TRUE(QFileInfo::exists(ext + QLatin1Char('/') + written.fileName));
    // Both files remain, one more than the keep count of 1. Exceeding the limit for a while is
    // accepted; reporting a written backup as failed is not.
    EXPECT_TRUE(QFileInfo::exists(old));
    // The backup time is recorded in spite of the failed clean-up, so the automatic triggers count
    // from this backup.
    EXPECT_EQ(test::await(f.service->archives().getLastLocalAutoBackupAtMs()), f.clockMs);

    // Once deletions work again the next backup prunes.
    f.fileAccess->failDeletes = false;
    f.saveRecord(200);
    f.clockMs += 1000;
    test::await(f.service->archives().createLocalBackup());
    // Pruning catches up in one go: the 2020 archive and the one from 07:08:09 both go, and only
    // the newest stays.
    EXPECT_EQ(LocalBackupFixture::filesIn(ext), QStringList{QStringLiteral("backup_20240305_070810.zorvel")});
}

TEST(BackupCreationTest, SilentCloudBackupFollowsTheConfigurationIntervalAndChanges)
{
    LocalBackupFixture f;
    f.saveRecord(100);
    ZorvelBackupService& s = *f.service;
    // Without a backend the silent run simply gives nothing, whereas the upload the user asks for
    // reports what is missing.
    EXPECT_FALSE(test::await(s.archives().runSilentAutoBackupIfNeeded())); // no backend
    EXPECT_FAILURE(test::await(s.archives().uploadToActiveCloudBackup()), validation,
                   "请先选择并配置云存储通道（WebDAV 或 S3）");

    f.configureWebDav();
    EXPECT_FALSE(test::await(s.archives().runSilentAutoBackupIfNeeded())); // automatic backup off
    test::await(s.cloudSettings().setAutoBackupEnabled(true));
    // An interval of 0 hours means 24.
    QString stored = preference(f, db::prefs::backupWebDavConfig).value();
    jsontext::Json doc = jsontext::Json::parse(stored.toStdString());
    doc["auto_backup_interval_hours"] = 0;
    // The zero is written straight into the stored JSON, so what is tested is how the
    // configuration is read back.
    storePreference(f, db::prefs::backupWebDavConfig, jsontext::dump(doc));

    // No backup time is recorded yet, so the first run is due whatever the interval.
    const std::optional<BackupFileMetadata> first = test::await(s.archives().runSilentAutoBackupIfNeeded());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->manifest);
    EXPECT_EQ(test::await(s.archives().getLastBackupAtMs()), f.clockMs);
    EXPECT_EQ(test::await(f.webDavStore->listBackups()).size(), 1u);

    // The new record removes "unchanged" as a reason, leaving the interval to decide: nothing
    // after 23 hours, a backup once the 24th has passed.
    f.saveRecord(200);
    f.clockMs += 23 * 3600000LL;
    EXPECT_FALSE(test::await(s.archives().runSilentAutoBackupIfNeeded()));
    f.clockMs += 3600000LL;
    EXPECT_TRUE(test::await(s.archives().runSilentAutoBackupIfNeeded()));
    // Unchanged data past the interval: nothing.
    f.clockMs += 48 * 3600000LL;
    EXPECT_FALSE(test::await(s.archives().runSilentAutoBackupIfNeeded()));
    EXPECT_EQ(test::await(f.webDavStore->listBackups()).size(), 2u);

    // The requested upload goes ahead with unchanged data, which the silent run just refused.
    // Neither the interval nor the digest holds it back.
    const BackupFileMetadata uploaded = test::await(s.archives().uploadToActiveCloudBackup());
    EXPECT_TRUE(uploaded.manifest);
}

TEST(BackupCreationTest, CloudOptionsRewriteTheConfigurations)
{
    LocalBackupFixture f;
    ZorvelBackupService& s = *f.service;
    // Switching off never needs a configuration; switching on does.
    test::await(s.cloudSettings().setAutoBackupEnabled(false));
    EXPECT_FAILURE(test::await(s.cloudSettings().setAutoBackupEnabled(true)), validation,
                   "请先配置 WebDAV 服务器再开启自动云备份");

    const std::optional<QString> before = preference(f, db::prefs::backupWebDavConfig);
    // The count is checked before anything is stored: the WebDAV configuration stays as it was and
    // no S3 configuration comes into being.
    EXPECT_FAILURE(test::await(s.cloudSettings().setCloudBackupKeepCount(0)), validation, "保留份数须至少为 1 份");
    EXPECT_EQ(preference(f, db::prefs::backupWebDavConfig), before);
    EXPECT_FALSE(preference(f, db::prefs::backupS3Config));
    test::await(s.cloudSettings().setCloudBackupKeepCount(500));
    EXPECT_EQ(test::await(s.cloudSettings().getWebDavConfig()).keepCount, 500);
    // One call sets the keep count for both backends, so switching between them later does not
    // change how many backups are kept.
    EXPECT_EQ(test::await(s.cloudSettings().getS3Config()).keepCount, 500);

    f.configureWebDav();
    test::await(s.cloudSettings().setIncludeAttachments(false));
    const sync::WebDavConfig webDav = test::await(s.cloudSettings().getWebDavConfig());
    EXPECT_FALSE(webDav.includeAttachments);
    // Changing an option rewrites the whole configuration. The password must still be readable
    // afterwards, while the stored text must not contain it.
    EXPECT_EQ(webDav.password, QStringLiteral("pw")); // the secret by its reference, kept
    EXPECT_FALSE(test::await(s.cloudSettings().getS3Config()).includeAttachments);
    EXPECT_FALSE(preference(f, db::prefs::backupWebDavConfig)->contains(QStringLiteral("\"pw\"")));

    // The check for a usable configuration follows the selected backend: WebDAV is configured by
    // now, yet S3 is what is asked for.
    test::await(s.cloudSettings().setCloudBackend(sync::CloudBackendType::s3));
    EXPECT_FAILURE(test::await(s.cloudSettings().setAutoBackupEnabled(true)), validation,
                   "请先配置 S3 对象存储再开启自动云备份");
    test::await(s.cloudSettings().setAutoBackupEnabled(false));
    EXPECT_FALSE(test::await(s.cloudSettings().getS3Config()).autoBackupEnabled);
}

TEST(BackupCreationTest, DialogsShareAndTheArchiveAfterASync)
{
    LocalBackupFixture f;
    f.saveRecord(100);
    ZorvelBackupService& s = *f.service;

    // Sharing builds the archive, then the platform refuses; nothing recorded.
    EXPECT_FAILURE(test::await(s.archives().shareBackup(f.fileAccess)), unsupportedCapability,
                   "当前平台不支持直接系统分享，请使用另存为文件");
    // No backup time is set, since an archive that was built but not handed over does not count as
    // a backup.
    EXPECT_FALSE(test::await(s.archives().getLastBackupAtMs()));

    // A cancelled save leaves the state; a saved one records it.
    EXPECT_FAILURE(test::await(s.archives().exportBackupToSaveLocation(f.fileAccess)), cancelled, "已取消保存");
    EXPECT_FALSE(test::await(s.archives().getLastBackupAtMs()));
    f.chooser->saveAnswer = f.dir.file(QStringLiteral("saved.zorvel"));
    // The returned name is the archive's own, not the one chosen in the dialog, which was
    // "saved.zorvel".
    EXPECT_EQ(test::await(s.archives().exportBackupToSaveLocation(f.fileAccess)),
              QStringLiteral("backup_20240305_070809.zorvel"));
    EXPECT_EQ(test::await(s.archives().getLastBackupAtMs()), f.clockMs);
    EXPECT_FALSE(test::await(s.archives().hasLocalDataChanged()));
    EXPECT_NO_THROW(archive::unpackAndVerifyZorvelArchive(test::readFile(*f.chooser->saveAnswer)));

    // An existing local archive saved as it is.
    const BackupFileMetadata local = test::await(s.archives().createLocalBackup());
    f.chooser->saveAnswer = f.dir.file(QStringLiteral("copy.zorvel"));
    // The last argument picks the source: false copies the file from the local backups, true reads
    // from the cloud and fails here because no backend is set.
    EXPECT_EQ(test::await(s.archives().exportExistingBackup(f.fileAccess, local.fileName, false)), local.fileName);
    EXPECT_EQ(test::readFile(*f.chooser->saveAnswer), test::readFile(f.backups + QLatin1Char('/') + local.fileName));
    EXPECT_FAILURE(test::await(s.archives().exportExistingBackup(f.fileAccess, local.fileName, true)), validation,
                   "云存储通道未启用");

    // The archive after a sync: a failing store gives none and records nothing.
    const qint64 before = *test::await(s.archives().getLastBackupAtMs());
    const archive::SnapshotRows tables = test::await(s.archives().exportAll22Tables());
    FailingStore failing;
    // The clock moves on 48 hours, past the 24-hour interval used next, so the failing call really
    // gets as far as the store.
    f.clockMs += 48 * 3600000LL;
    EXPECT_FALSE(
        test::await(s.archives().maybeCreateSyncArchiveBackup(24 * 3600000LL, &failing, true, tables, f.clockMs)));
    // The failure is swallowed and the old time kept, so a later sync can try again without
    // waiting for a new interval.
    EXPECT_EQ(test::await(s.archives().getLastBackupAtMs()), before);
    // Inside the interval: none before anything is packed.
    sync::InMemoryCloudStore store;
    // With 72 hours required and only 48 passed, the archive is not due yet.
    EXPECT_FALSE(
        test::await(s.archives().maybeCreateSyncArchiveBackup(72 * 3600000LL, &store, true, tables, f.clockMs)));
    // The same clock with a 24-hour interval is due. This works only because the failed attempt
    // above did not record its time.
    const std::optional<QString> name =
        test::await(s.archives().maybeCreateSyncArchiveBackup(24 * 3600000LL, &store, true, tables, f.clockMs));
    ASSERT_TRUE(name);
    EXPECT_EQ(test::await(store.listBackups()).size(), 1u);
    // Once the store has taken the archive, the time and the digest of the passed tables are
    // recorded as for any other cloud backup.
    EXPECT_EQ(test::await(s.archives().getLastBackupAtMs()), f.clockMs);
    EXPECT_FALSE(test::await(s.archives().hasLocalDataChanged()));
}

} // namespace
} // namespace zm::test
