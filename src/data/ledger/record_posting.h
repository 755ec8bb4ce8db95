// The ledger's one door for new and removed records. Every area that writes
// records (the savings transfers, the loan records, the instalment periods,
// the periodic catch-up, the fixed deposits, the account commands) builds
// NewRecord values with its pure rule and posts them here, inside its own
// command's transaction: each record is checked by the same row rules
// (validateRecordRow), the balance deltas and use counts are summed per
// account and each account is written once, and the rows and their tag links
// are inserted. Removal reverses the balance effects of stored rows, deletes
// them with their tag links and tells the record owners.
//
// The row rules, in order (the first refusal is thrown, nothing of the
// posting is written): the type is one of 0..17 (unsupportedCapability
// "未知的账单类型 <type>"); the amount and the discount fit 64 bits
// ("金额超出可存储范围"); the remark is at most kRecordRemarkLimit units
// ("备注过长") of whole characters ("备注包含无效字符"); the book exists
// ("账本不存在"); a category, when named, exists ("分类不存在"); each account
// named exists ("账户不存在") and, unless the record is one of any book, is
// bound to the record's book or to none ("所选账户未绑定到当前账本"); then the new balances stay within 64 bits
// ("金额超出可存储范围"). All are validation failures but the first.
#pragma once

#include "data/db/connection.h"
#include "data/db/tables/record_table.h"
#include "data/ledger/ledger_records.h"
#include "domain/ledger/new_record.h"
#include "domain/ledger/record_relations.h"
#include "domain/ledger/record_types.h"

#include <QHash>
#include <QString>
#include <QSet>
#include <QStringList>

#include <deque>
#include <span>
#include <vector>

namespace zm::ledger {

// Checks one record against the row rules above, reading the book, the
// category and the accounts it names; throws the first refusal. An account
// of `keptAccounts` (those an edited record names and keeps in its book)
// must exist but is not asked for its book binding again.
void validateRecordRow(db::Connection& c, const NewRecord& record, std::span<const qint64> keptAccounts = {});

// A new record id: random UUID version 4 text without braces. The random
// bits come from the application's securely seeded generator, not from the
// processor's entropy instruction per id (a catch-up of thousands of records
// spent a twentieth of its time there).
QString newRecordId();

// The fee of a transfer with a fee, as its writer knows it.
struct TransferFee {
    QString recordId; // the fee record's id (a kept one, or newRecordId())
    BigInt moneyMinor;
    bool fromTarget = false; // paid from the target account, else from the source
    bool repays = false; // the transfer repays a credit account
    std::optional<QString> extraInfo; // the fee's side data (its currency snapshot)
};

// Makes `transfer` the first record of a transfer-with-fee pair and returns
// the second, its fee record. The transfer moves to the pair's time
// (computeTransferWithFeeTimestamps) and `relations`, its relations, get the
// fee link, encoded into its rel_info. The fee is an outgoing fee record at
// the fee time on the account that pays it, linked to the transfer's id,
// with the transfer's book, remark, flags, tags, import batch and creation
// time; owner links (a periodic rule, an instalment) are the caller's.
NewRecord pairTransferWithFee(NewRecord& transfer, RecordRelations& relations, const TransferFee& fee);

// The stored row of a record as the door writes it (record id included).
db::RecordsCompanion recordRowOf(const NewRecord& record);

// Posts records one posting at a time and keeps the balances and use counts
// until flush(): a run of postings (a catch-up, an auto-save backlog) reads
// each book, category and account once and writes each account once. Nothing
// else may move the balances of the accounts it holds until flush().
class RecordPoster {
public:
    explicit RecordPoster(db::Connection& c);

    // Validates every record of the posting, checks the running balances,
    // then inserts the rows and their tag links in order. Each account a
    // counting record names counts one use for the whole posting. Returns
    // the record ids in order. A refusal is thrown before any row of this
    // posting is written.
    QStringList post(std::span<const NewRecord> records);
    QString post(const NewRecord& record);

    // Writes the balances and use counts of the postings so far.
    void flush();

    // Checks one record against the row rules with the poster's reads;
    // throws the first refusal and writes nothing. `keptAccounts` as for
    // validateRecordRow.
    void validate(const NewRecord& record, std::span<const qint64> keptAccounts = {});

    // Adds a net balance change (the edit door's) to the running balances:
    // every account is checked first (missing: validation "账户不存在"; a
    // balance past 64 bits: "金额超出可存储范围"; loan accounts passed over)
    // and nothing changes on a refusal. Written at flush().
    void moveBalances(const NetEffects& net);

    // Counts one use of each account for the run (written at flush()).
    void countUses(std::span<const qint64> accountIds);

private:
    struct Account {
        qint64 id = -1;
        qint64 type = 0;
        BigInt balance;
        bool changed = false;
        std::optional<QSet<qint64>> books; // read on the first book check; empty: bound to none
    };

    Account* account(qint64 id);
    bool bookExists(qint64 bookId);
    bool categoryExists(qint64 categoryId);
    // Adds the record's balance effects to the sums per account (m_sums).
    void addEffects(const db::RecordsCompanion& row);
    // Checks the new balance of every account the sums move and keeps them
    // in m_pending; throws the first refusal.
    void stagePending(std::span<const AssetDelta> sums);
    // Makes the pending balances the running ones.
    void applyPending();

    db::Connection& m_c;
    std::deque<Account> m_accounts; // stable addresses
    QHash<qint64, Account*> m_accountById;
    QSet<qint64> m_missingAccounts;
    QHash<qint64, bool> m_books;
    QHash<qint64, bool> m_categories;
    std::vector<std::pair<qint64, qint64>> m_uses; // account id, uses; first use first
    // Scratch of one posting, kept between postings so a long run allocates once.
    std::vector<db::RecordsCompanion> m_rows;
    std::vector<AssetDelta> m_effects;
    std::vector<AssetDelta> m_sums;
    std::vector<std::pair<Account*, BigInt>> m_pending;
    std::vector<qint64> m_named;
};

// One posting through a fresh poster, flushed: the ids in order.
QStringList postRecords(db::Connection& c, std::span<const NewRecord> records);

// What removal does with an account a removed row names that no longer exists.
enum class MissingAccount { refuse, passOver };

// Who removes records: an owner that keeps its own rows in its command (its
// RecordOwner name), or the ledger itself (empty), and the command's time.
struct RecordWriter {
    QString owner;
    qint64 nowMs = 0;
};

// Reverses the balance effects of the stored rows together (loan accounts are
// passed over; a missing account fails with validation "账户不存在" or is
// passed over), deletes each row with its tag links, then tells every record
// owner but the writer (data/ledger/record_owner.h), in the same
// transaction. Throws the first failure; the caller's transaction then rolls
// back whole.
void removeRecords(db::Connection& c, std::span<const db::LedgerRecord> rows,
                   MissingAccount missing = MissingAccount::refuse, const RecordWriter& writer = {});

// The same for records read by readStoredRecords (data/ledger/ledger_records.h)
// in this transaction, none of them deleted since: the same balances, tag
// links, rows and owner hooks, the rows found by their rowids.
void removeRecords(db::Connection& c, const StoredRecords& stored, MissingAccount missing = MissingAccount::refuse,
                   const RecordWriter& writer = {});

} // namespace zm::ledger
