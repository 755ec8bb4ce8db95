// Conflict protection archives over the in-memory store: names clear of the
// local and cloud backups, the archive of an orphan remote snapshot, one
// archive per unchanged conflict (re-uploaded only when the cloud copy is
// gone), images left in the store behind a reference lock when they are too
// large or not all on disk, and a seed-only device that keeps only the
// remote side.
#include "data/backup/local_backup_fixture.h"

#include "domain/sync/attachment_objects.h"
#include "domain/sync/cloud_sync_settings.h"
#include "domain/sync/conflict_ref_lock.h"
#include "domain/sync/sync_head.h"

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

// The archive names below carry the first eight characters of this id in lower case:
// "3F2A8C1E-77D0-4A6B" gives "3f2a8c1e".
const QString kDeviceId = QStringLiteral("3F2A8C1E-77D0-4A6B");
// The stamp is the fixture's starting clock, 1709593689000, read at UTC+8. A test that moves
// clockMs before archiving must expect another stamp.
const QString kPlainName = QStringLiteral("conflict_3f2a8c1e_20240305_070809.zorvel");
// Expected when the plain name is already taken within the same second: the number goes between
// the stamp and the suffix.
const QString kSecondName = QStringLiteral("conflict_3f2a8c1e_20240305_070809_2.zorvel");

// The in-memory store counting archive writes.
class CountingStore final : public sync::InMemoryCloudStore {
public:
    using sync::InMemoryCloudStore::InMemoryCloudStore;
    // Counts calls made by the tests themselves too, so a test that seeds the store with
    // writeBackup has to allow for its own write.
    int backupWrites = 0;
    QCoro::Task<BackupFileMetadata> writeBackup(QString fileName, QByteArray bytes,
                                                sync::TransferProgress onProgress) override
    {
        // Counted before the base call, so a write that fails there would count as well.
        ++backupWrites;
        co_return co_await sync::InMemoryCloudStore::writeBackup(std::move(fileName), std::move(bytes),
                                                                 std::move(onProgress));
    }
};

sync::CloudSyncSettings settings() { return sync::CloudSyncSettings(kDeviceId, QStringLiteral("我的电脑")); }

QStringList conflictArchivesIn(const QString& dir)
{
    // The name filter leaves ordinary backups out, and sorting by name lets the result be compared
    // with a literal list.
    return QDir(dir).entryList({QStringLiteral("conflict_*")}, QDir::Files, QDir::Name);
}

QStringList cloudBackupNames(sync::CloudBackupStore& store)
{
    QStringList names;
    for (const BackupFileMetadata& item : test::await(store.listBackups()))
        names << item.fileName;
    // Sorted here so that the comparison does not depend on the order in which the store lists its
    // backups.
    names.sort();
    return names;
}

// A remote head written by another device. Its digest of 64 'b's differs from the 64 'a's the
// tests pass for the local side, so the two sides never look equal. Only the list of attachment
// objects varies between callers.
sync::CloudSyncHead headWith(QStringList attachmentFiles)
{
    return sync::CloudSyncHead({.attachmentFiles = std::move(attachmentFiles),
                                .dataSha256 = QString(64, QLatin1Char('b')),
                                .databasePath = QStringLiteral("sync/revisions/rev_1.zorvel"),
                                .deviceId = QStringLiteral("other-device"),
                                .deviceName = QStringLiteral("手机"),
                                .recordCount = 0,
                                .revision = 1,
                                .updatedAtMs = 1709593000000});
}

