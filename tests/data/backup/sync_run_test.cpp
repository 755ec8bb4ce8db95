// The sync run over one in-memory folder shared by two devices: the
// decision's dispatch, the push's write order and head fields, the pull's
// checks and its commit sequence, the guard against local writes, and the
// mends (an overwritten revision, exit runs, failures after the commit).
#include "data/backup/local_backup_fixture.h"

#include "domain/sync/attachment_objects.h"
#include "support/failure_expect.h"

#include <QCoro/QCoroTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// The in-memory store logging every object write in order.
class RecordingStore final : public sync::InMemoryCloudStore {
public:
    using sync::InMemoryCloudStore::InMemoryCloudStore;
    QStringList writes;
    QCoro::Task<> putObject(QString path, QByteArray bytes, QString contentType,
                            sync::TransferProgress onProgress) override
    {
        writes << path;
        co_await sync::InMemoryCloudStore::putObject(path, bytes, contentType, onProgress);
    }
    void overwrite(const QString& path, const QByteArray& bytes)
    {
        test::await(sync::InMemoryCloudStore::putObject(path, bytes, sync::kOctetStream, {}));
    }
    // While set, reads of conflict reference locks fail as a network error.
    bool failLockReads = false;
    QCoro::Task<std::optional<QByteArray>> getObjectOrNull(QString path) override
    {
        if (failLockReads && path.startsWith(QStringLiteral("sync/conflict_refs/")))
            throw Failure(FailureCode::remoteUnavailable, QStringLiteral("网络连接失败"));
        co_return co_await sync::InMemoryCloudStore::getObjectOrNull(path);
    }
};

// One device: its own database and support directory, the shared folder.
struct Device {
    explicit Device(std::shared_ptr<RecordingStore> folder) : store(std::move(folder))
    {
        f.webDavStore = store;
        f.configureWebDav();
        const sync::CloudSyncSettings settings = test::await(f.service->cloudSettings().getCloudSyncSettings());
        test::await(f.service->cloudSettings().saveCloudSyncSettings(
            settings.copyWith({.backend = sync::CloudBackendType::webdav})));
    }
    sync::CloudSyncOutcome sync(std::optional<sync::SyncConflictResolution> resolution = std::nullopt)
    {
        return test::await(f.service->syncEngine().syncNow({}, resolution));
    }
    sync::CloudSyncHead head() const
    {
        const QByteArray bytes = store->objects().value(sync::kSyncHeadPath);
        return sync::CloudSyncHead::fromJson(jsontext::Json::parse(bytes.toStdString()));
    }
    QString digest() { return test::await(f.service->syncEngine().computeCanonicalStateDigest()); }
    qint64 records()
    {
        return test::await(f.database->read([](db::Connection& c) {
            return std::get<qint64>(c.select(QStringLiteral("SELECT COUNT(*) FROM record")).at(0).at(0));
        }));
    }

    // A new service over the same files, as after a restart of the process.
    void restart()
    {
        const QString attachments = f.attachments, backups = f.backups;
        f.service = std::make_unique<backup::ZorvelBackupService>(
            f.database, f.reminders, f.fileAccess, backup::ZorvelBackupService::HttpClientFactory(),
            [backups]() -> QCoro::Task<QString> { co_return backups; },
            [attachments]() -> QCoro::Task<QString> { co_return attachments; }, f.credentials);
        sync::CloudStoreFactories factories;
        factories.webDavTarget = [this](const sync::WebDavConfig&, net::HttpClientFactory, sync::Clock) {
            return f.webDavStore;
        };
        f.service->cloudSettings().setCloudStoreFactories(factories);
    }

    LocalBackupFixture f;
    std::shared_ptr<RecordingStore> store;
};

std::shared_ptr<RecordingStore> newFolder() { return std::make_shared<RecordingStore>(QStringLiteral("dav")); }

TEST(SyncRunTest, WithoutABackendTheRunFailsBeforeAnyRequest)
{
    LocalBackupFixture f;
    QList<bool> events;
    auto watch = f.service->syncEngine().watchSyncInProgress([&](bool on) { events << on; });
    test::expectFailure([&] { test::await(f.service->syncEngine().syncNow()); }, FailureCode::validation,
                        QStringLiteral("尚未启用云同步通道，请先选择 WebDAV 或 S3 对象存储"));
    EXPECT_EQ(events, (QList<bool>{false, true, false}));
    EXPECT_EQ(f.service->syncEngine().syncSessionCount(), 0);
}

