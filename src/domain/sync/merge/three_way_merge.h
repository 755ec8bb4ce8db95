// The three-way merge of two diverged ledgers against their common base (tryThreeWayMergeSyncSnapshots). When both
// devices changed the ledger since their last common revision, this decides table by table and row by row what the
// merged ledger is, or refuses with one Chinese reason as soon as a change on one side cannot be reconciled with a
// change on the other. It never produces a ledger neither device could have made: postings made twice, balances no
// record explains, references to deleted rows.
//
// Steps, in order (the first refusal ends the merge):
// - side preparation (RecordMergeChecks, record_checks.h): automatic postings both sides made (periodic occurrences
//   matched per day, then nearest within 27 hours; instalment periods; savings deposits; matured deposits; budget
//   copies) keep the remote copy, colliding local ids move above both sides' ids; the effective local rows of record,
//   tag_record, money_save_plan_record and budget come from here;
// - table merge of the 22 tables in sync order: remark and the leaf tables by leaf_merge.h; asset, record_period,
//   installment, money_save_plan and currency on their configuration projection (config_projection.h); the rest on
//   whole rows (canonical equality of sync_row_keys.h);
// - side inspection (record_checks.h) and the tag-link clean-up;
// - periodic rules, instalments and savings plans derived again, the rate table (RateTable::usable), then the accounts
//   (merge_derived_state.h; the rules it needs from other areas come in through MergeDerivedRules);
// - budgets (merge_budgets.h): forwarded copies of new slots from the merged previous period, then the total raised to
//   the category tree's sum;
// - the attachment table (digests; the image columns' references through domain/backup/attachment_references.h);
// - final checks (merge_consistency.h: references, the data health check over the snapshot tables, loan
//   over-repayment; foreignKeyRefusal and healthCheckRefusal refuse only for what the merge created, asset_book
//   violations and health errors always), then the table deltas against the raw local rows.
//
// Where the time goes: MergeSides (merge_sides.h) indexes every table of both sides once, and the steps read the base,
// local and remote row of a key through it (MergeSideRows); keys are filed in SyncKeyTable (sync_key_table.h), so a
// key's hash passes from one table to the next; the base-local diff files a base key once. The steps after the table
// merge change MergedTables (merged_table.h) in place. Passes over every row read columns through mcol::ColumnReader
// (merge_columns.h), and the account step reads each record's currency snapshot once for its four record sets
// (ExtraInfoSnapshots). bench_merge times the merge on the 100,000-record ledger against unpacking and parsing two
// archives; tests/data/backup/merge_oracle_test.cpp checks it against a ledger the record engine entered both sides
// into.
//
// Pure: no database, file, clock or shared state (the caller passes the time); inputs are never changed and every row
// of the result is a fresh copy.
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