TEST(ConflictProtectionTest, TheArchiveNameAvoidsLocalAndCloudBackups)
{
    // The name is taken in just one place per pass, with a new fixture and store each time.
    // Getting the second name in both passes therefore shows that each place is consulted by
    // itself.
    for (const bool takenInCloud : {false, true}) {
        test::LocalBackupFixture f;
        auto store = std::make_shared<CountingStore>();
        if (takenInCloud)
            test::await(store->writeBackup(kPlainName, test::archiveAt(1000), {}));
        else
            test::LocalBackupFixture::writeAt(f.backups + QLatin1Char('/') + kPlainName, test::archiveAt(1000));
        f.saveRecord(1250);

        // The store is passed twice here, and the cloud copy is checked below. The later direct
        // calls leave the fifth argument empty or out and read the archive from the backups
        // directory only.
        const QString name = test::await(f.service->restoreJob().archiveLocalSnapshotAsConflictProtection(
            {}, test::await(f.service->archives().exportAll22Tables()), settings(), store, store));
        EXPECT_EQ(name, kSecondName) << takenInCloud;
        // Written locally and to the cloud target, whole and with the record.
        const archive::VerifiedZorvelArchive local =
            archive::unpackAndVerifyZorvelArchive(test::readFile(f.backups + QLatin1Char('/') + name));
        EXPECT_EQ(local.manifest.countOf(QStringLiteral("record")), 1) << takenInCloud;
        // Compared byte for byte: the cloud copy has to be the local file itself, not a second
        // packing of the same rows.
        EXPECT_EQ(test::await(store->readBackup(name, {})), test::readFile(f.backups + QLatin1Char('/') + name));
    }
}

TEST(ConflictProtectionTest, AnOrphanRemoteSnapshotIsArchivedOnceUnderItsDigest)
{
    test::LocalBackupFixture f;
    auto store = std::make_shared<CountingStore>();
    // Bytes whose SHA-256 starts "9c41".
    QByteArray orphan;
    // Counts up from zero, so each run finds the same bytes. Four hex digits match about once in
    // 65536 tries, which keeps the search short.
    for (int i = 0;; ++i) {
        orphan = "orphan snapshot " + QByteArray::number(i);
        if (test::sha256HexOf(orphan).startsWith("9c41"))
            break;
    }
    // "remote" and the first two digits of the digest, "9c", fill the eight characters that the
    // device id takes in the other names.
    const QString expected = QStringLiteral("conflict_remote9c_20240305_070809.zorvel");
    // These bytes are plain text and not a valid archive. They must be stored as they are, so this
    // path may not depend on unpacking them.
    EXPECT_EQ(test::await(f.service->restoreJob().archiveOrphanRemoteSnapshotIfNeeded(store, orphan)), expected);
    EXPECT_EQ(test::readFile(f.backups + QLatin1Char('/') + expected), orphan);
    EXPECT_EQ(test::await(store->readBackup(expected, {})), orphan);

    // The same bytes again in this process: the remembered archive.
    EXPECT_EQ(test::await(f.service->restoreJob().archiveOrphanRemoteSnapshotIfNeeded(store, orphan)), expected);
    EXPECT_EQ(conflictArchivesIn(f.backups), QStringList{expected});
    // Still one write after two calls: the second call returned the name without uploading again.
    EXPECT_EQ(store->backupWrites, 1);

    // Once its file is gone it is archived anew.
    ASSERT_TRUE(QFile::remove(f.backups + QLatin1Char('/') + expected));
    // The cloud copy goes as well, so that the plain name is free in both places and the new
    // archive can be expected under it without a number.
    test::await(store->deleteBackup(expected));
    EXPECT_EQ(test::await(f.service->restoreJob().archiveOrphanRemoteSnapshotIfNeeded(store, orphan)), expected);
    EXPECT_EQ(test::readFile(f.backups + QLatin1Char('/') + expected), orphan);
}