TEST(SyncRunTest, FirstPushSendsImagesThenArchiveThenHead)
{
    auto folder = newFolder();
    Device a(folder);
    const QString one = a.f.saveImage("image one");
    const QString two = a.f.saveImage("image two");
    a.f.saveRecord(1200, {one, two});
    const sync::CloudSyncOutcome first = a.sync();
    EXPECT_EQ(first.status, sync::CloudSyncStatus::pushed);
    // (An archive backup at the root may follow the head.)
    ASSERT_GE(folder->writes.size(), 4);
    EXPECT_TRUE(folder->writes[0].startsWith(sync::kSyncAttachmentsDir));
    EXPECT_TRUE(folder->writes[1].startsWith(sync::kSyncAttachmentsDir));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^sync/revisions/db_r1_[0-9a-f]{16}\\.zorvel$"))
                    .match(folder->writes[2])
                    .hasMatch());
    EXPECT_EQ(folder->writes[3], sync::kSyncHeadPath);
    const sync::CloudSyncHead head = a.head();
    EXPECT_EQ(head.revision(), 1);
    EXPECT_EQ(head.lastNonIncrementalRevision(), 1);
    EXPECT_EQ(head.dataSha256(), a.digest());
    EXPECT_EQ(head.attachmentFiles().size(), 2);

    // Nothing changed: nothing written.
    folder->writes.clear();
    EXPECT_EQ(a.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
    EXPECT_TRUE(folder->writes.isEmpty());

    // A later push keeps the non-incremental revision and extends the history.
    a.f.saveRecord(300);
    const sync::CloudSyncOutcome second = a.sync();
    EXPECT_EQ(second.status, sync::CloudSyncStatus::pushed);
    EXPECT_EQ(a.head().revision(), 2);
    EXPECT_EQ(a.head().lastNonIncrementalRevision(), 1);
    EXPECT_EQ(a.head().recentRevisions().back().rev(), 2);
    // A forced push starts a new non-incremental line.
    a.f.saveRecord(400);
    EXPECT_EQ(a.sync(sync::SyncConflictResolution::useLocal).status, sync::CloudSyncStatus::pushed);
    EXPECT_EQ(a.head().revision(), 3);
    EXPECT_EQ(a.head().lastNonIncrementalRevision(), 3);
}

