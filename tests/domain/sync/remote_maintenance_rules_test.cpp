/*
 * Pins down which remote files may be deleted: old revision files, abandoned revisions above the
 * head, and attachment objects no longer referenced. The rules under test get listings, a head
 * revision and the current time as arguments, so a fixed clock and made-up names are enough.
 * Attachment collection spans several runs: an unreferenced object first enters a pending list, is
 * deleted in a later run once the waiting conditions hold, and the list travels between runs as a
 * strict JSON document.
 */
#include "domain/sync/remote_maintenance_rules.h"

#include "domain/sync/attachment_objects.h"
#include "domain/sync/sync_head.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

// All times here are in milliseconds, like the timestamps handed to the rules.
constexpr qint64 kMaintHour = 3600000LL;
constexpr qint64 kMaintDay = 24 * kMaintHour;
constexpr qint64 kMaintNow = 1800000000000LL;

// Builds a well-formed revision file name: the number in decimal, then the same number in
// hexadecimal padded to 16 digits. Revision 10 gives db_r10_000000000000000a.zorvel.
QString maintRevisionName(qint64 revision)
{
    return QStringLiteral("db_r%1_%2.zorvel").arg(revision).arg(QString::number(revision, 16).rightJustified(16, '0'));
}

// Both ends are included, and the names rise by number. Sorted as text, db_r10 would come before
// db_r9.
QStringList maintRevisionNames(qint64 from, qint64 to)
{
    QStringList names;
    for (qint64 r = from; r <= to; ++r)
        names.append(maintRevisionName(r));
    return names;
}

// The file name is the same for all objects, so the repeated digit of the digest alone tells them
// apart.
QString maintObjectName(char c)
{
    return buildAttachmentObjectName(QStringLiteral("x.jpg"), QString(64, QLatin1Char(c)));
}

// With head 10 the four revisions below it, 6 to 9, stay, and 1 to 5 go. Revisions 11 and 12 lie
// above the head and are not this rule's business. The text file and db_r03, whose number has a
// leading zero, are not recognised as revisions and are left alone.
TEST(RemoteMaintenanceRulesTest, PruningKeepsFourRevisionsBelowTheNewHeadAndBothHeads)
{
    QStringList names = maintRevisionNames(1, 12);
    names.append(QStringLiteral("notes.txt"));
    names.append(QStringLiteral("db_r03_0000000000000003.zorvel"));
    const QString newPath = QStringLiteral("sync/revisions/") + maintRevisionName(10);
    const QString previous = QStringLiteral("sync/revisions/") + maintRevisionName(9);
    EXPECT_EQ(selectSupersededSyncRevisionFileNames(names, newPath, 10, previous), maintRevisionNames(1, 5));
    // The previous head's file is kept even when it is older than the four.
    EXPECT_EQ(selectSupersededSyncRevisionFileNames(names, newPath, 10,
                                                    QStringLiteral("sync/revisions/") + maintRevisionName(2)),
              (QStringList{maintRevisionName(1), maintRevisionName(3), maintRevisionName(4), maintRevisionName(5)}));
    // A previous path without "/" protects nothing; two files of one
    // revision both count as that revision.
    QStringList twins = maintRevisionNames(1, 6);
    twins.append(QStringLiteral("db_r1_ffffffffffffffff.zorvel"));
    // Below head 6 the four kept revisions are 2 to 5, which leaves both files of revision 1 to
    // go.
    EXPECT_EQ(selectSupersededSyncRevisionFileNames(twins, QStringLiteral("sync/revisions/") + maintRevisionName(6), 6,
                                                    maintRevisionName(1)),
              (QStringList{maintRevisionName(1), QStringLiteral("db_r1_ffffffffffffffff.zorvel")}));
}

TEST(RemoteMaintenanceRulesTest, StaleRevisionsAboveTheHeadGoOnceTwoHoursOld)
{
    // Exactly two hours is old enough, so 12 goes while 13, one hour old, stays. A time that is
    // absent or 0 says nothing about age and keeps the file. Revision 10 is the head itself, and
    // x.zorvel is no revision name.
    const std::vector<RemoteEntryMetadata> entries = {
        {maintRevisionName(12), kMaintNow - 2 * kMaintHour},
        {maintRevisionName(11), kMaintNow - 3 * kMaintHour},
        {maintRevisionName(13), kMaintNow - kMaintHour},
        {maintRevisionName(14), std::nullopt},
        {maintRevisionName(15), 0},
        {maintRevisionName(10), kMaintNow - 9 * kMaintHour},
        {QStringLiteral("x.zorvel"), kMaintNow - kMaintDay},
    };
    EXPECT_EQ(selectStaleFutureOrphanRevisionFileNames(entries, 10, kMaintNow),
              (QStringList{maintRevisionName(11), maintRevisionName(12)}));
}

// Matches the pruning rule: below head 10 the kept four are 6 to 9, and extra files on either side
// do not shift the answer. With fewer files the oldest one present counts, and with none the head
// revision is returned.
TEST(RemoteMaintenanceRulesTest, MinimumRetainedRevisionIsTheOldestOfTheKeptFour)
{
    EXPECT_EQ(computeMinRetainedSyncRevision(maintRevisionNames(6, 10), 10), 6);
    EXPECT_EQ(computeMinRetainedSyncRevision(maintRevisionNames(1, 12), 10), 6);
    EXPECT_EQ(computeMinRetainedSyncRevision({maintRevisionName(10)}, 10), 10);
    EXPECT_EQ(computeMinRetainedSyncRevision({QStringLiteral("other")}, 3), 3);
}