TEST(ConflictProtectionTest, UnchangedDataKeepsOneArchiveReuploadedOnlyWhenTheCloudCopyIsMissing)
{
    test::LocalBackupFixture f;
    auto store = std::make_shared<CountingStore>();
    f.saveRecord(1250);
    const archive::SnapshotRows tables = test::await(f.service->archives().exportAll22Tables());
    // A made-up digest, not computed from the tables. It stands for "the same data" because every
    // report below passes the same value.
    const QString sha = QString(64, QLatin1Char('a'));
    // The cursor is read anew on each call, so a report sees what the one before it stored. Rows,
    // digest and head stay the same throughout; only the clock, the local files and the store
    // change between calls.
    const auto report = [&] {
        return test::await(f.service->restoreJob().preserveConflictAndReport(
            store, test::await(f.service->syncEngine().getSyncCursor()), false, {}, sha, tables, std::nullopt,
            headWith({}), settings()));
    };

    const sync::CloudSyncOutcome first = report();
    EXPECT_EQ(first.status, sync::CloudSyncStatus::conflict);
    EXPECT_EQ(first.conflictFileName, kPlainName);
    // The name and digest kept in the cursor are what a later report can match its data against,
    // and the fingerprint ties them to this store.
    const sync::LocalSyncCursor cursor = test::await(f.service->syncEngine().getSyncCursor());
    EXPECT_EQ(cursor.lastConflictFileName, kPlainName);
    EXPECT_EQ(cursor.lastConflictSha256, sha);
    EXPECT_EQ(cursor.targetFingerprint, store->targetFingerprint());
    ASSERT_TRUE(cursor.lastConflictSummaryJson);
    EXPECT_EQ(store->backupWrites, 1);

    // A second report of the same data: the same archive, nothing written.
    f.clockMs += 5000;
    EXPECT_EQ(report().conflictFileName, kPlainName);
    EXPECT_EQ(conflictArchivesIn(f.backups), QStringList{kPlainName});
    EXPECT_EQ(store->backupWrites, 1);

    // The cloud copy deleted: the next report uploads the local file again.
    test::await(store->deleteBackup(kPlainName));
    EXPECT_EQ(report().conflictFileName, kPlainName);
    EXPECT_EQ(store->backupWrites, 2);
    // The upload has to carry the bytes of the existing local file. Packing again five seconds
    // later could give an archive with another creation time.
    EXPECT_EQ(test::await(store->readBackup(kPlainName, {})),
              test::readFile(f.backups + QLatin1Char('/') + kPlainName));
    EXPECT_EQ(conflictArchivesIn(f.backups), QStringList{kPlainName});

    // The local archive gone: a new one is written.
    ASSERT_TRUE(QFile::remove(f.backups + QLatin1Char('/') + kPlainName));
    // At 07:08:14 the new archive would get a free name and the clash with the cloud copy would go
    // untested.
    f.clockMs -= 5000; // back in the first archive's second
    const QString renewed = *report().conflictFileName;
    EXPECT_EQ(renewed, kSecondName); // the cloud still holds the first name
    EXPECT_EQ(conflictArchivesIn(f.backups), QStringList{kSecondName});
    // The third write is the renewed archive; the copy under the first name is left in the cloud.
    EXPECT_EQ(store->backupWrites, 3);
}