TEST(SyncRunTest, AFreshDevicePullsAndReachesTheHeadsDigest)
{
    auto folder = newFolder();
    Device a(folder);
    const QString image = a.f.saveImage("receipt");
    a.f.saveRecord(1200, {image});
    a.sync();
    Device b(folder);
    storePreference(b.f, db::prefs::periodicLastCheck, QStringLiteral("5"));
    std::vector<bool> replaced;
    auto replacedWatch =
        b.f.database->watchDatabaseReplaced([&](db::DatabaseReplacedEvent e) { replaced.push_back(e.isFullReplace); });
    const sync::CloudSyncOutcome pulled = b.sync();
    EXPECT_EQ(pulled.status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(b.digest(), a.head().dataSha256());
    EXPECT_EQ(b.records(), 1);
    EXPECT_FALSE(preference(b.f, db::prefs::periodicLastCheck));
    EXPECT_EQ(preference(b.f, db::prefs::currentBookId), QStringLiteral("1"));
    test::await(QCoro::sleepFor(std::chrono::milliseconds(10)));
    EXPECT_EQ(replaced, std::vector<bool>{true});
    EXPECT_TRUE(QFileInfo::exists(b.f.attachments + QLatin1Char('/') + image));
    EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
}

TEST(SyncRunTest, ATamperedImageObjectRefusesThePull)
{
    auto folder = newFolder();
    Device a(folder);
    a.f.saveRecord(1200, {a.f.saveImage("receipt")});
    a.sync();
    const QString object = a.head().attachmentFiles().front();
    folder->overwrite(sync::kSyncAttachmentsDir + QLatin1Char('/') + object, "other bytes");
    Device c(folder);
    test::expectFailure([&] { c.sync(); }, FailureCode::corruptData,
                        QStringLiteral("远端同步附件哈希校验失败（") + object + QStringLiteral("），已拒绝拉取覆盖"));
    EXPECT_EQ(c.records(), 0);
    EXPECT_EQ(test::await(c.f.service->syncEngine().getSyncCursor()).lastSyncedRevision, 0);
}

TEST(SyncRunTest, LocalWritesDuringThePullRestartItAndFinallyStopIt)
{
    auto folder = newFolder();
    Device a(folder);
    a.f.saveRecord(1200);
    a.sync();
    Device b(folder);
    // A business write that leaves the data as it was: the decision stays a
    // pull, only the write generation moves.
    int writes = 0;
    b.f.faults->beforeSyncReplace = [&]() -> QCoro::Task<> {
        ++writes;
        auto touch = [](db::Connection& c) { c.execute(QStringLiteral("UPDATE account_book SET name = name")); };
        co_await b.f.database->write(std::move(touch));
    };
    test::expectFailure([&] { b.sync(); }, FailureCode::conflict,
                        QStringLiteral("同步期间本地账本持续写入，已中止覆写以保护新账单，请稍后重试"));
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(b.records(), 0);
    EXPECT_EQ(test::await(b.f.service->syncEngine().getSyncCursor()).lastSyncedRevision, 0);

    // One race only: the next attempt pulls.
    writes = 0;
    b.f.faults->beforeSyncReplace = [&]() -> QCoro::Task<> {
        if (++writes == 1) {
            auto touch = [](db::Connection& c) { c.execute(QStringLiteral("UPDATE account_book SET name = name")); };
            co_await b.f.database->write(std::move(touch));
        }
    };
    EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(b.records(), 1);
}

TEST(SyncRunTest, TwoNewRecordsAreMergedAndPublished)
{
    auto folder = newFolder();
    Device a(folder);
    a.f.saveRecord(1200);
    a.sync();
    Device b(folder);
    b.sync();
    a.f.saveRecord(300);
    a.sync();
    b.f.saveRecord(700);
    const QString bLocal = b.digest();
    const sync::CloudSyncOutcome merged = b.sync();
    EXPECT_EQ(merged.status, sync::CloudSyncStatus::pushed);
    EXPECT_TRUE(merged.merged);
    EXPECT_EQ(b.head().revision(), 3);
    EXPECT_EQ(b.head().recentRevisions().back().mergedParentSha(), bLocal);
    EXPECT_EQ(b.records(), 3);
    EXPECT_EQ(b.digest(), b.head().dataSha256());
    EXPECT_EQ(a.sync().status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(a.records(), 3);
    EXPECT_EQ(a.digest(), b.digest());
}

TEST(SyncRunTest, WithoutAnAncestorBothSidesChangedGivesAConflictArchiveOnce)
{
    auto folder = newFolder();
    Device a(folder);
    a.f.saveRecord(1200);
    a.sync();
    const QString firstRevision = a.head().databasePath();
    Device b(folder);
    b.sync();
    a.f.saveRecord(300);
    a.sync();
    b.f.saveRecord(700);
    // No local base and the last synced revision pruned remotely.
    ASSERT_TRUE(QDir(test::await(b.f.service->syncEngine().syncBaseDirectory())).removeRecursively());
    test::await(folder->deleteObject(firstRevision));
    const sync::CloudSyncOutcome conflict = b.sync();
    ASSERT_EQ(conflict.status, sync::CloudSyncStatus::conflict);
    ASSERT_TRUE(conflict.conflictFileName);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^conflict_[a-z0-9]{1,8}_\\d{8}_\\d{6}(_\\d+)?\\.zorvel$"))
                    .match(*conflict.conflictFileName)
                    .hasMatch());
    EXPECT_TRUE(folder->objects().contains(*conflict.conflictFileName));
    EXPECT_EQ(b.sync().conflictFileName, conflict.conflictFileName);

    // An exit run meeting the divergence reports that nothing ran.
    auto exitRun = b.f.service->syncEngine().syncNowUnlocked(true, {}, sync::AutoTriggerSource::exit);
    EXPECT_FALSE(test::await(std::move(exitRun)));

    // useRemote reaches the head's digest.
    EXPECT_EQ(b.sync(sync::SyncConflictResolution::useRemote).status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(b.digest(), a.head().dataSha256());
}

TEST(SyncRunTest, ARevisionOverwrittenByAnotherDeviceIsAConflictNotAPull)
{
    auto folder = newFolder();
    Device a(folder);
    a.f.saveRecord(1200);
    a.sync();
    // B works on a copy of the folder at revision 1 and commits its own
    // revision 2; its head lands last on the shared folder.
    auto copy = newFolder();
    for (auto it = folder->objects().cbegin(); it != folder->objects().cend(); ++it)
        copy->overwrite(it.key(), it.value());
    Device b(copy);
    b.sync();
    a.f.saveRecord(300);
    a.sync();
    b.f.saveRecord(700);
    ASSERT_EQ(b.sync().status, sync::CloudSyncStatus::pushed);
    ASSERT_EQ(a.head().revision(), 2);
    for (auto it = copy->objects().cbegin(); it != copy->objects().cend(); ++it) {
        if (it.key() == sync::kSyncHeadPath || it.key().startsWith(sync::kSyncRevisionsDir))
            folder->overwrite(it.key(), it.value());
    }
    const QString aDigest = a.digest();
    const sync::CloudSyncOutcome outcome = a.sync();
    EXPECT_EQ(outcome.status, sync::CloudSyncStatus::conflict);
    EXPECT_EQ(a.records(), 2);
    EXPECT_EQ(a.digest(), aDigest);
    EXPECT_TRUE(outcome.conflictFileName);
}

TEST(SyncRunTest, AFailureAfterTheCommitStillAnnouncesTheReplacement)
{
    auto folder = newFolder();
    Device a(folder);
    a.f.saveRecord(1200);
    a.sync();
    Device b(folder);
    const int readsBefore = b.f.service->syncEngine().summaryTableReads();
    int announcements = 0;
    auto replacedWatch = b.f.database->watchDatabaseReplaced([&](db::DatabaseReplacedEvent) { ++announcements; });
    b.f.faults->afterSyncCommitted = []() -> QCoro::Task<> {
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("切换本地附件目录失败，已自动回滚原附件数据"));
        co_return;
    };
    test::expectFailure([&] { b.sync(); }, FailureCode::storageUnavailable,
                        QStringLiteral("切换本地附件目录失败，已自动回滚原附件数据"));
    test::await(QCoro::sleepFor(std::chrono::milliseconds(10)));
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(b.records(), 1);
    // The digest cache was dropped: the next summary reads the tables.
    const int readsAfterRun = b.f.service->syncEngine().summaryTableReads();
    EXPECT_GT(readsAfterRun, readsBefore);
    test::await(b.f.service->syncEngine().computeLocalSyncSnapshotSummary());
    EXPECT_EQ(b.f.service->syncEngine().summaryTableReads(), readsAfterRun + 1);
    b.f.faults->afterSyncCommitted = nullptr;
    EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
}

// A pull stopped right after its commit has made the pulled revision the
// base in the same transaction: a record the other device deletes afterwards
// stays deleted on both, instead of coming back as this device's addition.
TEST(SyncRunTest, APullStoppedAfterItsCommitKeepsALaterDeletionOnTheOtherDevice)
{
    auto folder = newFolder();
    Device a(folder);
    a.f.saveRecord(1200);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    Device b(folder);
    ASSERT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);
    a.f.saveRecord(300);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);

    b.f.faults->afterSyncCommitted = []() -> QCoro::Task<> {
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("进程已终止"));
        co_return;
    };
    test::expectFailure([&] { b.sync(); }, FailureCode::storageUnavailable, QStringLiteral("进程已终止"));
    ASSERT_EQ(b.records(), 2);
    const sync::LocalSyncCursor cursor = test::await(b.f.service->syncEngine().getSyncCursor());
    EXPECT_EQ(cursor.lastSyncedRevision, 2);
    EXPECT_EQ(cursor.lastSyncedDataSha256.value_or(QString()).toLower(), a.head().dataSha256().toLower());

    const QString added = test::await(a.f.database->read([](db::Connection& c) {
        return std::get<QString>(
            c.select(QStringLiteral("SELECT record_id FROM record WHERE money_minor = 300")).at(0).at(0));
    }));
    test::await(a.f.ledgerService->deleteRecord(QUuid::createUuid().toString(QUuid::WithoutBraces), added));
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);

    b.restart();
    const sync::CloudSyncOutcome pulled = b.sync();
    EXPECT_EQ(pulled.status, sync::CloudSyncStatus::pulled);
    EXPECT_FALSE(pulled.merged);
    EXPECT_EQ(b.records(), 1);
    EXPECT_EQ(a.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
    EXPECT_EQ(a.records(), 1);
}

