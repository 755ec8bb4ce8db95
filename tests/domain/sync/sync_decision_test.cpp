/*
 * Feeds decideSyncAction hand-made states of both sides and checks which action comes out. A state
 * is the local cursor (last synced revision and digest), the current local digest and, where there
 * is one, the remote head; flags and a chosen resolution steer the cases that comparing alone does
 * not settle. Small helpers build these parts, a table runs them row by row, and a second test
 * covers the inputs that must fail with a message. No state is shared between rows.
 */
#include "domain/sync/sync_decision.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

// The letters passed in are hex digits and the length is that of a SHA-256 in hex, so the path
// builder and the head accept the result.
QString decisionDigest(char c) { return QString(64, QLatin1Char(c)); }

// The path is derived from the same digest and revision, so the head agrees with itself: revision
// 4 of B gives sync/revisions/db_r4_bbbbbbbbbbbbbbbb.zorvel. Revision 0 cannot be used here,
// because the path builder refuses it.
CloudSyncHead decisionHeadAt(qint64 revision, const QString& dataSha256)
{
    CloudSyncHeadFields fields;
    fields.revision = revision;
    fields.dataSha256 = dataSha256;
    fields.databasePath = buildCloudSyncRevisionPath(dataSha256, revision);
    fields.deviceId = QStringLiteral("other");
    return CloudSyncHead(fields);
}

// The cursor counts as a base when it has both a revision and a digest; revision 3 with an empty
// digest is decided like no base at all. With fullReplace set, changed data on an unmoved head is
// a conflict instead of a push.
LocalSyncCursor decisionCursorAt(qint64 revision, const QString& dataSha256, bool fullReplace = false)
{
    LocalSyncCursor cursor;
    cursor.lastSyncedRevision = revision;
    cursor.lastSyncedDataSha256 = dataSha256;
    cursor.localFullReplaceSinceLastSync = fullReplace;
    return cursor;
}

// The fields from cursor to resolution stand in the order of the parameters of decideSyncAction.
// In the rows, {} for an optional means that it is unset.
struct DecisionCase {
    const char* name;
    LocalSyncCursor cursor;
    bool legacy;
    bool orphan;
    // Settles the case of a head without a base: true lets the remote data replace the seed, false
    // gives a conflict because the local data is the user's own.
    bool freshSeed;
    // Revision to count from when the remote has data but no head. With 7, a conflict reports 7
    // and a useLocal push goes to 8. On an empty folder it is unset and the push starts at 1.
    std::optional<qint64> fallback;
    QString local;
    std::optional<CloudSyncHead> head;
    std::optional<SyncConflictResolution> resolution;
    // Action, revision, then a flag that is true in the rows where the head still has our revision
    // 4 but carries another digest.
    SyncDecision expected;
};