TEST(ConflictProtectionTest, LargeOrMissingImagesStayInTheStoreBehindALock)
{
    // Each case has one reason to keep images out of the archive. In the first all files are on
    // disk and only their size counts; in the second they are tiny and only the missing one
    // counts.
    struct Case {
        const char* what;
        qint64 imageBytes; // of each of the two images on disk
        bool thirdMissing; // a third referenced image not on disk
    };
    // Two images of 65 MiB are 2 * 68157440 = 136314880 bytes, the 130 MiB of the label.
    const Case cases[] = {
        {"130 MiB of images", 65 * 1024 * 1024, false},
        {"one image missing locally", 1000, true},
    };
    for (const Case& c : cases) {
        test::LocalBackupFixture f;
        auto store = std::make_shared<CountingStore>();
        // Different fill bytes give the two images different digests, and so different object
        // names.
        const QByteArray a(c.imageBytes, 'a'), b(c.imageBytes, 'b');
        test::LocalBackupFixture::writeAt(f.attachments + QStringLiteral("/a.jpg"), a);
        test::LocalBackupFixture::writeAt(f.attachments + QStringLiteral("/b.jpg"), b);
        // Keys are paths relative to the support directory, "attachments/a.jpg", while the files
        // themselves are written under the fixture's full path.
        archive::AttachmentDigests checksums;
        checksums.insert(QStringLiteral("attachments/a.jpg"), QString::fromLatin1(test::sha256HexOf(a)));
        checksums.insert(QStringLiteral("attachments/b.jpg"), QString::fromLatin1(test::sha256HexOf(b)));
        if (c.thirdMissing)
            checksums.insert(QStringLiteral("attachments/gone.jpg"), QString(64, QLatin1Char('c')));
        const QString objectA = sync::buildAttachmentObjectName(QStringLiteral("attachments/a.jpg"),
                                                                checksums[QStringLiteral("attachments/a.jpg")]);
        const QString objectB = sync::buildAttachmentObjectName(QStringLiteral("attachments/b.jpg"),
                                                                checksums[QStringLiteral("attachments/b.jpg")]);
        // The head has image a already.
        const sync::CloudSyncHead head = headWith({objectA});

        const QString name = test::await(f.service->restoreJob().archiveLocalSnapshotAsConflictProtection(
            checksums, test::await(f.service->archives().exportAll22Tables()), settings(), store, {}, head));
        EXPECT_EQ(name, kPlainName) << c.what;

        // The archive holds no image bytes, their digests as remote manifest.
        const archive::VerifiedZorvelArchive archive =
            archive::unpackAndVerifyZorvelArchive(test::readFile(f.backups + QLatin1Char('/') + name));
        EXPECT_FALSE(archive.manifest.includeAttachments) << c.what;
        EXPECT_TRUE(archive.attachments.empty()) << c.what;
        EXPECT_TRUE(archive.manifest.filesChecksum.empty()) << c.what;
        // Filled in the map's own iteration order and compared as a sequence, so the order of the
        // entries in the manifest counts too.
        DigestsByPath expectedManifest;
        for (auto it = checksums.cbegin(); it != checksums.cend(); ++it)
            expectedManifest.emplace_back(it.key(), it.value());
        EXPECT_EQ(archive.manifest.remoteAttachmentManifest, expectedManifest) << c.what;

        // Only the image the head lacks was uploaded; the lock names them all.
        const QString dir = sync::kSyncAttachmentsDir + QLatin1Char('/');
        EXPECT_FALSE(store->objects().contains(dir + objectA)) << c.what;
        // A missing object would come back as an empty array, which differs from b, so this also
        // proves that the object exists.
        EXPECT_EQ(store->objects().value(dir + objectB), b) << c.what;
        // The lock's name is the whole archive name with ".json" added, ending in ".zorvel.json".
        // That is how a lock is matched to its archive.
        const std::optional<QByteArray> lockBytes =
            test::await(store->getObjectOrNull(QStringLiteral("sync/conflict_refs/") + name + QStringLiteral(".json")));
        // Stops the test before the optional is dereferenced below.
        ASSERT_TRUE(lockBytes) << c.what;
        const auto lock = sync::ConflictAttachmentRefLock::fromJson(jsontext::Json::parse(lockBytes->toStdString()));
        EXPECT_EQ(lock.conflictFileName(), name);
        EXPECT_EQ(lock.createdAtMs(), f.clockMs);
        // Two names in the first case and three in the second: the image missing on disk is locked
        // too, although this device had no bytes to upload for it.
        EXPECT_EQ(lock.attachmentFiles().size(), checksums.size()) << c.what;
        EXPECT_TRUE(lock.attachmentFiles().contains(objectA) && lock.attachmentFiles().contains(objectB)) << c.what;
        EXPECT_EQ(lock.attachmentManifest().size(), static_cast<size_t>(checksums.size())) << c.what;
        // The lock is new, so no deletion of the cloud archive has been noted in it yet.
        EXPECT_FALSE(lock.cloudArchiveDeletedAtMs()) << c.what;
    }
}

TEST(ConflictProtectionTest, SmallImagesAllOnDiskGoIntoTheArchive)
{
    test::LocalBackupFixture f;
    auto store = std::make_shared<CountingStore>();
    const QByteArray a(1000, 'a');
    test::LocalBackupFixture::writeAt(f.attachments + QStringLiteral("/a.jpg"), a);
    archive::AttachmentDigests checksums;
    checksums.insert(QStringLiteral("attachments/a.jpg"), QString::fromLatin1(test::sha256HexOf(a)));

    // No head is given here. With one image of 1000 bytes, present on disk, neither reason for
    // leaving images out applies.
    const QString name = test::await(f.service->restoreJob().archiveLocalSnapshotAsConflictProtection(
        checksums, test::await(f.service->archives().exportAll22Tables()), settings(), store));
    const archive::VerifiedZorvelArchive archive =
        archive::unpackAndVerifyZorvelArchive(test::readFile(f.backups + QLatin1Char('/') + name));
    EXPECT_TRUE(archive.manifest.includeAttachments);
    // Must hold before element 0 is read.
    ASSERT_EQ(archive.attachments.size(), 1u);
    EXPECT_EQ(archive.attachments[0].second, a);
    EXPECT_TRUE(archive.manifest.remoteAttachmentManifest.empty());
    // The image travels inside the archive, so no separate object may be left in the store.
    EXPECT_TRUE(store->objects().isEmpty());
}

