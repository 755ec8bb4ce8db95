/*
 * Converts the cursor to and from its stored JSON and derives changed cursors from it. Reading is
 * all or nothing: fromJson gives up at the first value it cannot take, and decodeSyncCursor turns
 * that, like text that does not parse, into the initial cursor, so a damaged preference reads as
 * never synced instead of failing. Cursors are plain values: copyWith and scopedToTarget return a
 * new one and leave their source as it was.
 */
#include "domain/sync/sync_cursor.h"

namespace zm::sync {

namespace {

// An empty text stays "" and only none becomes null, so both come back from fromJson as they were.
Json nullableText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

// Reads a key that must be a string, null or absent; false for another type.
bool readText(const Json& object, const char* key, std::optional<QString>& out)
{
    auto it = object.find(key);
    // `out` is left untouched for a null or absent key, so the caller's default stands.
    if (it == object.end() || it->is_null())
        return true;
    if (!it->is_string())
        return false;
    out = jsontext::stringOf(*it);
    return true;
}

// Works like readText, with the same untouched `out`. A number with a fraction part, even 3.0, is
// not a JSON integer and gives false.
bool readInteger(const Json& object, const char* key, std::optional<qint64>& out)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return true;
    if (!it->is_number_integer())
        return false;
    // Without this test the conversion below would wrap: 9223372036854775808 would come out as the
    // lowest negative qint64.
    if (it->is_number_unsigned() && it->get<quint64>() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
        return false;
    out = it->get<qint64>();
    return true;
}

} // namespace

Json LocalSyncCursor::toJson() const
{
    Json out = Json::object();
    out["last_synced_revision"] = lastSyncedRevision;
    out["last_synced_data_sha256"] = nullableText(lastSyncedDataSha256);
    out["last_synced_at_ms"] = lastSyncedAtMs ? Json(*lastSyncedAtMs) : Json(nullptr);
    out["target_fingerprint"] = nullableText(targetFingerprint);
    out["last_conflict_sha256"] = nullableText(lastConflictSha256);
    out["last_conflict_file"] = nullableText(lastConflictFileName);
    // Left out when false, which fromJson reads back as false.
    if (localFullReplaceSinceLastSync)
        out["local_full_replace_since_last_sync"] = true;
    if (lastRemoteHeadEtag && !lastRemoteHeadEtag->isEmpty())
        out["last_remote_head_etag"] = lastRemoteHeadEtag->toStdString();
    if (lastConflictSummaryJson && !lastConflictSummaryJson->isEmpty())
        out["last_conflict_summary_json"] = lastConflictSummaryJson->toStdString();
    return out;
}

std::optional<LocalSyncCursor> LocalSyncCursor::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::nullopt;
    LocalSyncCursor c;
    // The field itself is no optional, so the value goes through a local one and null or absent
    // becomes 0.
    std::optional<qint64> revision;
    if (!readInteger(object, "last_synced_revision", revision)
        || !readInteger(object, "last_synced_at_ms", c.lastSyncedAtMs))
        return std::nullopt;
    c.lastSyncedRevision = revision.value_or(0);
    if (auto it = object.find("local_full_replace_since_last_sync"); it != object.end() && !it->is_null()) {
        if (!it->is_boolean())
            return std::nullopt;
        c.localFullReplaceSinceLastSync = it->get<bool>();
    }
    if (!readText(object, "last_synced_data_sha256", c.lastSyncedDataSha256)
        || !readText(object, "target_fingerprint", c.targetFingerprint)
        || !readText(object, "last_conflict_sha256", c.lastConflictSha256)
        || !readText(object, "last_conflict_file", c.lastConflictFileName)
        || !readText(object, "last_remote_head_etag", c.lastRemoteHeadEtag)
        || !readText(object, "last_conflict_summary_json", c.lastConflictSummaryJson))
        return std::nullopt;
    return c;
}

// Since none means "keep", a Change cannot set a field back to none; only the conflict fields can
// be emptied, through clearConflictRecord.
LocalSyncCursor LocalSyncCursor::copyWith(const Change& change) const
{
    LocalSyncCursor c = *this;
    if (change.lastSyncedRevision)
        c.lastSyncedRevision = *change.lastSyncedRevision;
    if (change.lastSyncedDataSha256)
        c.lastSyncedDataSha256 = change.lastSyncedDataSha256;
    if (change.lastSyncedAtMs)
        c.lastSyncedAtMs = change.lastSyncedAtMs;
    if (change.targetFingerprint)
        c.targetFingerprint = change.targetFingerprint;
    if (change.lastConflictSha256)
        c.lastConflictSha256 = change.lastConflictSha256;
    if (change.lastConflictFileName)
        c.lastConflictFileName = change.lastConflictFileName;
    if (change.localFullReplaceSinceLastSync)
        c.localFullReplaceSinceLastSync = *change.localFullReplaceSinceLastSync;
    if (change.lastRemoteHeadEtag)
        c.lastRemoteHeadEtag = change.lastRemoteHeadEtag;
    if (change.lastConflictSummaryJson)
        c.lastConflictSummaryJson = change.lastConflictSummaryJson;
    // Has to stay after the assignments above, or conflict values passed in the same Change would
    // survive the clearing.
    if (change.clearConflictRecord) {
        c.lastConflictSha256.reset();
        c.lastConflictFileName.reset();
        c.lastConflictSummaryJson.reset();
    }
    return c;
}

LocalSyncCursor LocalSyncCursor::scopedToTarget(const QString& fingerprint) const
{
    // A cursor without a fingerprint is returned as it is; it does not take on `fingerprint` here.
    if (!targetFingerprint || targetFingerprint->isEmpty() || *targetFingerprint == fingerprint)
        return *this;
    // A revision agreed with one target says nothing about another, so revision, digest and
    // conflict record are all dropped and the result counts as never synced.
    LocalSyncCursor fresh;
    fresh.targetFingerprint = fingerprint;
    return fresh;
}

bool LocalSyncCursor::isNeverSynced() const
{
    // Both parts are needed: a revision without its digest leaves nothing to compare the local
    // data with.
    return !(lastSyncedRevision > 0 && lastSyncedDataSha256 && !lastSyncedDataSha256->isEmpty());
}

LocalSyncCursor decodeSyncCursor(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return LocalSyncCursor::initial();
    const std::optional<Json> value = jsontext::tryParse(*text);
    if (!value)
        return LocalSyncCursor::initial();
    // JSON that parses but is no object, such as a list, is turned down by fromJson and ends here
    // too.
    return LocalSyncCursor::fromJson(*value).value_or(LocalSyncCursor::initial());
}

} // namespace zm::sync
