// Record locks: which stored records may be edited, saved over, copied,
// deleted or changed in a batch, and with which message each action is
// refused. Other parts of the ledger own some records (instalment plans,
// savings plans, fixed deposits, advance settlements, refunds and
// reimbursements, transfer fees); a record they own holds a lock, and one
// table says, per lock and per action, whether the action is refused and
// with what text. A new kind of managed record adds one owner fact, one lock
// and one row of that table.
//
// The screens ask whether they offer an action (`offers`); the editor and
// the services ask for the refusal (`refusalOf`, `checkAllowed`) and show or
// throw its message. The facts about other tables are read in one batch by
// `readRecordFacts` (data/ledger/record_facts.h).
#pragma once

#include "core/decimal.h"
#include "core/failure.h"
#include "domain/ledger/ledger_entry.h"

#include <QString>

#include <bitset>
#include <optional>
#include <utility>
#include <vector>

namespace zm::ledger {

// What other tables say about one record.
struct RecordOwners {
    bool savingsPlan = false; // a savings plan's check-in wrote it
    bool fixedDeposit = false; // a fixed deposit names it as one of its records
    bool settlementRecords = false; // settlement records name it as their advance
    bool earlySettled = false; // an early settlement of its instalment plan covers its period
    bool installmentSibling = false; // another record carries the same instalment key

    bool operator==(const RecordOwners&) const = default;
};

// The facts one record's locks are decided from: its own columns (the side
// columns as stored, parsed when a lock needs them) and its owners.
struct RecordFacts {
    RecordType type = RecordType::expense;
    BigInt moneyMinor;
    std::optional<QString> installment;
    std::optional<QString> relInfo;
    std::optional<QString> extraInfo;
    RecordOwners owners;

    // The facts of a stored record row (any row type with the record's
    // field names `type`, `moneyMinor`, `installment`, `relInfo`, `extraInfo`).
    template <typename Row>
    static RecordFacts of(const Row& row, const RecordOwners& owners = {})
    {
        return RecordFacts{
            recordTypeOf(row.type), BigInt(row.moneyMinor), row.installment, row.relInfo, row.extraInfo, owners};
    }
};

// Every reason that keeps a record from some action, in the order in which
// every action tests them.
enum class RecordLock {
    unsupportedType, // not one of the types entered directly: 0, 1, 2, 3, 9, 16
    linkedChild, // a reimbursement receipt (15), or a refund or reimbursement naming its origin
    blankLinkOrigin, // the first link origin id present is blanks only
    negativeAmount, // an imported negative offset
    transferFee, // the fee record (12) of a transfer
    installment, // written by an instalment plan (an instalment key, or type 13 or 14)
    settlementRecord, // written by settling an advance ("adbi_origin_id")
    settledAdvance, // an advance (9, 16) settled in full or in part
    earlySettled, // an instalment period posted by an early settlement
    savingsPlan, // a savings plan's check-in transfer
    fixedDeposit, // a record of a fixed deposit
    depositInterest, // a deposit interest record (17)
    installmentSibling, // one half of an instalment period (principal and fee)
};
inline constexpr int kRecordLockCount = int(RecordLock::installmentSibling) + 1;

// What is asked of a stored record.
enum class RecordAction {
    edit, // open it in the record editor
    save, // save an edit over it (the ledger service)
    copy, // start a new record as its copy
    remove, // delete it alone
    batchEdit, // change it in a batch
    batchRemove, // delete it in a batch (whole instalment periods go together)
};
inline constexpr int kRecordActionCount = int(RecordAction::batchRemove) + 1;

// The locks one record holds. A lock whose side data could not be read is
// neither held nor free: it keeps the failure, and an action that reaches
// it fails with that failure.
class RecordLocks {
public:
    bool holds(RecordLock lock) const { return m_held.test(size_t(lock)); }
    // The failure that kept `lock` from being decided, or null.
    const Failure* unreadable(RecordLock lock) const;
    // The failure of the first side column (rel_info, then extra_info) that
    // is not a JSON object, or null.
    const Failure* sideDataFailure() const { return m_sideData ? &*m_sideData : nullptr; }

private:
    friend RecordLocks locksOf(const RecordFacts& facts);
    std::bitset<kRecordLockCount> m_held;
    std::vector<std::pair<RecordLock, Failure>> m_unreadable;
    std::optional<Failure> m_sideData;
};

// The locks of a record. Never fails: side data that cannot be read is kept
// as the failure of the locks that need it.
RecordLocks locksOf(const RecordFacts& facts);

// The refusal of `action`: the message of the first lock (in the order of
// RecordLock) that the record holds and that the action refuses; none when
// the action is allowed. Fails with the corruptData failure of the side data
// ("账单关联信息格式损坏" or "账单附加信息格式损坏") when a lock the action
// tests before any refusal could not be read; a batch edit reads both side
// columns before any lock.
std::optional<QString> refusalOf(const RecordLocks& locks, RecordAction action);

// Throws validation with the refusal of `action`, if any; fails like
// refusalOf.
void checkAllowed(const RecordLocks& locks, RecordAction action);

// The same refusal decided from the facts, testing only the locks `action`
// refuses (in their order) and reading a side column only when one of them
// needs it: what refusalOf(locksOf(facts), action) returns or throws, without
// parsing side data no tested lock reads (a batch removal tests none that do).
std::optional<QString> refusalOf(const RecordFacts& facts, RecordAction action);

// Throws validation with that refusal, if any; fails like refusalOf.
void checkAllowed(const RecordFacts& facts, RecordAction action);

// The code of that refusal: the first lock `action` refuses that the record
// holds, none when the action is allowed; fails like refusalOf. A door other
// than the record editor (the agent) words the refusal itself from it.
std::optional<RecordLock> refusingLock(const RecordFacts& facts, RecordAction action);

// Whether the record holds `lock`, reading a side column only when the lock
// needs it; fails with that column's corruptData failure when it cannot be
// read.
bool holdsLock(const RecordFacts& facts, RecordLock lock);

// Whether a screen offers `action` for the record: false when any lock the
// action refuses, or that keeps the screen from offering it, holds. Both
// side columns are read first: text that is not a JSON object fails with its
// corruptData failure, as does an unreadable lock tested before any held one.
bool offers(const RecordLocks& locks, RecordAction action);

// The message the table gives `lock` for `action`: none when the action is
// allowed, an empty text when a screen only withholds the action.
std::optional<QString> lockMessage(RecordLock lock, RecordAction action);

// The types a record may be entered, edited or copied as: expense, income,
// transfer, reimbursable expense, advance income and advance expense.
bool isEditableRecordType(RecordType type);

} // namespace zm::ledger