TEST(ConflictProtectionTest, TheArchiveWrittenThroughAFileHasTheBytesOfTheRowsPackedInMemory)
{
    struct Case {
        const char* what;
        bool imageMissing; // a referenced image not on disk: the images stay in the store
    };
    const Case cases[] = {{"images in the archive", false}, {"images in the store", true}};
    for (const Case& c : cases) {
        test::LocalBackupFixture f;
        const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray("photo").repeated(50);
        // The attachment service picks the file name, so the record and the digest map have to use
        // the one it returns.
        const QString image = f.saveImage(photo);
        f.saveRecord(1250, {image});
        f.saveRecord(300);
        auto store = std::make_shared<CountingStore>();
        archive::AttachmentDigests checksums;
        checksums.insert(QStringLiteral("attachments/") + image, QString::fromLatin1(test::sha256HexOf(photo)));
        if (c.imageMissing)
            checksums.insert(QStringLiteral("attachments/gone.jpg"), QString(64, QLatin1Char('c')));
        // Exported once, after both records are saved. The archive on disk and the one packed in
        // memory are built from these same rows.
        const archive::SnapshotRows tables = test::await(f.service->archives().exportAll22Tables());

        const QString name = test::await(
            f.service->restoreJob().archiveLocalSnapshotAsConflictProtection(checksums, tables, settings(), store));
        archive::AttachmentBytes images;
        if (!c.imageMissing)
            images.insert(QStringLiteral("attachments/") + image, photo);
        // Byte equality needs the same creation time, so the clock must not move between the two
        // packings. With an image missing, the flag is false, the image map is empty and the
        // digests take the place of the bytes, as in the archive under test.
        const archive::PackedZorvelBackup inMemory = c.imageMissing
            ? archive::packZorvelArchive(f.clockMs, false, tables, {}, checksums)
            : archive::packZorvelArchive(f.clockMs, true, tables, images);
        EXPECT_EQ(test::readFile(f.backups + QLatin1Char('/') + name), inMemory.bytes) << c.what;
        // The listing includes hidden files, so a temporary file left beside the finished archive
        // would fail this.
        EXPECT_EQ(test::LocalBackupFixture::filesIn(f.backups), QStringList{name}) << c.what;
    }
}

TEST(ConflictProtectionTest, ASeedOnlyDeviceMeetingAnOrphanArchivesOnlyTheRemoteSnapshot)
{
    test::LocalBackupFixture f;
    auto store = std::make_shared<CountingStore>();
    const QByteArray orphan = test::archiveAt(1000);
    // Built from the real digest of the archive, since these bytes are not searched for a fixed
    // prefix as in the orphan test above.
    const QString orphanName = QStringLiteral("conflict_remote")
        + QString::fromLatin1(test::sha256HexOf(orphan).left(2)) + QStringLiteral("_20240305_070809.zorvel");

    // The flag is true here and false in the test of unchanged data. There is also no head, only
    // the orphan bytes.
    const sync::CloudSyncOutcome outcome = test::await(f.service->restoreJob().preserveConflictAndReport(
        store, test::await(f.service->syncEngine().getSyncCursor()), true, {}, QString(64, QLatin1Char('a')),
        test::await(f.service->archives().exportAll22Tables()), orphan, std::nullopt, settings()));
    EXPECT_EQ(outcome.status, sync::CloudSyncStatus::conflict);
    EXPECT_EQ(outcome.conflictFileName, orphanName);
    // Exactly one name, locally and in the cloud: an archive of the local side would show up as a
    // second one carrying the device id.
    EXPECT_EQ(conflictArchivesIn(f.backups), QStringList{orphanName});
    EXPECT_EQ(cloudBackupNames(*store), QStringList{orphanName});
    EXPECT_EQ(store->backupWrites, 1);
    // Read back from the engine, so the remote archive's name has been stored and not just
    // returned.
    EXPECT_EQ(test::await(f.service->syncEngine().getSyncCursor()).lastConflictFileName, orphanName);
}

} // namespace
} // namespace zm::backup