// Texts stored before lone surrogates were refused (a record remark, a
// category name, a tag name) reach the merge's copy of the tables as the
// export writes them: the merged revision holds the database's texts, its
// digest is the one the summary computes over the same rows, and the other
// device pulls the same bytes.
TEST(SyncRunTest, LoneSurrogatesKeepTheirTextThroughAMerge)
{
    auto folder = newFolder();
    Device a(folder);
    a.f.saveRecord(1200);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    Device b(folder);
    ASSERT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);

    const QString remark = QStringLiteral("ab") + QChar(0xd800) + QStringLiteral("cd");
    const QString category = QStringLiteral("餐饮") + QChar(0xdc01);
    const QString tag = QChar(0xdbff) + QStringLiteral("出差");
    const QString tagId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    test::await(b.f.database->write([remark, category, tag, tagId](db::Connection& c) {
        c.execute(QStringLiteral("UPDATE record SET remark = ?"), {remark});
        c.execute(QStringLiteral("UPDATE record_category SET name = ? WHERE id = 1"), {category});
        c.execute(QStringLiteral("INSERT INTO tag(tag_id, name) VALUES (?, ?)"), {tagId, tag});
    }));
    a.f.saveRecord(300);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);

    const QString before = b.digest();
    const sync::CloudSyncOutcome merged = b.sync();
    ASSERT_EQ(merged.status, sync::CloudSyncStatus::pushed);
    EXPECT_TRUE(merged.merged);
    EXPECT_NE(b.digest(), before);
    EXPECT_EQ(b.digest(), b.head().dataSha256());
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(a.digest(), b.digest());
    const auto texts = [tagId](Device& d) {
        return test::await(d.f.database->read([tagId](db::Connection& c) {
            return QStringList{
                std::get<QString>(
                    c.select(QStringLiteral("SELECT remark FROM record WHERE money_minor = 1200")).at(0).at(0)),
                std::get<QString>(
                    c.select(QStringLiteral("SELECT name FROM record_category WHERE id = 1")).at(0).at(0)),
                std::get<QString>(
                    c.select(QStringLiteral("SELECT name FROM tag WHERE tag_id = ?"), {tagId}).at(0).at(0))};
        }));
    };
    EXPECT_EQ(texts(b), (QStringList{remark, category, tag}));
    EXPECT_EQ(texts(a), (QStringList{remark, category, tag}));
}

