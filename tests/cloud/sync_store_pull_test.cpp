// Pulls and merge runs against the three real stores: only the image that
// differs is fetched, a mismatching image or archive changes nothing, what
// a pull clears and repairs, local writes during the replacement, a merge
// the remote already holds, a head moving before the merge is published,
// a merge without an ancestor, and a device that stopped between the commit
// and the image swap.
#include "cloud/sync_store_fixture.h"

#include "domain/sync/attachment_objects.h"

#include <QCoro/QCoroTimer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QUuid>

namespace zm::test {
namespace {

using SyncStorePullTest = SyncStoreTest;

// The update sets each name to itself, so the run sees a ledger write while the values stay the
// same. A digest taken before the run can therefore still be compared with one taken after it.
QCoro::Task<> touchLedger(db::AppDatabase& database)
{
    auto touch = [](db::Connection& c) { c.execute(QStringLiteral("UPDATE account_book SET name = name")); };
    co_await database.write(std::move(touch));
}

// The revision archives the device wrote (PUT) since the proxy's reset.
QStringList revisionWrites(const SyncPeerFolder& folder)
{
    // Gives bare file names in request order. A seen request does not say which device sent it, so
    // the list belongs to one device only if no other device synced since the reset.
    QStringList out;
    for (const SyncSeenRequest& r : folder.requests()) {
        if (r.method == QLatin1String("PUT") && r.path.contains(QStringLiteral("/sync/revisions/")))
            out << r.path.section(QLatin1Char('/'), -1);
    }
    return out;
}

// A and B both at revision 1 (one record of A's).
struct TwoDevices {
    // The order matters: A has to push before B can pull, and B has nothing of its own yet, so its
    // first run is a plain pull. The checks are EXPECT because gtest's ASSERT macros return from
    // the function and cannot be used in a constructor.
    explicit TwoDevices(const SyncPeerFolder& folder) : a(folder), b(folder)
    {
        a.f.saveRecord(1200);
        EXPECT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
        EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);
    }
    SyncPeerDevice a, b;
};

// An object name is built from the file name and a content hash, so retouching image two gives it
// a new object while image one keeps the object B has already fetched. No record is edited here:
// the changed image bytes alone make A's second run a push.
TEST_P(SyncStorePullTest, APullFetchesAndSwapsOnlyTheImageThatDiffers)
{
    SyncPeerDevice a(folder);
    const QString one = a.f.saveImage("image one");
    const QString two = a.f.saveImage("image two");
    a.f.saveRecord(1200, {one, two});
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    SyncPeerDevice b(folder);
    ASSERT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);
    // Only the second image's content changes.
    LocalBackupFixture::writeAt(a.f.attachments + QLatin1Char('/') + two, "image two, retouched");
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    // Reset after A's push, so that the reads counted below come from B's second pull alone and
    // not from its first one, which fetched both images.
    folder.resetProxy();
    ASSERT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);
    int imageReads = 0;
    for (const SyncSeenRequest& r : folder.requests())
        imageReads += r.method == QLatin1String("GET") && r.path.contains(QStringLiteral("/sync/attachments/"));
    EXPECT_EQ(imageReads, 1);
    EXPECT_EQ(test::readFile(b.f.attachments + QLatin1Char('/') + two), QByteArray("image two, retouched"));
    EXPECT_EQ(test::readFile(b.f.attachments + QLatin1Char('/') + one), QByteArray("image one"));
    EXPECT_EQ(b.digest(), folder.head()->dataSha256());
}

