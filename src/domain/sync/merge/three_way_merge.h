// The three-way merge of two diverged ledgers against their common base.
// When both devices changed the ledger since their last common revision,
// this decides table by table and row by row what the merged ledger is, or
// refuses with one Chinese reason as soon as a change on one side cannot be
// reconciled with a change on the other. It never produces a ledger neither
// device could have made: postings made twice, balances no record explains,
// references to deleted rows.
//
// Steps, in order (the first refusal ends the merge):
//  side preparation (record_checks.h): automatic postings both sides made
//    are folded, colliding local ids renumbered;
//  table merge of the 22 tables in sync order: remark and the leaf tables by
//    leaf_merge.h, the configuration tables on their projection
//    (config_projection.h), the rest on whole rows;
//  side inspection (record_checks.h);
//  tag-link clean-up;
//  periodic rules, instalments and savings plans derived again, the rate
//    table, then the accounts (merge_derived_state.h);
//  budgets recomputed (merge_budgets.h);
//  attachment merge;
//  final assembly and checks (merge_consistency.h), then the table deltas
//    against the raw local rows.
//
// Pure: no database, file, clock or shared state; inputs are never changed
// and every row of the result is a fresh copy.
#pragma once

#include "core/json_text.h"
#include "domain/sync/merge/merged_table.h"
#include "domain/sync/sync_row_keys.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zm::sync {

struct MergedAttachmentEntry {
    QString sha256; // lower-case hex digest of the file's content
    bool operator==(const MergedAttachmentEntry&) const = default;
};

// The changes that turn one local table into the merged one.
struct SyncTableDelta {
    std::vector<Json> upserts; // full rows, in merged key order
    std::vector<SyncRowKey> deleteKeys; // in local row order
};

class SyncThreeWayMergeResult {
public:
    static SyncThreeWayMergeResult succeeded(QMap<QString, MergedAttachmentEntry> mergedAttachments, Json mergedTables,
                                             std::vector<std::pair<QString, SyncTableDelta>> tableDeltas);
    static SyncThreeWayMergeResult aborted(QString reason);

    bool merged() const { return m_merged; }
    // The Chinese reason of a refused merge; none on success.
    const std::optional<QString>& reason() const { return m_reason; }
    // All 22 tables in sync order, each list sorted by row key; none when
    // refused.
    const std::optional<Json>& mergedTables() const { return m_mergedTables; }
    // Archive path -> entry; none when refused.
    const std::optional<QMap<QString, MergedAttachmentEntry>>& mergedAttachments() const { return m_mergedAttachments; }
    // Per table in sync order; a table without changes has no entry; none
    // when refused.
    const std::optional<std::vector<std::pair<QString, SyncTableDelta>>>& tableDeltas() const { return m_tableDeltas; }
    // The delta of one table, or null.
    const SyncTableDelta* deltaOf(const QString& table) const;

private:
    bool m_merged = false;
    std::optional<QString> m_reason;
    std::optional<Json> m_mergedTables;
    std::optional<QMap<QString, MergedAttachmentEntry>> m_mergedAttachments;
    std::optional<std::vector<std::pair<QString, SyncTableDelta>>> m_tableDeltas;
};

// Merges the local and remote tables (table name -> row list; a missing
// table is empty) against the base carried by `baseLocalDiff` (built from
// the base and the same local tables, with the base and local attachment
// maps). `remoteAttachments` maps archive paths or bare names to digests in
// either case. Never throws: any error met on the way becomes a refusal
// "合并校验异常：" + its text ("ZORVELMOOR_FAILURE:" + the code name for a
// Failure).
SyncThreeWayMergeResult tryThreeWayMergeSyncSnapshots(const BaseLocalDiffRepresentation& baseLocalDiff,
                                                      const Json& localTables, qint64 nowMs,
                                                      const QMap<QString, QString>& remoteAttachments,
                                                      const Json& remoteTables);

// The archive paths the images of these merged record, record_period and
// installment rows name.
QSet<QString> collectReferencedAttachmentArchivePaths(const MergedTableRows& records, const MergedTableRows& periods,
                                                      const MergedTableRows& installments);

} // namespace zm::sync
