// Sync runs against the three real stores (Apache with default and with
// digest ETags, S3 through the verifying proxy): the order of a push's
// writes, the head's revisions and non-incremental revision, a push racing
// another device's commit, the images a push looks up, the conditional read
// of an unchanged device, a cursor of another folder, and the self-heal of a
// revision archive deleted by hand.
#include "cloud/sync_store_fixture.h"

#include "domain/sync/attachment_objects.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

namespace zm::test {
namespace {

using SyncStoreRunTest = SyncStoreTest;

// The head document `object` moved to `revision` with `nonIncremental` as
// its last non-incremental revision and a history ending in `revision`.
QJsonObject movedHead(QJsonObject object, qint64 revision, qint64 nonIncremental)
{
    // The object is passed by value, so the caller's document stays as it was. Its digest, archive
    // path and attachment list are kept, so a moved head still describes the same data under
    // another number.
    object.insert(QStringLiteral("revision"), revision);
    object.insert(QStringLiteral("lastNonIncrementalRevision"), nonIncremental);
    QJsonArray history;
    // The source head must have at least one history entry, since last() needs a non-empty array.
    // That entry is reused with only its rev changed: movedHead(first, 5, 3) yields a history of
    // exactly one entry, with rev 5.
    QJsonObject entry = object.value(QStringLiteral("recentRevisions")).toArray().last().toObject();
    entry.insert(QStringLiteral("rev"), revision);
    history.append(entry);
    object.insert(QStringLiteral("recentRevisions"), history);
    return object;
}

// A proxy rule answering the next head read with `object` (what a device
// sees before another one commits).
QString staleHeadRule(const QJsonObject& object)
{
    // This rule sets no "times", unlike the rules below that have to answer more than one read. It
    // covers a single stale read, after which the device sees the head the store really holds.
    QJsonObject rule;
    rule.insert(QStringLiteral("method"), QStringLiteral("GET"));
    rule.insert(QStringLiteral("path_suffix"), sync::kSyncHeadPath);
    rule.insert(QStringLiteral("action"), QStringLiteral("respond"));
    rule.insert(QStringLiteral("status"), 200);
    rule.insert(QStringLiteral("headers"), QJsonObject{{QStringLiteral("Content-Type"), "application/json"}});
    rule.insert(QStringLiteral("body"), QString::fromUtf8(QJsonDocument(object).toJson()));
    // The proxy takes a list of rules, so even a single one is wrapped in an array; setting "[]"
    // clears the list.
    return QString::fromUtf8(QJsonDocument(QJsonArray{rule}).toJson(QJsonDocument::Compact));
}

// The order matters because the head names the archive and the images. Were it written first,
// another device could read it and follow it to objects that are not there yet.
TEST_P(SyncStoreRunTest, TheFirstPushSendsTheImagesThenTheArchiveThenTheHead)
{
    SyncPeerDevice a(folder);
    a.f.saveRecord(1200, {a.f.saveImage("image one"), a.f.saveImage("image two")});
    folder.resetProxy();
    const sync::CloudSyncOutcome first = a.sync();
    ASSERT_EQ(first.status, sync::CloudSyncStatus::pushed);
    // Each path is cut to its first two segments, so the image and archive names drop out and only
    // the directory is compared. A PUT to "sync/head.json.tmp" also counts as "sync/head.json",
    // which lets one expected list serve both WebDAV and S3.
    QStringList puts;
    for (const SyncSeenRequest& r : folder.requests()) {
        // (WebDAV writes a ".tmp" name, then moves it into place.)
        if (r.method == QLatin1String("PUT"))
            puts << r.relative.section(QLatin1Char('/'), 0, 1).remove(QRegularExpression(QStringLiteral("\\.tmp$")));
    }
    // (An archive backup at the root may follow the head.)
    ASSERT_GE(puts.size(), 4) << puts.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(puts.mid(0, 4),
              (QStringList{QStringLiteral("sync/attachments"), QStringLiteral("sync/attachments"),
                           QStringLiteral("sync/revisions"), QStringLiteral("sync/head.json")}))
        << puts.join(QLatin1Char(' ')).toStdString();
    const std::optional<sync::CloudSyncHead> head = folder.head();
    ASSERT_TRUE(head);
    // A first push has no earlier revision to build on, so revision 1 is also the start of the
    // non-incremental line.
    EXPECT_EQ(head->revision(), 1);
    EXPECT_EQ(head->lastNonIncrementalRevision(), 1);
    EXPECT_EQ(head->attachmentFiles().size(), 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^sync/revisions/db_r1_[0-9a-f]{16}\\.zorvel$"))
                    .match(head->databasePath())
                    .hasMatch());
    // The head carries the digest of the device's own state, and pushing leaves that state
    // unchanged, so the two can be compared after the run.
    EXPECT_EQ(head->dataSha256(), a.digest());
}

// The head is rewritten by hand between pushes to reach higher numbers without making that many
// commits. The digest in it stays the device's own, so only the numbers look new to the device.
TEST_P(SyncStoreRunTest, PushesNumberTheHeadAndKeepOrRestartTheNonIncrementalLine)
{
    SyncPeerDevice a(folder);
    a.f.saveRecord(1200);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    const QJsonObject first = folder.headJson();

    // Head 5 with 3: an incremental push commits 6 with 3.
    folder.putHeadJson(movedHead(first, 5, 3));
    // This run has to come before the next record is saved. The data still matches the head's
    // digest, so nothing is sent; with the record saved first, the device would face a local
    // change and an unseen head at once.
    EXPECT_EQ(a.sync().status, sync::CloudSyncStatus::alreadyUpToDate); // the cursor moves to 5
    a.f.saveRecord(300);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    std::optional<sync::CloudSyncHead> head = folder.head();
    ASSERT_TRUE(head);
    // The push adds one to the head it builds on, 5 + 1 = 6, and carries the 3 over because an
    // ordinary push continues the existing line.
    EXPECT_EQ(head->revision(), 6);
    EXPECT_EQ(head->lastNonIncrementalRevision(), 3);
    EXPECT_EQ(head->recentRevisions().back().rev(), 6);

    // Forced on 5: 6 with 6.
    folder.putHeadJson(movedHead(folder.headJson(), 5, 3));
    a.f.saveRecord(400);
    // Choosing useLocal replaces the remote state instead of building on it, so the new revision
    // starts its own line: 5 + 1 = 6, and the last non-incremental revision becomes 6 instead of
    // staying 3.
    ASSERT_EQ(a.sync(sync::SyncConflictResolution::useLocal).status, sync::CloudSyncStatus::pushed);
    head = folder.head();
    EXPECT_EQ(head->revision(), 6);
    EXPECT_EQ(head->lastNonIncrementalRevision(), 6);

    // Forced while the head moves from 9 to 10: 11, written unconditionally.
    const QJsonObject current = folder.headJson();
    // The store really holds 10, while the rule set below shows the device 9 on its first read.
    folder.putHeadJson(movedHead(current, 10, 3));
    a.f.saveRecord(500);
    folder.resetProxy();
    folder.setRules(staleHeadRule(movedHead(current, 9, 3)));
    ASSERT_EQ(a.sync(sync::SyncConflictResolution::useLocal).status, sync::CloudSyncStatus::pushed);
    head = folder.head();
    // Counting from the stale 9 would have given 10, a number already taken. The result 11 shows
    // that the push numbered itself from the head really stored, 10 + 1.
    EXPECT_EQ(head->revision(), 11);
    EXPECT_EQ(head->lastNonIncrementalRevision(), 11);
    EXPECT_EQ(a.cursor().lastSyncedRevision, 11);
    for (const SyncSeenRequest& r : folder.requests()) {
        if (r.method == QLatin1String("PUT") && r.path.endsWith(sync::kSyncHeadPath)) {
            EXPECT_TRUE(r.ifMatch.isEmpty()) << r.ifMatch.toStdString();
        }
    }
}

// A and B at revision 1; the remote then moves on while A, with a change of
// its own, still reads revision 1 first.
TEST_P(SyncStoreRunTest, APushRacingAnotherCommitEndsInStepMergesOrArchives)
{
    struct Case {
        const char* what;
        bool sameData; // the other commit holds exactly A's data
        bool forcedOther; // the other commit starts a new non-incremental line
        // Serves both as the expected result and, when the data differs, as the choice between the
        // merge checks and the conflict checks at the end of the loop.
        sync::CloudSyncStatus status;
    };
    // In each case the remote ends at revision 2 while A's cursor says 1. Equal data leaves
    // nothing to send, a commit on the same line can be merged, and a forced commit moves the line
    // to 2, past A's cursor, so A must not merge.
    for (const Case& c : {Case{"same digest", true, false, sync::CloudSyncStatus::alreadyUpToDate},
                          Case{"other digest, mergeable", false, false, sync::CloudSyncStatus::pushed},
                          Case{"other digest, forced line", false, true, sync::CloudSyncStatus::conflict}}) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so revisions start at 1 again and no head or archive
        // carries over from the case before.
        const SyncPeerFolder here(GetParam());
        SyncPeerDevice a(here);
        a.f.saveRecord(1200);
        ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
        // Kept now, while the head is still at revision 1, to be served later as the stale answer.
        const QJsonObject first = here.headJson();
        // The cursor of revision 1, saved so that the same-data case can put it back after A has
        // moved on.
        sync::LocalSyncCursor before = a.cursor();
        a.f.saveRecord(300);
        // A makes the "other" commit itself and then gets its old cursor back, so revision 2 looks
        // like a foreign commit with exactly A's data. The conflict file name is planted to check
        // that the run clears it.
        if (c.sameData) {
            ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
            before.lastConflictFileName = QStringLiteral("conflict_a_20240305_070809.zorvel");
            test::await(a.f.service->syncEngine().saveSyncCursor(before));
        } else {
            // B pulls revision 1 before adding its record, so its own commit is revision 2. With
            // useLocal that commit also starts a new line at 2.
            SyncPeerDevice b(here);
            ASSERT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);
            b.f.saveRecord(700);
            ASSERT_EQ(
                b.sync(c.forcedOther ? std::optional(sync::SyncConflictResolution::useLocal) : std::nullopt).status,
                sync::CloudSyncStatus::pushed);
        }
        const qint64 remoteRevision = here.head()->revision();
        // A's first read shows revision 1, which matches its cursor, so it sets out to push. It
        // can learn of revision 2 only later in the same run.
        here.setRules(staleHeadRule(first));
        const sync::CloudSyncOutcome outcome = a.sync();
        here.setRules(QStringLiteral("[]"));
        EXPECT_EQ(outcome.status, c.status);
        const sync::LocalSyncCursor cursor = a.cursor();
        if (c.sameData) {
            EXPECT_EQ(cursor.lastSyncedRevision, 2);
            EXPECT_FALSE(cursor.lastConflictFileName);
            EXPECT_EQ(here.head()->revision(), remoteRevision);
        } else if (c.status == sync::CloudSyncStatus::pushed) {
            EXPECT_TRUE(outcome.merged);
            // The merge is published on top of B's commit, 2 + 1 = 3. A then holds three records:
            // the shared 1200, its own 300 and B's 700, and its digest equals the head's.
            EXPECT_EQ(here.head()->revision(), remoteRevision + 1);
            EXPECT_EQ(a.records(), 3);
            EXPECT_EQ(a.digest(), here.head()->dataSha256());
        } else {
            // In a conflict the head stays at B's revision and a file is left in the folder under
            // the reported name. A keeps its two records, 1200 and 300, without B's 700.
            ASSERT_TRUE(outcome.conflictFileName);
            EXPECT_TRUE(here.get(*outcome.conflictFileName));
            EXPECT_EQ(here.head()->revision(), remoteRevision);
            EXPECT_EQ(a.records(), 2);
        }
    }
}

