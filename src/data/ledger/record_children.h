// The child records a user adds to an existing record: refunds of an
// expense, income or reimbursable expense, reimbursement receipts of a
// reimbursable expense, and the settlement of an advance income or expense.
// Each is a command (payload and action); the actions run inside the
// command's transaction and open none of their own.
//
// Children take the origin's book, category and flags and are appended to the
// origin's rel_info list. Their base (CNY) amount is a half-up share of the
// origin's base, capped at what earlier children left, the closing child
// taking the rest (computeOriginAnchoredChildBaseMinor); a partial settlement
// scales the advance's snapshot and keeps at least one minor unit of base on
// a remaining part.
#pragma once

#include "core/money.h"
#include "data/command/command.h"
#include "data/ledger/ledger_records.h"

#include <QStringList>

namespace zm::ledger {

inline const char* const kAddRefundCommand = "add-refund-v1";
inline const char* const kAddReimbursementCommand = "add-reimbursement-v1";
inline const char* const kAddReimbursementBatchCommand = "add-reimbursement-batch-v1";
inline const char* const kSettleAdvanceCommand = "settle-advance-v1";

// The columns a child shares with its parent: a refund or reimbursement
// child and an advance's settlement take the parent's book, category and
// exclusion flags when written, and refund and reimbursement children (and
// a transfer's fee record, which has no category) follow every later change
// of them.
struct ParentColumns {
    qint64 bookId = 0;
    std::optional<qint64> categoryId; // none: the child keeps its own (a transfer's fee)
    bool excludeBudget = false;
    bool excludeExIn = false;

    static ParentColumns of(const LedgerRecord& parent);
    // Whether `child` has them already.
    bool heldBy(const LedgerRecord& child) const;
    // Sets them on a row about to be written.
    void applyTo(db::RecordsCompanion& row) const;
};

// Writes the parent's columns to `child`, with `recordTime` when given,
// unless the child has them (and that time) already. Returns whether it
// wrote. Storage errors propagate.
bool followParent(Connection& db, const LedgerRecord& child, const ParentColumns& parent,
                  std::optional<qint64> recordTime = std::nullopt);

// The base (CNY) amount of a new child of `origin` worth `childAmount`
// (positive, in the origin's account currency `accountCurrency`): the
// origin's base amount shared in proportion, capped at what the earlier
// children (`relations`, refunds then reimbursements) left, the child that
// completes the origin taking exactly the rest. `snapshot` is the origin's
// "curr" when it has one. Fails only with the rate table's strict
// conversion ("请先设置 <code> 的有效汇率").
BigInt computeOriginAnchoredChildBaseMinor(const BigInt& childAmount, const RecordRelations& relations,
                                           const LedgerRecord& origin, const QString& accountCurrency,
                                           const std::optional<CurrencySnapshot>& snapshot, const RateTable& rates);

// A child record (refund, reimbursement receipt, advance settlement) as the
// dialog submits it.
struct ChildRecordDraft {
    Money amount = Money::zero(); // only its units count
    qint64 assetId = -1; // -1: no account
    qint64 recordTime = 0;
    QString remark{};
};

// Adds a refund of the draft's amount to the record `originId` into its
// account. The journal stores, and the command returns, the refund's record
// id. Refusals are validation Failures; a missing origin is conflict
// "账单不存在或已删除".
Command addRefundCommand(const QString& originId, const ChildRecordDraft& draft);

// Registers a reimbursement receipt of the draft's amount for the
// reimbursable expense `originId`. Returns the receipt's record id.
Command addReimbursementCommand(const QString& originId, const ChildRecordDraft& draft);

// One receipt of a batch.
struct ReimbursementItem {
    Money amount;
    QString originId;
};

// Receipts for several reimbursable expenses into one account at one time.
struct ReimbursementBatchDraft {
    qint64 assetId = -1;
    std::vector<ReimbursementItem> items{};
    qint64 recordTime = 0;
    QString remark{};
};

// Registers one receipt per item, all or nothing; the result is the JSON
// array text of the receipt ids in item order (decodeReceiptIds reads it).
Command addReimbursementsBatchCommand(const ReimbursementBatchDraft& draft);

// The receipt ids of a batch result; corruptData "提交结果格式损坏" for a
// text that is not a JSON array of texts.
QStringList decodeReceiptIds(const QString& result);

// Settles the advance `originId` with the draft's amount: partially when
// `finish` is false and the amount is below the advance's, else fully.
// Returns the settlement record's id.
Command settleAdvanceCommand(const QString& originId, const ChildRecordDraft& draft, bool finish);

} // namespace zm::ledger