// Both cases show that a pull verifies what it downloaded before it touches the device. They
// differ in the failure reported: corruptData for a wrong image, remoteUnavailable for a snapshot
// that does not fit its head, since that may be an update still in progress.
TEST_P(SyncStorePullTest, AMismatchingImageOrArchiveRefusesThePullAndChangesNothing)
{
    struct Case {
        const char* what;
        bool tamperImage;
    };
    for (const Case& c : {Case{"image object overwritten", true}, Case{"archive of other data", false}}) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder of its own, because the damage done by the first would otherwise
        // still be there for the second.
        const SyncPeerFolder here(GetParam());
        SyncPeerDevice a(here);
        a.f.saveRecord(1200, {a.f.saveImage("receipt")});
        ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
        // Both forms of the head are taken while revision 1 is current: the JSON is written back
        // later, the parsed one names the image object and the archive path.
        const QJsonObject first = here.headJson();
        const sync::CloudSyncHead head = *here.head();
        QString message;
        FailureCode code;
        if (c.tamperImage) {
            const QString object = head.attachmentFiles().front();
            here.put(sync::kSyncAttachmentsDir + QLatin1Char('/') + object, "other bytes");
            code = FailureCode::corruptData;
            message = QStringLiteral("远端同步附件哈希校验失败（") + object + QStringLiteral("），已拒绝拉取覆盖");
        } else {
            // The head of revision 1 over an archive holding another record.
            a.f.saveRecord(300);
            ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
            // Here the current head is still revision 2, so its archive is copied over the path of
            // revision 1. The old head may only be put back after this copy, or the archive would
            // be copied onto itself. The result is a readable archive whose data does not have the
            // hash the head states.
            here.put(head.databasePath(), *here.get(here.head()->databasePath()));
            here.putHeadJson(first);
            code = FailureCode::remoteUnavailable;
            message = QStringLiteral("远端同步快照正在更新或校验不一致，请稍后重试");
        }
        // B is created only after the damage, so this is its first run. Zero records, revision 0
        // and an empty image folder are its untouched starting state.
        SyncPeerDevice b(here);
        test::expectFailure([&] { b.sync(); }, code, message);
        EXPECT_EQ(b.records(), 0);
        EXPECT_EQ(b.cursor().lastSyncedRevision, 0);
        EXPECT_TRUE(LocalBackupFixture::filesIn(b.f.attachments).isEmpty());
    }
}

// Preferences that describe the old local data must not survive its replacement. Three of them are
// removed, while the current book is kept as a setting and moved to a book that exists.
TEST_P(SyncStorePullTest, APullClearsDeviceStateAndPointsAtAPulledBook)
{
    SyncPeerDevice a(folder);
    a.f.saveRecord(1200);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    SyncPeerDevice b(folder);
    b.f.saveRecord(700); // journal rows of its own
    ASSERT_GT(b.count(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), 0);
    storePreference(b.f, db::prefs::periodicLastCheck, QStringLiteral("5"));
    storePreference(b.f, db::prefs::autoBillRecentCaptures, QStringLiteral("[]"));
    storePreference(b.f, db::prefs::budgetMode.of(1), QStringLiteral("1"));
    // No book has this id in the pulled ledger. The later count over account_book proves that the
    // new value names a real row, without fixing which one.
    storePreference(b.f, db::prefs::currentBookId, QStringLiteral("99"));
    // B holds a record but has never synced, so the run is told explicitly to take the remote
    // data.
    ASSERT_EQ(b.sync(sync::SyncConflictResolution::useRemote).status, sync::CloudSyncStatus::pulled);
    EXPECT_FALSE(preference(b.f, db::prefs::periodicLastCheck));
    EXPECT_FALSE(preference(b.f, db::prefs::autoBillRecentCaptures));
    EXPECT_FALSE(preference(b.f, db::prefs::budgetMode.of(1)));
    const std::optional<QString> book = preference(b.f, db::prefs::currentBookId);
    ASSERT_TRUE(book);
    EXPECT_EQ(b.count(QStringLiteral("SELECT COUNT(*) FROM account_book WHERE id = ") + *book), 1);
    EXPECT_EQ(b.count(QStringLiteral("SELECT COUNT(*) FROM zm_write_command")), 0);
    EXPECT_EQ(b.digest(), folder.head()->dataSha256());
}

