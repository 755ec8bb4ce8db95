// BatchRecordService: changes or deletes many stored records in one
// idempotent command. A batch is applied whole or not at all: every record
// and target is checked first, then the records and their dependent records
// (fee records of transfers, refund and reimbursement children) are written,
// the balance change of moved records is applied to their accounts and the
// loan accounts whose records changed date or went are recomputed.
// Categories missing in a target book are created by copying the record's
// category path.
//
// Ids are trimmed and de-duplicated before the payload. A target account's
// use count rises once per batch; a vanished account is refused. Deletions
// take fee records and linked children (one level), refuse half an instalment
// period, unlink surviving parents and transfers, and reuse the record
// engine's advance and instalment follow-ups (record_deletion.h).
#pragma once

#include "data/db/database.h"
#include "data/command/command.h"

#include <QCoro/QCoroTask>

#include <QDate>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

namespace zm::batch {

inline const char* const kBatchEditRecordsCommand = "batch-edit-records-v1";
inline const char* const kBatchDeleteRecordsCommand = "batch-delete-records-v1";

// What a batch edit changes on every selected record. Unset fields keep the
// records' own values.
struct BatchEditPatch {
    std::optional<qint64> categoryId; // new category
    std::optional<qint64> assetId; // new account; -1 removes the account
    std::optional<qint64> bookId; // new account book
    std::optional<QDate> date; // new day; each record keeps its clock time
    QSet<QString> addTagIds; // tag ids to add
    QSet<QString> removeTagIds; // tag ids to remove
    std::optional<bool> excludeBudget;
    std::optional<bool> excludeExIn;
    bool autoCat = true; // missing categories are created in a target book; payload only

    // The patch with both tag sets trimmed and blank ids dropped.
    BatchEditPatch normalized() const;
    // True when any change is set (autoCat does not count).
    bool hasChanges() const;
    // {"cat","asset","book","date","addTags","rmTags","exBudget","exExIn","autoCat"}
    // in this order; unset values are null, the date is "yyyy-MM-dd", the tag
    // lists (normalised) are sorted ascending.
    Json toPayloadJson() const;
};

struct BatchEditResult {
    qint64 updatedRecordCount = 0; // the selected records
    qint64 updatedChildCount = 0; // fee records, refund and reimbursement children rewritten
    qint64 createdTargetCategoryCount = 0; // categories created in target books

    Json toJson() const;
    // Each count read as an optional integer, 0 when missing.
    static BatchEditResult fromJson(const Json& json);
    bool operator==(const BatchEditResult&) const = default;
};

struct BatchDeleteResult {
    qint64 deletedPrimaryCount = 0; // the selected records
    qint64 deletedTotalRowCount = 0; // every record row deleted, dependents included

    Json toJson() const;
    static BatchDeleteResult fromJson(const Json& json);
    bool operator==(const BatchDeleteResult&) const = default;
};

class BatchRecordService {
public:
    explicit BatchRecordService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Applies `patch` to every record of `recordIds` (trimmed, blank ids
    // dropped, each once) and returns the counts; a replay returns the stored
    // counts without writing. Fails with the command's failures, validation
    // "请至少选择一笔账单" / "请至少选择一项要修改的内容", conflict
    // "部分选中账单不存在或已被删除", corruptData for unreadable side data, and
    // the validation message of the first record or target that may not be
    // changed; nothing is written then.
    QCoro::Task<BatchEditResult> batchEdit(QString commandId, QStringList recordIds, BatchEditPatch patch);

    // Deletes the records with their fee records and linked children and
    // returns the counts. Fails like batchEdit, with the ledger's deletion
    // refusals, and with validation when only part of an instalment period's
    // records is selected.
    QCoro::Task<BatchDeleteResult> batchDelete(QString commandId, QStringList recordIds);

    // ---- the commands as values (run awaited above, or with runCommandIn
    // inside a caller's transaction, a SAVEPOINT there). Both are map
    // commands: mapResultOf, then the result's fromJson ----
    static Command batchEditCommand(const QStringList& recordIds, const BatchEditPatch& patch);
    static Command batchDeleteCommand(const QStringList& recordIds);

    // Trimmed ids, blank ones dropped, first occurrence kept, in input order.
    static QStringList dedupeRecordIds(const QStringList& recordIds);
    static Json batchEditPayload(const QStringList& dedupedIds, const BatchEditPatch& normalizedPatch);
    static Json batchDeletePayload(const QStringList& dedupedIds);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::batch