// With the sync's archive on (its default), the first push also writes an
// archive backup: the cloud listing marks it as the sync's, and an archive
// saved by hand is not marked.
TEST(SyncRunTest, TheArchiveAPushWritesIsListedAsTheSyncs)
{
    auto folder = newFolder();
    Device a(folder);
    a.f.saveRecord(1200);
    const sync::CloudSyncOutcome pushed = a.sync();
    ASSERT_EQ(pushed.status, sync::CloudSyncStatus::pushed);
    ASSERT_TRUE(pushed.archiveFileName);
    const backup::BackupFileMetadata manual = test::await(a.f.service->archives().uploadToActiveCloudBackup());
    const std::vector<backup::BackupFileMetadata> listed = test::await(a.f.service->targets().listWebDavBackups());
    ASSERT_EQ(listed.size(), 2u);
    for (const backup::BackupFileMetadata& item : listed) {
        SCOPED_TRACE(item.fileName.toStdString());
        EXPECT_EQ(item.syncArchive, item.fileName == *pushed.archiveFileName);
    }
    EXPECT_NE(manual.fileName, *pushed.archiveFileName);
}

// The bar follows the work: once the archive is down (or up) it is no
// longer shown full while the checks and the replacement run, but without
// a measure (0 of 0), which the page draws as an indeterminate bar.
TEST(SyncRunTest, AfterTheTransferTheProgressHasNoMeasure)
{
    using Step = std::pair<qint64, qint64>;
    QList<Step> steps;
    const auto progress = [&steps](qint64 sent, qint64 total) { steps.append({sent, total}); };
    const auto expectFullThenUnmeasured = [&steps] {
        ASSERT_GE(steps.size(), 2);
        const Step whole = steps.at(steps.size() - 2);
        EXPECT_GT(whole.second, 0);
        EXPECT_EQ(whole.first, whole.second);
        EXPECT_EQ(steps.last(), (Step{0, 0}));
    };
    auto folder = newFolder();
    Device a(folder);
    a.f.saveRecord(1200);
    ASSERT_EQ(test::await(a.f.service->syncEngine().syncNow(progress)).status, sync::CloudSyncStatus::pushed);
    expectFullThenUnmeasured();
    steps.clear();
    Device b(folder);
    ASSERT_EQ(test::await(b.f.service->syncEngine().syncNow(progress)).status, sync::CloudSyncStatus::pulled);
    expectFullThenUnmeasured();
}