// An image the current head already names is taken as present without asking the store; one that
// no head names must be confirmed before a new head may refer to it.
TEST_P(SyncStoreRunTest, APushLooksUpOnlyImagesNoHeadNames)
{
    SyncPeerDevice a(folder);
    const QString image = a.f.saveImage("receipt");
    a.f.saveRecord(1200, {image});
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    const QString object = folder.head()->attachmentFiles().front();
    SyncPeerDevice b(folder);
    ASSERT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);

    // B lost the file but still knows its digest (not fetched yet: the
    // store answers 404 for it); the head names it.
    const QString path = QStringLiteral("attachments/") + image;
    // The digest is computed from the local files, so it must be taken before the file is removed.
    // The manifest saved afterwards is then what still ties the path to this digest.
    const QString digest = test::await(b.f.service->syncEngine().collectLocalAttachmentChecksums()).value(path);
    ASSERT_FALSE(digest.isEmpty());
    ASSERT_TRUE(QFile::remove(b.f.attachments + QLatin1Char('/') + image));
    test::await(b.f.service->syncEngine().savePendingRemoteAttachmentManifest({{path, digest}}, std::nullopt));
    b.f.saveRecord(300);
    folder.setRules(
        QStringLiteral(R"([{"method":"GET","path_suffix":"%1","action":"respond","status":404,"times":-1}])")
            .arg(object));
    folder.resetProxy();
    // The push succeeds although the file is missing locally and reading it gives 404, because the
    // head already lists the object. The two counts below show that it was neither uploaded again
    // nor looked up.
    EXPECT_EQ(b.sync().status, sync::CloudSyncStatus::pushed);
    EXPECT_EQ(folder.count(QStringLiteral("PUT"), object), 0);
    EXPECT_EQ(folder.count(QStringLiteral("HEAD"), object), 0);
    folder.setRules(QStringLiteral("[]"));

    // An image named by no head is looked up, and its absence stops the push.
    b.f.saveRecord(400, {QStringLiteral("x.jpg")});
    // The manifest gains an entry for x.jpg with a made-up digest, next to the first image. No
    // file and no stored object stand behind it, so the lookup must fail.
    test::await(b.f.service->syncEngine().savePendingRemoteAttachmentManifest(
        {{path, digest}, {QStringLiteral("attachments/x.jpg"), QString(64, QLatin1Char('a'))}}, std::nullopt));
    const qint64 revision = folder.head()->revision();
    folder.resetProxy();
    // The failure names the missing path and asks the user to check the network and retry. Had the
    // push gone on, the new head would refer to an image that other devices cannot fetch.
    test::expectFailure([&] { b.sync(); }, FailureCode::storageUnavailable,
                        QStringLiteral("待同步账单引用的云端附件尚未就绪（attachments/x.jpg），请检查网络后重试"));
    EXPECT_GE(folder.count(
                  QStringLiteral("HEAD"),
                  sync::buildAttachmentObjectName(QStringLiteral("attachments/x.jpg"), QString(64, QLatin1Char('a')))),
              1);
    EXPECT_EQ(folder.head()->revision(), revision);
}