// A local write lands before every replacing transaction: a pull and the
// local apply of a merge restart, the fourth attempt stops the run.
TEST_P(SyncStorePullTest, LocalWritesBeforeTheReplacementRestartTheRunThenStopIt)
{
    // Without a record of its own B simply pulls revision 2; with one it has to merge. Both ways
    // end in a replacing transaction, and both must notice a write that came in after the run read
    // the ledger.
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merge" : "pull");
        const SyncPeerFolder here(GetParam());
        TwoDevices d(here);
        d.a.f.saveRecord(300);
        ASSERT_EQ(d.a.sync().status, sync::CloudSyncStatus::pushed);
        if (merge)
            d.b.f.saveRecord(700);
        const QString before = d.b.digest();
        const qint64 records = d.b.records();
        int writes = 0;
        // Runs before each replacing transaction, so no attempt finds the ledger as it was read.
        // The count of 4 is the first attempt plus three restarts.
        d.b.f.faults->beforeSyncReplace = [&]() -> QCoro::Task<> {
            ++writes;
            co_await touchLedger(*d.b.f.database);
        };
        test::expectFailure([&] { d.b.sync(); }, FailureCode::conflict,
                            QStringLiteral("同步期间本地账本持续写入，已中止覆写以保护新账单，请稍后重试"));
        EXPECT_EQ(writes, 4);
        EXPECT_EQ(d.b.records(), records);
        EXPECT_EQ(d.b.digest(), before);
        EXPECT_EQ(d.b.cursor().lastSyncedRevision, 1);
        // The hook would stop the next run in the same way, so it has to go before the retry.
        d.b.f.faults->beforeSyncReplace = nullptr;
        // Nothing lost: the next run ends with every record on B.
        d.b.sync();
        // The pull ends with the shared record and A's 300, which makes 2; the merge adds B's 700,
        // which makes 3.
        EXPECT_EQ(d.b.records(), merge ? 3 : 2);
        EXPECT_EQ(d.b.digest(), here.head()->dataSha256());
    }
}

// Records added on both sides do not touch the same row, so they merge without asking. The
// revisions count up: 1 is shared, 2 is A's 300, 3 is the merge that B publishes.
TEST_P(SyncStorePullTest, TwoNewRecordsAreMergedIntoTheNextRevisionAndAppliedInPlace)
{
    TwoDevices d(folder);
    d.a.f.saveRecord(300);
    ASSERT_EQ(d.a.sync().status, sync::CloudSyncStatus::pushed);
    d.b.f.saveRecord(700);
    // Taken before the run because the merge changes B's data. The new head must name this digest
    // as the merged parent, which is what ties revision 3 to the state B had.
    const QString local = d.b.digest();
    std::vector<bool> replaced;
    // The returned handle is held until the end of the test, and the vector is declared before it
    // so that it outlives the callback writing to it.
    auto watch = d.b.f.database->watchDatabaseReplaced(
        [&](db::DatabaseReplacedEvent e) { replaced.push_back(e.isFullReplace); });
    const sync::CloudSyncOutcome merged = d.b.sync();
    ASSERT_EQ(merged.status, sync::CloudSyncStatus::pushed);
    EXPECT_TRUE(merged.merged);
    const sync::CloudSyncHead head = *folder.head();
    EXPECT_EQ(head.revision(), 3);
    EXPECT_EQ(head.recentRevisions().back().mergedParentSha(), local);
    EXPECT_EQ(d.b.records(), 3);
    EXPECT_EQ(d.b.digest(), head.dataSha256());
    // A's record arrived as a row change, not a whole replacement.
    test::await(QCoro::sleepFor(std::chrono::milliseconds(10)));
    EXPECT_EQ(replaced, std::vector<bool>{false});
    // A has changed nothing since revision 2, so it takes the merge as an ordinary pull and ends
    // on the same digest.
    EXPECT_EQ(d.a.sync().status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(d.a.digest(), head.dataSha256());
}

// The interrupted run leaves revision 3 on the remote while B still has its old data. The head's
// merged parent equals B's digest, so the remote already contains everything B has, and a second
// merge would only publish the same records again.
TEST_P(SyncStorePullTest, AMergeTheRemoteAlreadyHoldsIsPulledWithoutUploading)
{
    TwoDevices d(folder);
    d.a.f.saveRecord(300);
    ASSERT_EQ(d.a.sync().status, sync::CloudSyncStatus::pushed);
    d.b.f.saveRecord(700);
    const QString local = d.b.digest();
    // The merge is published, then the local apply fails.
    d.b.f.faults->beforeSyncReplace = []() -> QCoro::Task<> {
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("磁盘已满"));
        // Never reached, but it makes the lambda a coroutine: the failure is then carried by the
        // task and raised where the hook is awaited, not thrown by the call itself.
        co_return;
    };
    test::expectFailure([&] { d.b.sync(); }, FailureCode::storageUnavailable, QStringLiteral("磁盘已满"));
    d.b.f.faults->beforeSyncReplace = nullptr;
    const sync::CloudSyncHead merged = *folder.head();
    ASSERT_EQ(merged.revision(), 3);
    EXPECT_EQ(merged.recentRevisions().back().mergedParentSha(), local);
    EXPECT_EQ(d.b.digest(), local);

    folder.resetProxy();
    const sync::CloudSyncOutcome outcome = d.b.sync();
    EXPECT_EQ(outcome.status, sync::CloudSyncStatus::pulled);
    // The check covers uploads of any kind, so the head, the images and the archive must all be
    // left as the first run wrote them.
    for (const SyncSeenRequest& r : folder.requests())
        EXPECT_NE(r.method, QStringLiteral("PUT")) << r.path.toStdString();
    EXPECT_EQ(d.b.records(), 3);
    EXPECT_EQ(d.b.digest(), merged.dataSha256());
    EXPECT_EQ(d.b.cursor().lastSyncedRevision, 3);
}

