// The comparison of the two sides of a sync conflict: how many records,
// accounts and notes each side holds, how many records exist on one side
// only or differ, and up to five sample bills per side, newest first. Kept
// as JSON in the cursor's conflict record; the conflict dialog shows it.
// Pure.
#pragma once

#include "core/json_text.h"
#include "domain/sync/sync_head.h"

#include <QString>

#include <optional>
#include <vector>

namespace zm::sync {

struct SyncConflictSampleBill {
    QString recordId;
    qint64 recordTime = 0;
    qint64 type = 0;
    qint64 moneyMinor = 0;
    QString currencyCode = QStringLiteral("CNY");
    QString remark;
    qint64 assetId = -1;
    qint64 fromAssetId = -1;
    qint64 toAssetId = -1;
    bool touchesHiddenAsset = false;
    bool hasAssetMeta = true;

    // The eleven keys in order; "moneyMinor" as a decimal string.
    Json toJson() const;
    // Null or absent values take the defaults ("CNY" for the currency, −1
    // for account ids; "moneyMinor" that is no decimal integer gives 0;
    // "hasAssetMeta" absent: whether "assetId" is present). A value of the
    // wrong JSON type throws std::invalid_argument.
    static SyncConflictSampleBill fromJson(const Json& object);
    bool operator==(const SyncConflictSampleBill&) const = default;
};

struct SyncConflictComparison {
    QString localDeviceName = QStringLiteral("本机");
    QString remoteDeviceName = QStringLiteral("云端设备");
    qint64 remoteRevision = 0;
    std::optional<qint64> remoteUpdatedAtMs;
    qint64 localRecordCount = 0;
    qint64 remoteRecordCount = 0;
    qint64 localAssetCount = 0;
    qint64 remoteAssetCount = 0;
    qint64 localNoteCount = 0;
    qint64 remoteNoteCount = 0;
    qint64 localOnlyRecordCount = 0;
    qint64 remoteOnlyRecordCount = 0;
    qint64 modifiedRecordCount = 0;
    std::vector<SyncConflictSampleBill> localSampleBills;
    std::vector<SyncConflictSampleBill> remoteSampleBills;

    // The fifteen keys in order.
    Json toJson() const;
    // Lenient about null and absent values (the defaults above); a sample
    // list that is no array is empty, elements that are no objects are
    // skipped. A value of the wrong JSON type throws std::invalid_argument.
    static SyncConflictComparison fromJson(const Json& object);
    bool operator==(const SyncConflictComparison&) const = default;
};

// The comparison of the local tables with the remote head and, when known,
// the remote tables (table name -> array of rows in the export form; only
// "record", "asset" and "note" are read). A malformed "money_minor" on a
// sampled row fails with the money reader's corruptData.
SyncConflictComparison computeSyncConflictComparison(const QString& localDeviceName, const Json& localTables,
                                                     const std::optional<CloudSyncHead>& remoteHead,
                                                     const std::optional<Json>& remoteTables);

} // namespace zm::sync