TEST_P(SyncStoreRunTest, AnUnchangedAutomaticRunEndsOnOneConditionalRead)
{
    if (!folder.reliableEtags())
        GTEST_SKIP() << "Apache's default ETags are never stored: no conditional read";
    SyncPeerDevice a(folder);
    a.f.saveRecord(1200);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    // Apache's ETag is weak for about a second after a write; a manual run
    // keeps it once it settled.
    QThread::msleep(1200);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
    // Without a stored ETag the automatic run would have nothing to make its read conditional
    // with, so the checks below depend on this.
    ASSERT_TRUE(a.cursor().lastRemoteHeadEtag);
    // Computing the summary once beforehand gets its table reads done before the counter is noted.
    // Any increase after that comes from the automatic run itself.
    test::await(a.f.service->syncEngine().computeLocalSyncSnapshotSummary());
    const int reads = a.f.service->syncEngine().summaryTableReads();
    folder.resetProxy();
    const std::optional<sync::CloudSyncOutcome> outcome = a.automatic();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, sync::CloudSyncStatus::alreadyUpToDate);
    // The outcome carries no head, because an unchanged answer to the conditional read brings no
    // document to parse.
    EXPECT_FALSE(outcome->head);
    EXPECT_EQ(a.f.service->syncEngine().summaryTableReads(), reads);
    const std::vector<SyncSeenRequest> seen = folder.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().method, QStringLiteral("GET"));
    EXPECT_TRUE(seen.front().path.endsWith(sync::kSyncHeadPath));
}

