// Saving a record a user enters directly (expense, income, transfer,
// reimbursable expense, advance income and expense): the draft, its checks,
// the currency snapshot it keeps, and the save itself with the transfer's fee
// record, balances, tags, images and the linked children.
//
// validateDraft refuses in a fixed order. The save refuses edits of records
// other features own (record_lock.h), checks linked parents (type, account
// currency, an amount not below the refunded total), keeps the stored currency
// snapshot or completes a proposal or computes one from the rate table, keeps
// a transfer's fee record under one id while the transfer has a fee (1 ms
// after the transfer on the same local day,
// computeTransferWithFeeTimestamps), applies netEffects(before, after) once,
// counts account uses, writes tags and images and re-anchors refund and
// reimbursement children. SaveContext carries the clock value and the id
// source (random UUID v4 unless the caller supplies one, as the generator
// does).
#pragma once

#include "core/money.h"
#include "data/ledger/ledger_records.h"
#include "domain/ledger/currency_snapshot.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_relations.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace zm::ledger {

// The input of a save. Immutable once built.
struct RecordDraft {
    RecordType type = RecordType::expense;
    int subType = -1;
    Money money = Money::zero();
    qint64 bookId = 0;
    qint64 recordTime = 0;
    qint64 categoryId = -1;
    qint64 assetId = kNoAccount; // types 0, 1, 9, 16; type 3 when fromAssetId is -1
    qint64 fromAssetId = kNoAccount; // transfer source; funding account of type 3
    qint64 toAssetId = kNoAccount; // transfer target
    QString remark;
    bool excludeBudget = false;
    bool excludeExIn = false;
    std::optional<Money> discount;
    RecordExtra extra; // its "curr" is the caller's proposed snapshot
    RecordRelations relations; // refund and reimbursement links are ignored
    std::optional<Money> fee; // transfers only
    bool feeFromTarget = false; // the fee is paid from the target account
    QStringList tagIds;
    std::optional<QStringList> images; // none keeps the stored images

    // The draft's values in payload order (18 values, 19 with images).
    Json payload() const;
};

// What the save of a new record needs beyond the database: the clock value
// for create_date and the source of new record ids.
struct SaveContext {
    qint64 nowMs = 0;
    // A new record id; random UUID version 4 text when empty.
    std::function<QString()> newRecordId;
};

// Refuses a remark the ledger does not store (requireStorableRemark): half
// of a surrogate pair "备注包含无效字符", a control or bidirectional-formatting
// character "备注包含不允许的控制字符或双向排版字符". Whole characters of any
// plane, the tab and the line feed pass.
void validateRemarkCharacters(const QString& remark);

// Checks a draft against the stored record of an edit (none for a new
// record), in the fixed order; the first refusal is thrown.
void validateDraft(Connection& db, const RecordDraft& draft, const std::optional<LedgerRecord>& stored);

// What the currency snapshot of `draft` is settled from (settleSnapshot),
// with the stored record of an edit; `currencyOf` gives an account's currency
// ("CNY" for -1 and for an account that does not exist). Fails with
// corruptData for stored side data that cannot be read.
SnapshotInputs snapshotInputsOf(const RecordDraft& draft, const std::optional<LedgerRecord>& stored,
                                const std::function<QString(qint64)>& currencyOf);

// Why an edit of a record with refunds or reimbursements is refused.
enum class LinkedParentRefusal {
    typeChanged, // "已关联退款或报销的账单不能修改类型"
    currencyChanged, // "已关联退款或报销的账单不能切换币种（当前为 " + currency + "）"
    belowLinkedTotal, // the new amount is below what the children took
};

// A refused edit of a linked parent, with what its message names.
struct LinkedParentCheck {
    LinkedParentRefusal code = LinkedParentRefusal::typeChanged;
    QString accountCurrency; // the parent's stored account currency
    BigInt floorMinor; // the least amount it may keep: its old amount or the linked total, the smaller
    bool hasReimbursements = false;

    // The record editor's message.
    QString message() const;
};

// The refusal of saving `draft` over `stored` when `stored` has refunds or
// reimbursements: the type changes, the account currency changes, or the
// new amount falls below the linked total (capped at the old amount); none
// when the edit keeps them whole or the record has no children. Fails with
// corruptData for relations that cannot be read.
std::optional<LinkedParentCheck> linkedParentRefusalOf(Connection& db, const RecordDraft& draft,
                                                       const LedgerRecord& stored);

// The save command's action: creates the record (no `recordId`) or edits it,
// with its fee record, balances, usage counters, tags and linked children.
// Returns the record id. Refusals and storage errors are thrown; the caller's
// transaction rolls back.
QString saveRecordAction(Connection& db, const SaveContext& context, const RecordDraft& draft,
                         const std::optional<QString>& recordId);

} // namespace zm::ledger