// A merge that stops between its commit and the image swap, with and
// without the pending list a restore left (one the run's own fetch could not
// settle because the reference lock was out of reach): the next session
// fetches the merged images and finds the data up to date.
TEST(SyncRunTest, AMergeStoppedBeforeTheImageSwapFetchesItsImagesNextSession)
{
    for (const bool restoreLeftAList : {false, true}) {
        SCOPED_TRACE(restoreLeftAList ? "with a pending list" : "without a pending list");
        auto folder = newFolder();
        Device a(folder);
        a.f.saveRecord(1200);
        a.sync();
        Device b(folder);
        ASSERT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);
        const archive::AttachmentDigests restoreList{
            {QStringLiteral("attachments/ghost.jpg"), QString(64, QLatin1Char('a'))}};
        const QString restoreSource = QStringLiteral("conflict_20240305_070809.zorvel");
        if (restoreLeftAList) {
            folder->failLockReads = true;
            test::await(b.f.service->syncEngine().savePendingRemoteAttachmentManifest(restoreList, restoreSource));
        }

        const QString image = a.f.saveImage("new receipt");
        a.f.saveRecord(300, {image});
        ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
        b.f.saveRecord(700);
        b.f.faults->afterSyncCommitted = []() -> QCoro::Task<> {
            throw Failure(FailureCode::storageUnavailable, QStringLiteral("进程已终止"));
            co_return;
        };
        test::expectFailure([&] { b.sync(); }, FailureCode::storageUnavailable, QStringLiteral("进程已终止"));
        ASSERT_EQ(b.records(), 3);
        EXPECT_FALSE(QFileInfo::exists(b.f.attachments + QLatin1Char('/') + image));
        const std::optional<sync::PendingRemoteAttachmentManifest> pending =
            test::await(b.f.service->syncEngine().readPendingRemoteAttachmentManifest());
        ASSERT_TRUE(pending);
        EXPECT_TRUE(pending->manifest.contains(QStringLiteral("attachments/") + image));
        EXPECT_EQ(pending->manifest.contains(QStringLiteral("attachments/ghost.jpg")), restoreLeftAList);

        b.restart();
        EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
        EXPECT_EQ(test::readFile(b.f.attachments + QLatin1Char('/') + image), QByteArray("new receipt"));
        EXPECT_EQ(b.digest(), b.head().dataSha256());
        EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
    }
}

// A merge that completes puts the restore's pending list back as it was.
TEST(SyncRunTest, ACompletedMergeKeepsThePendingListARestoreLeft)
{
    auto folder = newFolder();
    Device a(folder);
    a.f.saveRecord(1200);
    a.sync();
    Device b(folder);
    ASSERT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);
    folder->failLockReads = true;
    const archive::AttachmentDigests restoreList{
        {QStringLiteral("attachments/ghost.jpg"), QString(64, QLatin1Char('a'))}};
    const QString restoreSource = QStringLiteral("conflict_20240305_070809.zorvel");
    test::await(b.f.service->syncEngine().savePendingRemoteAttachmentManifest(restoreList, restoreSource));
    const QString image = a.f.saveImage("new receipt");
    a.f.saveRecord(300, {image});
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    b.f.saveRecord(700);
    const sync::CloudSyncOutcome merged = b.sync();
    EXPECT_TRUE(merged.merged);
    EXPECT_EQ(test::readFile(b.f.attachments + QLatin1Char('/') + image), QByteArray("new receipt"));
    b.restart();
    const std::optional<sync::PendingRemoteAttachmentManifest> pending =
        test::await(b.f.service->syncEngine().readPendingRemoteAttachmentManifest());
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->manifest, restoreList);
    EXPECT_EQ(pending->sourceFileName, restoreSource);
}

} // namespace
} // namespace zm::test