TEST_P(SyncStoreRunTest, ACursorOfAnotherFolderCountsAsNeverSynced)
{
    SyncPeerDevice owner(folder);
    owner.f.saveRecord(1200);
    ASSERT_EQ(owner.sync().status, sync::CloudSyncStatus::pushed);
    // A fresh device has no records to lose and may simply pull. One with a record of its own has
    // data the new folder has never seen, so it must stop at a conflict.
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh" : "with data");
        // The device synced with another folder first.
        const SyncPeerFolder other(GetParam());
        SyncPeerDevice d(other);
        if (!fresh)
            d.f.saveRecord(700);
        // Both folders now stand at revision 1, as does the device's cursor. The numbers alone
        // would suggest that the device is up to date with the owner's folder, so the cursor has
        // to be told apart by folder.
        ASSERT_EQ(d.sync().status, sync::CloudSyncStatus::pushed);
        folder.configure(*d.f.service);
        const sync::CloudSyncOutcome outcome = d.sync();
        EXPECT_EQ(outcome.status, fresh ? sync::CloudSyncStatus::pulled : sync::CloudSyncStatus::conflict);
        EXPECT_EQ(d.digest() == owner.digest(), fresh);
    }
}

// Unlike in the racing case, A sees the new head on its first read. The line at 2 is newer than
// A's cursor at 1, so A's change has no common line to merge along.
TEST_P(SyncStoreRunTest, AHeadStartingANewerNonIncrementalLineIsNeverMerged)
{
    SyncPeerDevice a(folder);
    a.f.saveRecord(1200);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    SyncPeerDevice b(folder);
    ASSERT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);
    b.f.saveRecord(700);
    ASSERT_EQ(b.sync(sync::SyncConflictResolution::useLocal).status, sync::CloudSyncStatus::pushed);
    ASSERT_EQ(folder.head()->lastNonIncrementalRevision(), 2);
    a.f.saveRecord(300);
    folder.resetProxy();
    const sync::CloudSyncOutcome outcome = a.sync();
    EXPECT_EQ(outcome.status, sync::CloudSyncStatus::conflict);
    EXPECT_FALSE(outcome.merged);
    EXPECT_EQ(folder.head()->revision(), 2);
    // A still holds 1200 and its own 300; B's 700 was not brought in.
    EXPECT_EQ(a.records(), 2);
    // Nothing was published.
    int revisionWrites = 0;
    // Each comparison adds 1 or 0. Only uploads below the revisions directory count, so other
    // writes of a conflict run do not disturb the check.
    for (const SyncSeenRequest& r : folder.requests())
        revisionWrites += r.method == QLatin1String("PUT") && r.path.contains(QStringLiteral("/sync/revisions/"));
    EXPECT_EQ(revisionWrites, 0);
}

