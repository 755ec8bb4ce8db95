// The small operations every ledger write stands on, over the caller's
// connection and inside the caller's transaction (none opens its own):
// balance facts of stored rows and rows about to be written, applying a net
// balance change, usage counters, the funding-account checks, account
// currencies, the rate table, and the links between records (transfer fees,
// refund and reimbursement children) with the re-anchoring of the children's
// base amounts. Record save, record deletion and the batch paths of other
// services share them.
#pragma once

#include "domain/ledger/account_codes.h"

#include "core/failure.h"
#include "data/db/connection.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_table.h"
#include "domain/ledger/record_relations.h"
#include "domain/ledger/record_types.h"
#include "domain/ledger/rate_table.h"

#include <QSet>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::ledger {

using db::Connection;
using db::LedgerRecord;

inline const QString kRecordMissingMessage = QStringLiteral("账单不存在或已删除");
inline const QString kAccountMissingMessage = QStringLiteral("账户不存在");
inline const QString kBalanceOutOfRangeMessage = QStringLiteral("金额超出可存储范围");

// ---- records -----------------------------------------------------------------

// The stored record with that id, or none.
std::optional<LedgerRecord> findRecord(Connection& db, const QString& recordId);
// The stored record; none fails with conflict "账单不存在或已删除".
LedgerRecord liveRecord(Connection& db, const QString& recordId);

// Stored records with the rowid each was read at (readStoredRecords):
// rowids[i] is the rowid of rows[i]. Removal deletes such rows by rowid
// (removeRecords in record_posting.h) and skips the look-up of each record
// id in the table's key index, the dearest part of removing a large batch.
struct StoredRecords {
    std::vector<LedgerRecord> rows;
    std::vector<qint64> rowids;
};

// The records `tailSql` selects (a WHERE / ORDER BY tail over "record"), in
// result order, each with its rowid. Fails like Connection::selectRows.
StoredRecords readStoredRecords(Connection& db, const QString& tailSql, const db::SqlArgs& args = {});

// Balance facts of a stored record (corruptData for unreadable extra_info).
LedgerEntry factsOf(const LedgerRecord& record);
// Balance facts of a row about to be written: the columns it writes, -1 for
// account columns and sub-type it leaves out, the snapshot of its extra_info.
LedgerEntry factsOfCompanion(const db::RecordsCompanion& row);

// ---- accounts ---------------------------------------------------------------

std::optional<db::Asset> findAsset(Connection& db, qint64 assetId);
// The account; none fails with validation "账户不存在".
db::Asset requireAsset(Connection& db, qint64 assetId);

// Applies a net balance change in its order: each account is read (missing:
// validation "账户不存在"), loan accounts are passed over, the new balance
// must stay within signed 64 bits (validation "金额超出可存储范围"), and only
// balance_minor is written.
void applyNet(Connection& db, const NetEffects& net);

// Stores `balance` as the account's cached balance_minor and nothing else:
// the data health repair's correction of a drifted cache. Fails with
// validation "金额超出可存储范围" outside signed 64 bits; a missing account
// writes nothing.
void writeCachedBalance(Connection& db, qint64 assetId, const BigInt& balance);

// Raises used_times once for every account named by the facts (account,
// source, target; -1 skipped; each once, first-seen order).
void touchAssets(Connection& db, const std::vector<LedgerEntry>& facts);

// True for -1, for an account bound to no book, and for one bound to `bookId`.
bool isAssetVisibleInBook(Connection& db, qint64 assetId, qint64 bookId);

// The account after the funding checks: missing "账户不存在", loan account
// "不能选择借贷账户作为普通资金账户", with `requireActive` settled
// "该账户已结清，请更换账户" / hidden "该账户已隐藏，请更换账户", with a book
// one not bound to it "所选账户未绑定到当前账本" (all validation).
db::Asset fundingAsset(Connection& db, qint64 assetId, std::optional<qint64> bookId, bool requireActive);

// The normalised currency of an account; "CNY" for -1, a missing account or
// a blank currency.
QString currencyOfAsset(Connection& db, qint64 assetId);

// The rate table of every currency row (enabled or not), RateTable::usable.
RateTable loadRates(Connection& db);

// ---- links ------------------------------------------------------------------

// True when the record's refund or reimbursement link names a parent
// (corruptData for unreadable rel_info).
bool isLinkedChild(const LedgerRecord& record);

// Refund children, then reimbursement children, as listed.
QStringList childIds(const RecordRelations& relations);

// The fee record (type 12) whose transfer link names `recordId`, or none.
// Rows whose rel_info is not valid JSON are passed over.
std::optional<LedgerRecord> feeChild(Connection& db, const QString& recordId);

// Writes only rel_info of one record (NULL for empty relations).
void writeRelations(Connection& db, const QString& recordId, const RecordRelations& relations);

// The fee record's transfer (when it still exists) loses its fee link.
void unlinkFeeFromTransfer(Connection& db, const LedgerRecord& feeRecord);

// The child's parent (when it still exists) loses its link to the child and
// re-anchors its remaining children.
void unlinkFromOrigin(Connection& db, const LedgerRecord& childRecord);

// The parent drops the links to the removed children, re-anchors the others
// when it has a base amount, and writes its rel_info and their snapshots.
void unlinkAndReanchorSurvivingOrigin(Connection& db, const QSet<QString>& removedChildIds, const QString& parentId);

// The currency of a record's account: the snapshot's account currency when it
// normalises, else the account's currency (reimbursable expense: from_asset_id
// unless -1), else the snapshot's source currency, else "CNY".
QString resolveRecordAccountCurrencyInDb(Connection& db, const LedgerRecord& record);

// A child's new share of its parent's base amount.
struct ReanchoredChild {
    BigInt baseAmount; // CNY minor units, never negative
    bool isRefund = false;
    QString recordId; // trimmed
    bool operator==(const ReanchoredChild&) const = default;
};

// Shares the parent's base amount `parentBase` among the listed children in
// time order (parent account amount `parentAmount` in `accountCurrency`),
// rewrites the list entries inside `relations` and returns the children's new
// base amounts.
std::vector<ReanchoredChild> reanchorLinkedChildrenInRelationsDb(Connection& db, const BigInt& parentAmount,
                                                                 const BigInt& parentBase,
                                                                 const QString& accountCurrency,
                                                                 RecordRelations& relations);

// Writes each child's snapshot with the new base amount (negated for a
// refund); children that are missing or carry no valid snapshot are passed over.
void applyReanchoredChildSnapshotsDb(Connection& db, const std::vector<ReanchoredChild>& children);

// On save of a parent with children: when its account or base amount
// changes, re-anchors the lists inside `working` and returns the child
// snapshot changes to write after the parent row; otherwise nothing.
std::vector<ReanchoredChild> reanchorLinkedChildrenIfParentChanged(Connection& db, const BigInt& newMoneyMinor,
                                                                   const std::optional<CurrencySnapshot>& newSnapshot,
                                                                   const LedgerRecord& stored,
                                                                   RecordRelations& working);

} // namespace zm::ledger