TEST_P(SyncStorePullTest, AHeadMovingBeforeTheMergeIsPublishedIsMergedAgainInstead)
{
    // The head B reads first is A's revision 2; C commits 3 before B's merge
    // would be published.
    TwoDevices d(folder);
    d.a.f.saveRecord(300);
    ASSERT_EQ(d.a.sync().status, sync::CloudSyncStatus::pushed);
    // Kept before C publishes revision 3, so that the proxy can later serve this older head to B.
    const QJsonObject second = folder.headJson();
    // C has to pull revision 2 first; its own record then goes out as an ordinary push of revision
    // 3.
    SyncPeerDevice c(folder);
    ASSERT_EQ(c.sync().status, sync::CloudSyncStatus::pulled);
    c.f.saveRecord(500);
    ASSERT_EQ(c.sync().status, sync::CloudSyncStatus::pushed);
    d.b.f.saveRecord(700);
    folder.resetProxy();
    QJsonObject rule{{QStringLiteral("method"), QStringLiteral("GET")},
                     {QStringLiteral("path_suffix"), sync::kSyncHeadPath},
                     {QStringLiteral("action"), QStringLiteral("respond")},
                     {QStringLiteral("status"), 200},
                     {QStringLiteral("body"), QString::fromUtf8(QJsonDocument(second).toJson())}};
    // The proxy answers a read of the head with revision 2 while the store really holds 3. B
    // therefore plans a merge into revision 3, finds that number taken, and has to merge again on
    // top of C's data, which gives 4.
    folder.setRules(QString::fromUtf8(QJsonDocument(QJsonArray{rule}).toJson(QJsonDocument::Compact)));
    const sync::CloudSyncOutcome outcome = d.b.sync();
    EXPECT_EQ(outcome.status, sync::CloudSyncStatus::pushed);
    EXPECT_TRUE(outcome.merged);
    ASSERT_TRUE(outcome.head);
    EXPECT_EQ(outcome.head->revision(), 4);
    // The merge against revision 2 was never uploaded.
    const QStringList written = revisionWrites(folder);
    ASSERT_EQ(written.size(), 1) << written.join(QLatin1Char(' ')).toStdString();
    // A single archive, named for revision 4, shows that the outdated merge was dropped before its
    // upload and left no stray file behind.
    EXPECT_TRUE(written.front().startsWith(QStringLiteral("db_r4_")));
    // The four are the shared 1200, A's 300, C's 500 and B's 700.
    EXPECT_EQ(d.b.records(), 4);
}

// B's own record turns the run into a merge, which has its own refusal message. The image is
// checked before the merge is published or applied: the head stays at 2, and B keeps its two
// records and its cursor at 1.
TEST_P(SyncStorePullTest, ATamperedImageRefusesTheMergeBeforeAnythingLocalChanges)
{
    TwoDevices d(folder);
    d.a.f.saveRecord(300, {d.a.f.saveImage("receipt")});
    ASSERT_EQ(d.a.sync().status, sync::CloudSyncStatus::pushed);
    const QString object = folder.head()->attachmentFiles().front();
    folder.put(sync::kSyncAttachmentsDir + QLatin1Char('/') + object, "other bytes");
    d.b.f.saveRecord(700);
    const QString before = d.b.digest();
    test::expectFailure([&] { d.b.sync(); }, FailureCode::corruptData,
                        QStringLiteral("远端同步附件哈希校验失败（") + object + QStringLiteral("），已拒绝合并"));
    EXPECT_EQ(d.b.digest(), before);
    EXPECT_EQ(d.b.records(), 2);
    EXPECT_EQ(d.b.cursor().lastSyncedRevision, 1);
    EXPECT_TRUE(LocalBackupFixture::filesIn(d.b.f.attachments).isEmpty());
    EXPECT_EQ(folder.head()->revision(), 2);
}