TEST_P(SyncStoreRunTest, AManualRunRestoresARevisionArchiveDeletedByHand)
{
    SyncPeerDevice a(folder);
    a.f.saveRecord(1200);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    const QJsonObject head = folder.headJson();
    const QString path = folder.head()->databasePath();
    // Only the archive goes; the head keeps naming it, and A still holds the data that the head
    // describes.
    folder.remove(path);
    ASSERT_FALSE(folder.get(path));
    EXPECT_EQ(a.sync().status, sync::CloudSyncStatus::alreadyUpToDate);
    EXPECT_TRUE(folder.get(path));
    // The whole document is compared, so the archive came back under its old path without a new
    // revision or any other change to the head.
    EXPECT_EQ(folder.headJson(), head);
}

using SyncStoreDefaultEtagTest = SyncStoreTest;

// The record ids of a device, sorted.
QStringList recordIds(SyncPeerDevice& device)
{
    // Sorted in the query so that the list can be compared directly with the sorted ids taken from
    // the archive.
    return test::await(device.f.database->read([](db::Connection& c) {
        QStringList ids;
        for (const auto& row : c.select(QStringLiteral("SELECT record_id FROM record ORDER BY record_id")))
            ids << std::get<QString>(row.at(0));
        return ids;
    }));
}