// An object goes only when it has been pending long enough, is not itself recent, and became
// unreferenced at a revision strictly below the oldest retained one, here 6. So 5 goes and 6
// waits. An object three hours old waits despite 31 days on the list, but an unknown upload time
// does not hold deletion back.
TEST(RemoteMaintenanceRulesTest, GarbageCollectionHonoursGraceAgeRevisionAndReferences)
{
    const QString atSix = maintObjectName('6');
    const QString atFive = maintObjectName('5');
    const QString young = maintObjectName('a');
    const QString noTime = maintObjectName('b');
    const QString fresh = maintObjectName('c');
    const QString referencedAgain = maintObjectName('d');
    const QMap<QString, std::optional<qint64>> listed = {
        {atSix, kMaintNow - 40 * kMaintDay},
        {atFive, kMaintNow - 40 * kMaintDay},
        {young, kMaintNow - 3 * kMaintHour},
        {noTime, std::nullopt},
        {fresh, kMaintNow - 40 * kMaintDay},
        {referencedAgain, kMaintNow - 40 * kMaintDay},
        {QStringLiteral("upload.TMP"), kMaintNow - 40 * kMaintDay},
        {QStringLiteral("not-an-object"), kMaintNow - 40 * kMaintDay},
    };
    const GcPendingEntries pending = {
        {atSix, {kMaintNow - 40 * kMaintDay, 6}},
        {atFive, {kMaintNow - 40 * kMaintDay, 5}},
        {young, {kMaintNow - 31 * kMaintDay, 2}},
        {noTime, {kMaintNow - 31 * kMaintDay, 2}},
        {referencedAgain, {kMaintNow - 40 * kMaintDay, 1}},
        {maintObjectName('e'), {kMaintNow - 40 * kMaintDay, 1}}, // no longer listed
    };
    const AttachmentGcEvaluation result =
        evaluateAttachmentGarbageCollection(10, listed, 6, kMaintNow, pending, {referencedAgain});
    QStringList expectedDelete{atFive, noTime};
    expectedDelete.sort();
    EXPECT_EQ(result.toDelete, expectedDelete);
    // Waiting entries keep their first time and revision, so the grace period does not start over
    // with each run. A newly unreferenced object enters with the current time and head 10. Objects
    // referenced again, deleted or no longer listed drop out.
    const GcPendingEntries expectedPending = {
        {atSix, {kMaintNow - 40 * kMaintDay, 6}},
        {young, {kMaintNow - 31 * kMaintDay, 2}},
        {fresh, {kMaintNow, 10}},
    };
    EXPECT_EQ(result.nextPending, expectedPending);

    // Under 30 days unreferenced nothing goes, however old the object.
    const AttachmentGcEvaluation early = evaluateAttachmentGarbageCollection(
        10, {{atFive, kMaintNow - 40 * kMaintDay}}, 6, kMaintNow, {{atFive, {kMaintNow - 29 * kMaintDay, 5}}}, {});
    EXPECT_TRUE(early.toDelete.isEmpty());
    EXPECT_EQ(early.nextPending.value(atFive), (GcPendingEntry{kMaintNow - 29 * kMaintDay, 5}));
}

// Absent or null entries read as an empty list, but anything malformed is a failure. Reading
// damage as empty would restart the waiting time of each pending object.
TEST(RemoteMaintenanceRulesTest, PendingDocumentReadsStrictlyAndWritesBack)
{
    EXPECT_TRUE(parseGcPendingDocument(R"({"updatedAtMs":1})").isEmpty());
    EXPECT_TRUE(parseGcPendingDocument(R"({"entries":null})").isEmpty());
    // The limits that are still accepted: a time of 0, and 9007199254740991, the largest value up
    // to which doubles hold each integer exactly. One more is refused below, as is revision 0.
    const GcPendingEntries entries = {{maintObjectName('a'), {5, 2}}, {maintObjectName('b'), {0, 9007199254740991LL}}};
    EXPECT_EQ(parseGcPendingDocument(buildGcPendingDocument(kMaintNow, entries)), entries);
    // Compares the bytes, so the key order and the absence of spaces are fixed as well.
    EXPECT_EQ(buildGcPendingDocument(7, {{QStringLiteral("n"), {5, 2}}}),
              QByteArray(R"({"updatedAtMs":7,"entries":{"n":{"unreferencedSinceMs":5,"unreferencedAtRevision":2}}})"));

    struct BadPendingDocument {
        const char* text;
        const char* message;
    };
    const std::vector<BadPendingDocument> bad = {
        {"not json", "gc_pending.json 损坏"},
        {"[1]", "gc_pending.json 损坏"},
        {R"({"entries":[1]})", "gc_pending.entries 损坏"},
        {R"({"entries":{"n":3}})", "gc_pending 条目损坏：n"},
        {R"({"entries":{"n":{"unreferencedSinceMs":1,"unreferencedAtRevision":0}}})", "gc_pending 条目损坏"},
        {R"({"entries":{"n":{"unreferencedSinceMs":-1,"unreferencedAtRevision":1}}})", "gc_pending 条目损坏"},
        {R"({"entries":{"n":{"unreferencedSinceMs":1.5,"unreferencedAtRevision":1}}})", "gc_pending 条目损坏"},
        {R"({"entries":{"n":{"unreferencedSinceMs":1}}})", "gc_pending 条目损坏"},
        {R"({"entries":{"n":{"unreferencedSinceMs":1,"unreferencedAtRevision":9007199254740992}}})",
         "gc_pending 条目损坏"},
    };
    for (const BadPendingDocument& b : bad) {
        SCOPED_TRACE(b.text);
        test::expectFailure([&] { parseGcPendingDocument(QByteArray(b.text)); }, FailureCode::corruptData,
                            QString::fromUtf8(b.message));
    }
}

} // namespace
} // namespace zm::sync