TEST_P(SyncStorePullTest, WithoutAnAncestorADivergenceIsArchivedOnceUntilResolved)
{
    TwoDevices d(folder);
    // Must be read now, because after A's next push the head names the archive of revision 2.
    const QString firstRevision = folder.head()->databasePath();
    d.a.f.saveRecord(300);
    ASSERT_EQ(d.a.sync().status, sync::CloudSyncStatus::pushed);
    d.b.f.saveRecord(700);
    // No local base, and the last synced revision pruned remotely.
    ASSERT_TRUE(QDir(test::await(d.b.f.service->syncEngine().syncBaseDirectory())).removeRecursively());
    folder.remove(firstRevision);

    // An exit run meeting the divergence reports that nothing ran.
    EXPECT_FALSE(d.b.automatic(sync::AutoTriggerSource::exit));
    const sync::CloudSyncOutcome conflict = d.b.sync();
    ASSERT_EQ(conflict.status, sync::CloudSyncStatus::conflict);
    ASSERT_TRUE(conflict.conflictFileName);
    const QString name = *conflict.conflictFileName;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^conflict_[a-z0-9]{1,8}_\\d{8}_\\d{6}(_\\d+)?\\.zorvel$"))
                    .match(name)
                    .hasMatch())
        << name.toStdString();
    // The archive is stored under the same name on the remote, at the top of the folder and not
    // below "sync", which is why the listing further down uses an empty directory.
    EXPECT_TRUE(folder.get(name));
    // Searches the whole directory of the device, so a second archive written anywhere below it
    // would also be found.
    QStringList local;
    for (QDirIterator it(d.b.f.dir.path(), {QStringLiteral("conflict_*.zorvel")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        local << QFileInfo(it.next()).fileName();
    EXPECT_EQ(local, QStringList{name});
    // A rerun keeps the one archive.
    EXPECT_EQ(d.b.sync().conflictFileName, name);
    QStringList remoteConflicts;
    for (const QString& file : folder.list(QString())) {
        if (file.startsWith(QStringLiteral("conflict_")))
            remoteConflicts << file;
    }
    EXPECT_EQ(remoteConflicts, QStringList{name});
    EXPECT_EQ(d.b.sync(sync::SyncConflictResolution::useRemote).status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(d.b.digest(), folder.head()->dataSha256());
}

// The one record's id on a device.
QString onlyRecordId(SyncPeerDevice& device)
{
    // Takes the first row without an ORDER BY, so the id is only certain while the device holds a
    // single record. Call it before adding others, as the tests below do.
    return test::await(device.f.database->read([](db::Connection& c) {
        return std::get<QString>(c.select(QStringLiteral("SELECT record_id FROM record")).at(0).at(0));
    }));
}

// Gives the record `id` the amount `minor` through the ledger's door.
void editAmount(SyncPeerDevice& device, const QString& id, qint64 minor)
{
    // Everything but the amount is fixed, so two devices editing the same record differ in that
    // one field.
    ledger::RecordDraft draft;
    draft.money = Money::minor(minor);
    draft.bookId = 1;
    draft.recordTime = 1709622489000;
    draft.categoryId = 1;
    test::await(device.f.ledgerService->updateRecord(QUuid::createUuid().toString(QUuid::WithoutBraces), id, draft));
}

// Unlike two added records, two different amounts for one record leave no answer that keeps both.
// With the common base still available the run must still stop: no revision is uploaded, B's
// ledger stays as it is, and its state is archived.
TEST_P(SyncStorePullTest, BothEditingOneAmountIsAConflictArchivedOnceUntilResolved)
{
    TwoDevices d(folder);
    const QString id = onlyRecordId(d.a);
    editAmount(d.a, id, 500);
    ASSERT_EQ(d.a.sync().status, sync::CloudSyncStatus::pushed);
    editAmount(d.b, id, 900);
    const QString local = d.b.digest();
    folder.resetProxy();
    const sync::CloudSyncOutcome conflict = d.b.sync();
    ASSERT_EQ(conflict.status, sync::CloudSyncStatus::conflict);
    EXPECT_FALSE(conflict.merged);
    EXPECT_TRUE(revisionWrites(folder).isEmpty());
    ASSERT_TRUE(conflict.conflictFileName);
    const QString name = *conflict.conflictFileName;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^conflict_[a-z0-9]{1,8}_\\d{8}_\\d{6}(_\\d+)?\\.zorvel$"))
                    .match(name)
                    .hasMatch())
        << name.toStdString();
    EXPECT_EQ(d.b.digest(), local);
    QStringList archives;
    for (QDirIterator it(d.b.f.dir.path(), {QStringLiteral("conflict_*.zorvel")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        archives << QFileInfo(it.next()).fileName();
    EXPECT_EQ(archives, QStringList{name});
    EXPECT_TRUE(folder.get(name));
    // A rerun writes no second archive; useRemote then takes A's amount.
    EXPECT_EQ(d.b.sync().conflictFileName, name);
    int remoteArchives = 0;
    for (const QString& file : folder.list(QString()))
        remoteArchives += file.startsWith(QStringLiteral("conflict_"));
    EXPECT_EQ(remoteArchives, 1);
    EXPECT_EQ(d.b.sync(sync::SyncConflictResolution::useRemote).status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(d.b.digest(), folder.head()->dataSha256());
    // B's 900 is given up for A's 500, so both devices end with identical data.
    EXPECT_EQ(d.b.digest(), d.a.digest());
}

// Two profiles: A adds a bill and edits the shared one, then syncs; B adds
// its own and edits the same one: a conflict, which B settles by
// overwriting the cloud. A changed nothing since, so its next sync takes B's
// data, and says that B overwrote the cloud rather than reporting a pull;
// the pull after B's next ordinary push is a plain one again.
TEST_P(SyncStorePullTest, APullAfterAnotherDevicesOverwriteNamesThatDevice)
{
    TwoDevices d(folder);
    // Read before A adds its second record, while there is only one row to choose from.
    const QString id = onlyRecordId(d.a);
    d.a.f.saveRecord(1500);
    editAmount(d.a, id, 810000);
    ASSERT_EQ(d.a.sync().status, sync::CloudSyncStatus::pushed);
    d.b.f.saveRecord(800);
    editAmount(d.b, id, 820000);
    ASSERT_EQ(d.b.sync().status, sync::CloudSyncStatus::conflict);
    const sync::CloudSyncOutcome overwrite = d.b.sync(sync::SyncConflictResolution::useLocal);
    ASSERT_EQ(overwrite.status, sync::CloudSyncStatus::pushed);
    // The device that overwrites gets no such notice itself; the name is meant for those who
    // receive the data.
    EXPECT_FALSE(overwrite.overwrittenByDevice);

    const QString bName = test::await(d.b.f.service->cloudSettings().getCloudSyncSettings()).deviceName();
    ASSERT_FALSE(bName.isEmpty());
    const sync::CloudSyncOutcome replaced = d.a.sync();
    ASSERT_EQ(replaced.status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(replaced.overwrittenByDevice, bName);
    EXPECT_EQ(d.a.digest(), d.b.digest());
    // A's 1500 went with the overwritten revision. What remains is the shared record, now at B's
    // 820000, and B's 800.
    EXPECT_EQ(d.a.records(), 2);

    d.b.f.saveRecord(100);
    ASSERT_EQ(d.b.sync().status, sync::CloudSyncStatus::pushed);
    const sync::CloudSyncOutcome plain = d.a.sync();
    EXPECT_EQ(plain.status, sync::CloudSyncStatus::pulled);
    // The notice belongs to the overwriting revision alone and must not stick to the pulls that
    // come after it.
    EXPECT_FALSE(plain.overwrittenByDevice);
}

TEST_P(SyncStorePullTest, ADeviceStoppedBetweenCommitAndSwapFetchesTheImagesNextSession)
{
    SyncPeerDevice a(folder);
    const QString image = a.f.saveImage("receipt");
    a.f.saveRecord(1200, {image});
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    const QString object = folder.head()->attachmentFiles().front();
    SyncPeerDevice b(folder);
    // The process stops right after the replacing transaction: no swap, no
    // base, no cursor.
    b.f.faults->afterSyncCommitted = []() -> QCoro::Task<> {
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("进程已终止"));
        co_return;
    };
    test::expectFailure([&] { b.sync(); }, FailureCode::storageUnavailable, QStringLiteral("进程已终止"));
    // The record is committed but its image is not there yet. This is the gap the next session has
    // to close.
    EXPECT_EQ(b.records(), 1);
    EXPECT_FALSE(QFileInfo::exists(b.f.attachments + QLatin1Char('/') + image));

    // A new service over the same files: its session fetches the image, the
    // run only moves the cursor.
    const QString attachments = b.f.attachments, backups = b.f.backups;
    // Replacing the service discards what the old one held in memory, while the database and the
    // directories stay. Whatever the new session knows about the missing image must come from
    // there.
    b.f.service = std::make_unique<backup::ZorvelBackupService>(
        b.f.database, b.f.reminders, b.f.fileAccess, backup::ZorvelBackupService::HttpClientFactory(),
        [backups]() -> QCoro::Task<QString> { co_return backups; },
        [attachments]() -> QCoro::Task<QString> { co_return attachments; }, b.f.credentials);
    folder.configure(*b.f.service);
    // Reset here so that the single read of the image object is known to come from the new
    // session.
    folder.resetProxy();
    const sync::CloudSyncOutcome outcome = b.sync();
    // The committed data already equals the head, so there is nothing left to pull. The image
    // therefore has to arrive through the pending manifest, which must be gone once the image is
    // in place.
    EXPECT_EQ(outcome.status, sync::CloudSyncStatus::alreadyUpToDate);
    EXPECT_EQ(test::readFile(b.f.attachments + QLatin1Char('/') + image), QByteArray("receipt"));
    EXPECT_EQ(folder.count(QStringLiteral("GET"), object), 1);
    EXPECT_EQ(b.cursor().lastSyncedRevision, 1);
    EXPECT_FALSE(test::await(b.f.service->syncEngine().readPendingRemoteAttachmentManifest()));
    EXPECT_EQ(b.digest(), folder.head()->dataSha256());
}

// The rename fails after the new rows are committed. Watchers still have to hear of the
// replacement, exactly once, and a digest cached from the old rows must not be used again.
TEST_P(SyncStorePullTest, ASwapFailingAfterTheCommitAnnouncesOnceAndDropsTheCachedDigest)
{
    SyncPeerDevice a(folder);
    a.f.saveRecord(1200, {a.f.saveImage("receipt")});
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    SyncPeerDevice b(folder);
    int announcements = 0;
    auto watch = b.f.database->watchDatabaseReplaced([&](db::DatabaseReplacedEvent) { ++announcements; });
    b.f.faults->beforeStagedRename = [](const QString&) {
        throw Failure(FailureCode::storageUnavailable, QStringLiteral("重命名失败"));
    };
    test::expectFailure([&] { b.sync(); }, FailureCode::storageUnavailable, QStringLiteral("重命名失败"));
    test::await(QCoro::sleepFor(std::chrono::milliseconds(10)));
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(b.records(), 1);
    // The counter grows by one only if the summary is computed from the tables again. An unchanged
    // value would mean that the cached digest outlived the replacement.
    const int reads = b.f.service->syncEngine().summaryTableReads();
    test::await(b.f.service->syncEngine().computeLocalSyncSnapshotSummary());
    EXPECT_EQ(b.f.service->syncEngine().summaryTableReads(), reads + 1);
    b.f.faults->beforeStagedRename = nullptr;
    b.sync();
    EXPECT_EQ(b.digest(), folder.head()->dataSha256());
}

// Device A publishes revision 1 with one image; the head is then removed and
// the archive moved to `orphanPath`, its record's images column set to
// `images` when given. Gives A's digest.
QString moveArchiveToOrphan(const SyncPeerFolder& folder, const QString& orphanPath,
                            const std::optional<QString>& images = std::nullopt)
{
    SyncPeerDevice a(folder);
    a.f.saveRecord(1200, {a.f.saveImage("receipt one")});
    EXPECT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    // Head and archive are both read before anything is removed, since the head is what gives the
    // archive's path. The image objects stay in the folder.
    const sync::CloudSyncHead head = *folder.head();
    QByteArray archive = *folder.get(head.databasePath());
    if (images) {
        jsontext::Json tables = archive::unpackAndVerifyZorvelArchive(archive).tables.toJson();
        // Index 0 is certain to exist because A saved one record. The archive is packed again
        // afterwards, so it is valid in itself and only its content is unusual.
        tables["record"][0]["images"] = images->toStdString();
        archive = archive::packZorvelArchive(a.f.clockMs, false, tables).bytes;
    }
    folder.remove(sync::kSyncHeadPath);
    folder.remove(head.databasePath());
    folder.put(orphanPath, archive);
    // This is the digest of the data as A published it. With `images` given the archive no longer
    // matches it, so it is of use only to callers that leave the column alone.
    return head.dataSha256();
}

TEST_P(SyncStorePullTest, AnOrphanRevisionIsPulledAtItsRevisionAndRepublished)
{
    // A published this data as revision 1, but without a head only the file name states a
    // revision. The 7 expected below, in B's cursor and in the new head, is taken from that name.
    const QString digest = moveArchiveToOrphan(folder, QStringLiteral("sync/revisions/db_r7_0123456789abcdef.zorvel"));
    SyncPeerDevice b(folder);
    b.f.saveRecord(700);
    // B has a record of its own and no common history with the orphan, so it must not choose a
    // side by itself.
    EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::conflict);
    const sync::CloudSyncOutcome pulled = b.sync(sync::SyncConflictResolution::useRemote);
    EXPECT_EQ(pulled.status, sync::CloudSyncStatus::pulled);
    EXPECT_EQ(b.digest(), digest);
    EXPECT_EQ(b.cursor().lastSyncedRevision, 7);
    const std::optional<sync::CloudSyncHead> head = folder.head();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->revision(), 7);
    EXPECT_EQ(head->dataSha256(), digest);
    EXPECT_TRUE(folder.get(head->databasePath()));
    // The head that B wrote and the cursor it stored have to agree, or this run would pull or push
    // once more.
    EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
}

// Both paths end in x.jpg, so an image known only by its file name could belong to either. The
// pull is refused as a whole: B stays empty and no head is published.
TEST_P(SyncStorePullTest, AnOrphanNamingTwoPathsOfOneFileNameIsRefused)
{
    moveArchiveToOrphan(folder, QStringLiteral("sync/revisions/db_r7_0123456789abcdef.zorvel"),
                        QStringLiteral("a/x.jpg,b/x.jpg"));
    SyncPeerDevice b(folder);
    test::expectFailure(
        [&] { b.sync(sync::SyncConflictResolution::useRemote); }, FailureCode::conflict,
        QStringLiteral("远端孤立快照存在多处同名附件路径碰撞（x.jpg），为防止错配请从历史完整备份恢复"));
    EXPECT_EQ(b.records(), 0);
    EXPECT_FALSE(folder.head());
}

TEST_P(SyncStorePullTest, ALegacyDatabaseFileIsAConflictUntilResolvedEitherWay)
{
    for (const bool useRemote : {true, false}) {
        SCOPED_TRACE(useRemote ? "useRemote" : "useLocal");
        const SyncPeerFolder here(GetParam());
        // This file name carries no revision number, so either choice starts the count at 1, in
        // contrast to the orphan above, which keeps its 7.
        const QString remote = moveArchiveToOrphan(here, QStringLiteral("sync/latest_db.zorvel"));
        SyncPeerDevice b(here);
        b.f.saveRecord(700);
        const QString local = b.digest();
        const sync::CloudSyncOutcome conflict = b.sync();
        EXPECT_EQ(conflict.status, sync::CloudSyncStatus::conflict);
        EXPECT_TRUE(conflict.conflictFileName);
        // Reporting the conflict must not publish anything; a head appears only once one side has
        // been chosen.
        EXPECT_FALSE(here.head());
        const sync::CloudSyncOutcome resolved =
            b.sync(useRemote ? sync::SyncConflictResolution::useRemote : sync::SyncConflictResolution::useLocal);
        EXPECT_EQ(resolved.status, useRemote ? sync::CloudSyncStatus::pulled : sync::CloudSyncStatus::pushed);
        ASSERT_TRUE(here.head());
        EXPECT_EQ(here.head()->revision(), 1);
        EXPECT_EQ(b.digest(), useRemote ? remote : local);
        EXPECT_EQ(b.cursor().lastSyncedRevision, 1);
    }
}

// Runs each test of the suite once per store. The expectations are the same for all three, so a
// new test should not rely on the behaviour of a single store, and one that needs a second clean
// folder can build it from GetParam().
INSTANTIATE_TEST_SUITE_P(Stores, SyncStorePullTest,
                         ::testing::Values(SyncPeerKind::apacheDefaultEtags, SyncPeerKind::apacheDigestEtags,
                                           SyncPeerKind::s3),
                         syncPeerName);

} // namespace
} // namespace zm::test