// Apache's default ETags let two devices both commit revision 2 from 1; the
// device whose head was overwritten must not pull over what it published.
TEST_P(SyncStoreDefaultEtagTest, TwoCommitsOfOneRevisionLeaveTheOverwrittenDeviceAConflict)
{
    SyncPeerDevice a(folder);
    a.f.saveRecord(1200);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    SyncPeerDevice b(folder);
    ASSERT_EQ(b.sync().status, sync::CloudSyncStatus::pulled);
    const QJsonObject first = folder.headJson();
    a.f.saveRecord(300);
    ASSERT_EQ(a.sync().status, sync::CloudSyncStatus::pushed);
    // The ids A put into its revision 2, the records of 1200 and 300, noted before B overwrites
    // the head.
    const QStringList published = recordIds(a);
    // Both of B's head reads happen before A's head lands; B's lands last.
    b.f.saveRecord(700);
    // With "times" at 2 the rule covers both of B's head reads, so B still sees revision 1 when it
    // commits, and numbers its push 2 as A did.
    QJsonObject rule{{QStringLiteral("method"), QStringLiteral("GET")},
                     {QStringLiteral("path_suffix"), sync::kSyncHeadPath},
                     {QStringLiteral("action"), QStringLiteral("respond")},
                     {QStringLiteral("status"), 200},
                     {QStringLiteral("times"), 2},
                     {QStringLiteral("body"), QString::fromUtf8(QJsonDocument(first).toJson())}};
    folder.setRules(QString::fromUtf8(QJsonDocument(QJsonArray{rule}).toJson(QJsonDocument::Compact)));
    ASSERT_EQ(b.sync().status, sync::CloudSyncStatus::pushed);
    folder.setRules(QStringLiteral("[]"));
    ASSERT_EQ(folder.head()->revision(), 2);
    // The head has the number A's cursor holds but B's digest. Comparing revisions alone, 2 with
    // 2, would tell A that nothing had happened.
    ASSERT_EQ(folder.head()->dataSha256(), b.digest());

    // A has changed nothing since its push, so it looks like a device that may simply pull. Doing
    // that would drop its 300 record, which B's head does not contain.
    const QString local = a.digest();
    folder.resetProxy();
    const sync::CloudSyncOutcome outcome = a.sync();
    EXPECT_EQ(outcome.status, sync::CloudSyncStatus::conflict);
    EXPECT_FALSE(outcome.merged);
    EXPECT_EQ(a.digest(), local);
    for (const SyncSeenRequest& r : folder.requests())
        EXPECT_FALSE(r.method == QLatin1String("PUT") && r.relative.startsWith(sync::kSyncRevisionsDir))
            << r.path.toStdString();
    // The archive holds A's revision-2 records.
    ASSERT_TRUE(outcome.conflictFileName);
    const std::optional<QByteArray> archive = folder.get(*outcome.conflictFileName);
    ASSERT_TRUE(archive);
    const jsontext::Json tables = archive::unpackAndVerifyZorvelArchive(*archive).tables.toJson();
    QStringList archived;
    for (const jsontext::Json& row : tables.at("record"))
        archived << QString::fromStdString(row.at("record_id").get<std::string>());
    archived.sort();
    EXPECT_EQ(archived, published);
}

