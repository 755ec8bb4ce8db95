// The ledger's door for edits of stored records. Every area that changes
// columns of records it did not just post (the batch edit, the category
// transfer, a fixed deposit's remark, a loan record's amount, a record's
// images) describes the change as a RecordEdit and passes it here inside its
// own command's transaction, so an edit meets the row rules of a new record
// (validateRecordRow, record_posting.h), its balance effects are computed
// once by the ledger's rule (netEffects of the rows before and after) and
// applied through the same poster, the tag links are rewritten here, and the
// record owners are told.
//
// The rules an edit meets, in this order; the first refusal is thrown and
// nothing of the call is written:
// - the lock of the edit's action (RecordAction, record_lock.h) when it names
//   one: each record's facts are read once and checkAllowed gives the lock's
//   message; an edit without an action is one that touches nothing a lock
//   guards (the images of a record) or an owner's edit of its own records;
// - the row rules for what changes: the amount and the discount fit 64 bits
//   ("金额超出可存储范围"), a changed remark is at most kRecordRemarkLimit
//   whole characters ("备注过长", "备注包含无效字符"), the book exists
//   ("账本不存在"), a changed category exists ("分类不存在"), each account
//   named exists ("账户不存在") and is bound to the record's book or to none
//   ("所选账户未绑定到当前账本"), except an account the record keeps in the
//   book it keeps (a binding changed later does not lock old records);
// - the new balances stay within 64 bits ("金额超出可存储范围").
#pragma once

#include "data/db/connection.h"
#include "data/db/tables/record_table.h"
#include "data/ledger/record_owner.h"
#include "data/ledger/record_posting.h"
#include "domain/ledger/record_lock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace zm::ledger {

// What an edit changes on one stored record; unset members keep the stored
// value. An optional of an optional sets a nullable column (the inner none
// stores NULL).
struct RecordEdit {
    std::optional<qint64> recordTime;
    std::optional<qint64> categoryId;
    std::optional<qint64> bookId;
    std::optional<qint64> assetId;
    std::optional<qint64> fromAssetId;
    std::optional<qint64> toAssetId;
    std::optional<BigInt> moneyMinor;
    std::optional<std::optional<BigInt>> discountMinor;
    // The stored remark is remarkLabel + *remark; the limit counts `remark`,
    // the text the user gave (as for NewRecord).
    std::optional<QString> remark;
    QString remarkLabel;
    std::optional<bool> excludeBudget;
    std::optional<bool> excludeExIn;
    std::optional<std::optional<QString>> images;
    std::optional<std::optional<QString>> extraInfo;
    std::optional<qint64> createDate;
    std::optional<QStringList> tagIds; // the record's whole tag list (trimmed, each once)

    // The columns this edit changes.
    RecordColumns columns() const;
};

// One stored record, as the caller read it in the same transaction, and the
// change to make to it.
struct EditedRecord {
    db::LedgerRecord stored;
    RecordEdit change;
    // The action whose lock the record must pass; none for an edit no lock
    // guards (see the header).
    std::optional<RecordAction> lockAction;
};

// How an edit counts and who makes it.
struct RecordEditOptions {
    RecordWriter writer; // the owner making the edit (not told), and the command's time
    // Each account an edit newly names counts one use for the whole call.
    bool countsNewAccounts = false;
};

// The row as it is after the edit.
db::LedgerRecord editedRow(const db::LedgerRecord& stored, const RecordEdit& change);

// Checks every edit by the rules of the header, then writes the changed
// columns and tag links of each record in order, moves the balances of the
// whole call once and tells the record owners but the writer (kind edited,
// the rows as they were stored). Throws the first refusal; nothing is
// written then. Edits that change nothing are passed over.
void editRecords(db::Connection& c, std::span<const EditedRecord> edits, const RecordEditOptions& options = {});

// Moves every record of `bookId` whose category is one of `fromCategoryIds`
// to the category `toCategoryId` in one statement (the category transfer of
// a whole book: no balance moves). The target category must exist and
// belong to the book ("分类不存在"). Owners that follow category changes are
// told with the rows as they were. Returns the number of records moved.
qint64 recategorizeRecords(db::Connection& c, qint64 bookId, const QList<qint64>& fromCategoryIds, qint64 toCategoryId,
                           const RecordWriter& writer = {});

// Moves one account's balance by `delta` with no record behind it (a fixed
// deposit booked without an adjustment record and its removal): loan
// accounts are passed over, a missing account fails with validation
// "账户不存在", a balance past 64 bits with "金额超出可存储范围".
void moveUnrecordedBalance(db::Connection& c, qint64 accountId, const BigInt& delta);

} // namespace zm::ledger