TEST(SyncDecisionTest, DecisionTable)
{
    // B is the last synced data, C comes from another device, D is a local change.
    const QString B = decisionDigest('b');
    const QString C = decisionDigest('c');
    const QString D = decisionDigest('d');
    using A = SyncActionType;
    // Without a resolution both sides are compared with the cursor. From cursor (4, B), local D
    // and head (4, B) mean that only we changed, so we push 4 + 1 = 5. Local B and head (6, C)
    // mean that only the remote changed, so we pull. Local D and head (6, C) conflict. Head (6, B)
    // with local B already agrees, so just the cursor moves.
    const std::vector<DecisionCase> cases = {
        {"unchanged on both sides",
         decisionCursorAt(4, B),
         false,
         false,
         false,
         {},
         B,
         decisionHeadAt(4, B),
         {},
         {A::noOp}},
        {"upper-case local digest is the same digest",
         decisionCursorAt(4, B),
         false,
         false,
         false,
         {},
         B.toUpper(),
         decisionHeadAt(4, B),
         {},
         {A::noOp}},
        {"full replace with the head's data moves the cursor",
         decisionCursorAt(4, B, true),
         false,
         false,
         false,
         {},
         B,
         decisionHeadAt(4, B),
         {},
         {A::fastForwardCursor}},
        {"head moved on with our data",
         decisionCursorAt(4, B),
         false,
         false,
         false,
         {},
         B,
         decisionHeadAt(6, B),
         {},
         {A::fastForwardCursor}},
        {"head moved on with other data",
         decisionCursorAt(4, B),
         false,
         false,
         false,
         {},
         B,
         decisionHeadAt(6, C),
         {},
         {A::pullRemote}},
        {"local change on an unchanged head",
         decisionCursorAt(4, B),
         false,
         false,
         false,
         {},
         D,
         decisionHeadAt(4, B),
         {},
         {A::pushLocal, 5}},
        {"both changed", decisionCursorAt(4, B), false, false, false, {}, D, decisionHeadAt(6, C), {}, {A::conflict}},
        {"our revision overwritten by another device",
         decisionCursorAt(4, B),
         false,
         false,
         false,
         {},
         B,
         decisionHeadAt(4, C),
         {},
         {A::conflict, std::nullopt, true}},
        {"our revision overwritten while we changed too",
         decisionCursorAt(4, B),
         false,
         false,
         false,
         {},
         D,
         decisionHeadAt(4, C),
         {},
         {A::conflict, std::nullopt, true}},
        {"full replace with other data",
         decisionCursorAt(4, B, true),
         false,
         false,
         false,
         {},
         D,
         decisionHeadAt(4, B),
         {},
         {A::conflict}},
        {"empty remote folder",
         LocalSyncCursor::initial(),
         false,
         false,
         false,
         {},
         D,
         std::nullopt,
         {},
         {A::pushLocal, 1}},
        {"legacy head without resolution",
         LocalSyncCursor::initial(),
         true,
         false,
         false,
         7,
         D,
         std::nullopt,
         {},
         {A::conflict, 7}},
        {"orphan snapshot counts as legacy",
         LocalSyncCursor::initial(),
         false,
         true,
         false,
         3,
         D,
         std::nullopt,
         {},
         {A::conflict, 3}},
        {"legacy head resolved with useLocal",
         LocalSyncCursor::initial(),
         true,
         false,
         false,
         7,
         D,
         std::nullopt,
         SyncConflictResolution::useLocal,
         {A::pushLocal, 8}},
        {"useLocal over a head",
         decisionCursorAt(4, B),
         false,
         false,
         false,
         {},
         D,
         decisionHeadAt(9, C),
         SyncConflictResolution::useLocal,
         {A::pushLocal, 10}},
        {"useLocal on an empty folder",
         LocalSyncCursor::initial(),
         false,
         false,
         false,
         {},
         D,
         std::nullopt,
         SyncConflictResolution::useLocal,
         {A::pushLocal, 1}},
        {"useRemote with a head",
         decisionCursorAt(4, B),
         false,
         false,
         false,
         {},
         D,
         decisionHeadAt(9, C),
         SyncConflictResolution::useRemote,
         {A::pullRemote}},
        {"useRemote with an orphan",
         LocalSyncCursor::initial(),
         false,
         true,
         false,
         7,
         D,
         std::nullopt,
         SyncConflictResolution::useRemote,
         {A::pullRemote}},
        {"no base, fresh seed",
         LocalSyncCursor::initial(),
         false,
         false,
         true,
         {},
         D,
         decisionHeadAt(3, C),
         {},
         {A::pullRemote}},
        {"no base, own data",
         LocalSyncCursor::initial(),
         false,
         false,
         false,
         {},
         D,
         decisionHeadAt(3, C),
         {},
         {A::conflict}},
        {"a revision without digest is no base",
         decisionCursorAt(3, QString()),
         false,
         false,
         false,
         {},
         D,
         decisionHeadAt(3, C),
         {},
         {A::conflict}},
    };
    for (const DecisionCase& c : cases) {
        // Names the row in the failure output, as all rows share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            decideSyncAction(c.cursor, c.legacy, c.orphan, c.freshSeed, c.fallback, c.local, c.head, c.resolution),
            c.expected);
    }
}

TEST(SyncDecisionTest, RefusalsCarryTheirMessages)
{
    // With no head, no legacy file and no orphan there is nothing to adopt; the table row with an
    // orphan and the same resolution pulls.
    EXPECT_FAILURE(decideSyncAction(LocalSyncCursor::initial(), false, false, false, std::nullopt, decisionDigest('d'),
                                    std::nullopt, SyncConflictResolution::useRemote),
                   validation, "云端尚无有效同步快照，无法采用云端版本");
    // Cursor and head both stand at the highest revision with the same digest, so the local change
    // to D asks for a push, and the next number does not exist.
    const CloudSyncHead top = decisionHeadAt(kMaxSyncRevision, decisionDigest('b'));
    EXPECT_FAILURE(decideSyncAction(decisionCursorAt(kMaxSyncRevision, decisionDigest('b')), false, false, false,
                                    std::nullopt, decisionDigest('d'), top, std::nullopt),
                   validation, "云同步版本号已达安全上限（9007199254740991），请导出备份后归档重置远端同步目录");
    // Choosing useLocal does not get past the limit, since that push needs a next revision as
    // well.
    EXPECT_FAILURE(decideSyncAction(decisionCursorAt(kMaxSyncRevision, decisionDigest('b')), false, false, false,
                                    std::nullopt, decisionDigest('d'), top, SyncConflictResolution::useLocal),
                   validation, "云同步版本号已达安全上限（9007199254740991），请导出备份后归档重置远端同步目录");
    EXPECT_EQ(checkedNextSyncRevision(0), 1);
    // The last step that still works ends exactly on the limit.
    EXPECT_EQ(checkedNextSyncRevision(kMaxSyncRevision - 1), kMaxSyncRevision);
    // A negative revision fails with the text of the upper limit, and the number in brackets is
    // the value passed in.
    EXPECT_FAILURE(checkedNextSyncRevision(-1), validation,
                   "云同步版本号已达安全上限（-1），请导出备份后归档重置远端同步目录");
}

} // namespace
} // namespace zm::sync