// A head of another device at `revision` holding 42 records.
sync::CloudSyncHead otherDevicesHeadAt(qint64 revision)
{
    // The path is built from the same digest and revision as the fields, so the head is consistent
    // in itself. Its count of 42 differs from the numbers used in the test below, which shows
    // where a displayed value came from.
    sync::CloudSyncHeadFields fields;
    fields.revision = revision;
    fields.dataSha256 = QString(64, QLatin1Char('c'));
    fields.databasePath = sync::buildCloudSyncRevisionPath(fields.dataSha256, revision);
    fields.deviceId = QStringLiteral("other");
    fields.recordCount = 42;
    return sync::CloudSyncHead(fields);
}

TEST_P(SyncStoreDefaultEtagTest, TheConflictInspectionWithTheStoreStoppedUsesOnlyASummaryOfThatRevision)
{
    SyncPeerDevice d(folder);
    // The configured server no longer answers.
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The number must be read before close(), and after
    // it nothing listens there, so connections fail.
    probe.listen(QHostAddress::LocalHost, 0);
    const int stopped = probe.serverPort();
    probe.close();
    test::await(d.f.service->cloudSettings().saveWebDavConfig(WebDavPeers::get().config(stopped, folder.folder)));
    d.f.saveRecord(800);
    sync::CloudSyncOutcome atSeven;
    atSeven.status = sync::CloudSyncStatus::conflict;
    atSeven.head = otherDevicesHeadAt(7);
    // The conflict is about revision 7. A summary stored for 7 may be shown as it is, while one
    // for 6 describes an older head and must be ignored.
    for (const qint64 storedRevision : {7, 6}) {
        SCOPED_TRACE(storedRevision);
        sync::SyncConflictComparison stored;
        stored.remoteRevision = storedRevision;
        stored.remoteRecordCount = 99;
        // Deliberately not the device's real count of 1, so a reused summary can be told from a
        // newly computed one.
        stored.localRecordCount = 5;
        sync::LocalSyncCursor cursor;
        cursor.lastConflictSummaryJson = jsontext::dump(stored.toJson());
        test::await(d.f.service->syncEngine().saveSyncCursor(cursor));
        const sync::SyncConflictComparison shown =
            test::await(d.f.service->syncEngine().inspectCurrentConflictComparison(atSeven));
        if (storedRevision == 7) {
            EXPECT_EQ(shown, stored);
        } else {
            // With the summary for 6 put aside, the comparison comes from the outcome's head and
            // the local data: revision 7, 42 remote records and 1 local one, instead of the stored
            // 99 and 5.
            EXPECT_EQ(shown.remoteRevision, 7);
            EXPECT_EQ(shown.remoteRecordCount, 42);
            EXPECT_EQ(shown.localRecordCount, 1);
        }
    }
}

// Both suite names are aliases of the same fixture, but each needs its own instantiation. This one
// runs only on the store whose ETags let two devices commit the same revision, which the first of
// its tests depends on.
INSTANTIATE_TEST_SUITE_P(DefaultEtags, SyncStoreDefaultEtagTest, ::testing::Values(SyncPeerKind::apacheDefaultEtags),
                         syncPeerName);

INSTANTIATE_TEST_SUITE_P(Stores, SyncStoreRunTest,
                         ::testing::Values(SyncPeerKind::apacheDefaultEtags, SyncPeerKind::apacheDigestEtags,
                                           SyncPeerKind::s3),
                         syncPeerName);

} // namespace
} // namespace zm::test
