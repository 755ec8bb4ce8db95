#include "domain/sync/sync_cursor.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

TEST(SyncCursorTest, StoredTextsDecodeStrictlyElseAsTheInitialCursor)
{
    EXPECT_EQ(decodeSyncCursor(std::nullopt), LocalSyncCursor::initial());
    EXPECT_TRUE(decodeSyncCursor(std::nullopt).isNeverSynced());
    const LocalSyncCursor five = decodeSyncCursor(QStringLiteral(R"({"last_synced_revision":5})"));
    EXPECT_EQ(five.lastSyncedRevision, 5);
    EXPECT_FALSE(five.lastSyncedDataSha256);
    EXPECT_TRUE(five.isNeverSynced());
    for (const char* text : {"", "not json", "[1]", R"({"last_synced_revision":"5"})", R"({"last_synced_at_ms":1.5})",
                             R"({"local_full_replace_since_last_sync":1})", R"({"target_fingerprint":7})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decodeSyncCursor(QString::fromUtf8(text)), LocalSyncCursor::initial());
    }
    const LocalSyncCursor synced = decodeSyncCursor(QStringLiteral(
        R"({"last_synced_revision":3,"last_synced_data_sha256":" ab ","last_synced_at_ms":9,"target_fingerprint":null,)"
        R"("local_full_replace_since_last_sync":true,"last_remote_head_etag":"\"e\""})"));
    EXPECT_EQ(synced.lastSyncedDataSha256, QStringLiteral(" ab "));
    EXPECT_TRUE(synced.localFullReplaceSinceLastSync);
    EXPECT_EQ(synced.lastRemoteHeadEtag, QStringLiteral("\"e\""));
    EXPECT_FALSE(synced.isNeverSynced());
    EXPECT_EQ(decodeSyncCursor(jsontext::dump(synced.toJson())), synced);
}

TEST(SyncCursorTest, JsonHasFixedKeysAndLeavesOutEmptyOptionalOnes)
{
    EXPECT_EQ(jsontext::dump(LocalSyncCursor::initial().toJson()),
              QStringLiteral(R"({"last_synced_revision":0,"last_synced_data_sha256":null,"last_synced_at_ms":null,)"
                             R"("target_fingerprint":null,"last_conflict_sha256":null,"last_conflict_file":null})"));
    LocalSyncCursor c;
    c.lastRemoteHeadEtag = QString();
    c.lastConflictSummaryJson = QString();
    EXPECT_EQ(c.toJson(), LocalSyncCursor::initial().toJson());
    c.lastConflictSummaryJson = QStringLiteral(R"({"a":1})");
    EXPECT_EQ(c.toJson()["last_conflict_summary_json"], R"({"a":1})");
}

TEST(SyncCursorTest, CopyScopeAndConflictRecord)
{
    LocalSyncCursor c;
    c.lastSyncedRevision = 4;
    c.lastSyncedDataSha256 = QStringLiteral("d");
    c.targetFingerprint = QStringLiteral("fp-a");
    c.lastConflictSha256 = QStringLiteral("c");
    c.lastConflictSummaryJson = QStringLiteral("{}");

    const LocalSyncCursor cleared =
        c.copyWith({.lastConflictFileName = QStringLiteral("x"), .clearConflictRecord = true});
    EXPECT_FALSE(cleared.lastConflictFileName);
    EXPECT_FALSE(cleared.lastConflictSha256);
    EXPECT_FALSE(cleared.lastConflictSummaryJson);
    EXPECT_EQ(cleared.lastSyncedRevision, 4);
    const LocalSyncCursor moved = c.copyWith({.lastSyncedRevision = 9, .localFullReplaceSinceLastSync = true});
    EXPECT_EQ(moved.lastSyncedRevision, 9);
    EXPECT_TRUE(moved.localFullReplaceSinceLastSync);
    EXPECT_EQ(moved.lastConflictSha256, QStringLiteral("c"));

    EXPECT_EQ(c.scopedToTarget(QStringLiteral("fp-a")), c);
    LocalSyncCursor fresh;
    fresh.targetFingerprint = QStringLiteral("fp-b");
    EXPECT_EQ(c.scopedToTarget(QStringLiteral("fp-b")), fresh);
    LocalSyncCursor unbound = c;
    unbound.targetFingerprint = QString();
    EXPECT_EQ(unbound.scopedToTarget(QStringLiteral("fp-b")), unbound);
    unbound.targetFingerprint.reset();
    EXPECT_EQ(unbound.scopedToTarget(QStringLiteral("fp-b")), unbound);
}

} // namespace
} // namespace zm::sync
