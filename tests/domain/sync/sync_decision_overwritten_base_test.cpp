// A head that moved on from another device's commit of the cursor's own
// revision (a forced push or an If-Match fallback replaced what this device
// published): its history names that revision with another digest, so the
// cursor's base is no ancestor of it and neither a pull nor a merge may run.
#include "domain/sync/sync_decision.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

QString overwrittenDigest(char c) { return QString(64, QLatin1Char(c)); }

// A head at `revision` holding `digest`, with the history entries given
// (revision, digest) before its own.
CloudSyncHead headWithHistory(qint64 revision, const QString& digest,
                              const std::vector<std::pair<qint64, QString>>& earlier)
{
    CloudSyncHeadFields fields;
    fields.revision = revision;
    fields.dataSha256 = digest;
    fields.databasePath = buildCloudSyncRevisionPath(digest, revision);
    fields.deviceId = QStringLiteral("other");
    for (const auto& [rev, sha] : earlier)
        fields.recentRevisions.emplace_back(sha, QStringLiteral("other"), rev);
    fields.recentRevisions.emplace_back(digest, QStringLiteral("other"), revision);
    return CloudSyncHead(fields);
}

TEST(SyncDecisionOverwrittenBaseTest, AHeadDescendingFromAnotherCommitOfTheCursorsRevisionIsAConflictWithoutMerge)
{
    struct Case {
        const char* name;
        QString local;
        std::vector<std::pair<qint64, QString>> history;
        SyncDecision expected;
    };
    LocalSyncCursor cursor;
    cursor.lastSyncedRevision = 2;
    cursor.lastSyncedDataSha256 = overwrittenDigest('a');
    const QString ours = overwrittenDigest('a'), theirs = overwrittenDigest('b'), changed = overwrittenDigest('d');
    const Case cases[] = {
        {"unchanged local, revision 2 overwritten",
         ours,
         {{1, overwrittenDigest('0')}, {2, theirs}},
         SyncDecision{SyncActionType::conflict, std::nullopt, true}},
        {"changed local, revision 2 overwritten",
         changed,
         {{2, theirs}},
         SyncDecision{SyncActionType::conflict, std::nullopt, true}},
        {"unchanged local, revision 2 ours",
         ours,
         {{1, overwrittenDigest('0')}, {2, ours}},
         SyncDecision{SyncActionType::pullRemote}},
        {"changed local, revision 2 ours", changed, {{2, ours.toUpper()}}, SyncDecision{SyncActionType::conflict}},
        {"unchanged local, revision 2 trimmed from the history", ours, {}, SyncDecision{SyncActionType::pullRemote}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CloudSyncHead head = headWithHistory(3, overwrittenDigest('c'), c.history);
        EXPECT_EQ(decideSyncAction(cursor, false, false, false, std::nullopt, c.local, head, std::nullopt), c.expected);
    }
}

} // namespace
} // namespace zm::sync
