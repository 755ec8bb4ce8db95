// Record owners: the areas whose rows name ledger records (debts,
// instalment plans, fixed deposits, savings plans). The ledger knows them
// only as entries of one list (recordOwners(), declared once in
// data/owners/record_owner_list.cpp) and never by name:
// - the record-lock facts an owner contributes are read through
//   readRecordFacts, over the tables factTables() names;
// - afterRecordsChanged runs inside the transaction that inserted, edited or
//   removed records, after the rows are written, so the owner's own rows,
//   balances and cursors are right when the transaction commits.
// Edits of stored records reach the owners through the edit door
// (data/ledger/record_edit.h) with the columns they changed. What an owner
// resets on the screens after a database replacement is its feature's
// registration in the list of app/after_replace_list.cpp.
//
// An area that writes or removes its own records keeps its own rows in its
// command and names itself as the writer: every other owner is told.
#pragma once

#include "data/db/connection.h"
#include "data/db/tables/record_table.h"

#include <QFlags>
#include <QSet>
#include <QString>

#include <span>
#include <vector>

namespace zm::ledger {

struct RecordLockSet;

enum class RecordChangeKind {
    inserted, // new rows, as written
    edited, // stored rows whose columns changed (given as they were before)
    removed, // rows deleted, as they were stored
};

// The columns an edit changes (grouped as the owners ask for them).
enum class RecordColumn : unsigned {
    time = 1u << 0,
    category = 1u << 1,
    book = 1u << 2,
    accounts = 1u << 3, // asset, source or target account
    amount = 1u << 4, // money or discount
    remark = 1u << 5,
    flags = 1u << 6, // excluded from budget or from income and expense
    images = 1u << 7,
    sideData = 1u << 8, // extra_info (the currency snapshot), create_date
    tags = 1u << 9,
};
Q_DECLARE_FLAGS(RecordColumns, RecordColumn)
Q_DECLARE_OPERATORS_FOR_FLAGS(RecordColumns)
inline constexpr RecordColumns kAllRecordColumns = RecordColumns::fromInt(0x3FF);

struct RecordChange {
    RecordChangeKind kind = RecordChangeKind::removed;
    std::span<const db::LedgerRecord> records;
    qint64 nowMs = 0;
    // For an edit, the columns it changed.
    RecordColumns columns = kAllRecordColumns;
};

// Which records a fact read is for: the lock set of a list reads the owner
// tables whole; the facts of given records read only what names them.
struct RecordFactQuery {
    const std::vector<db::LedgerRecord>& records;
    bool whole = false;
    // Trimmed, non-empty ids of `records` (used when not whole).
    const QSet<QString>& ids;
};

class RecordOwner {
public:
    virtual ~RecordOwner() = default;

    // The owner's name, as a writer names itself in writerOwner.
    virtual QString name() const = 0;

    // The tables readRecordFacts reads.
    virtual QSet<QString> factTables() const { return {}; }

    // Adds the owner's members of `out` for the query. Items whose stored
    // JSON cannot be read are left out; storage errors propagate.
    virtual void readRecordFacts(db::Connection& c, const RecordFactQuery& query, RecordLockSet& out) const
    {
        (void)c;
        (void)query;
        (void)out;
    }

    // The columns whose edits afterRecordsChanged follows: an edit that
    // changes none of them is not told to this owner (the category transfer
    // of a whole book reads no rows when no owner follows categories).
    virtual RecordColumns followedEdits() const { return kAllRecordColumns; }

    // Brings the owner's rows in line with `change`, on the caller's
    // connection inside its transaction. Throws what its writes throw (the
    // caller's transaction then rolls back whole).
    virtual void afterRecordsChanged(db::Connection& c, const RecordChange& change) const
    {
        (void)c;
        (void)change;
    }
};

// Every record owner, in the order their hooks run.
const std::vector<const RecordOwner*>& recordOwners();

// Runs afterRecordsChanged of every owner but `writer` (by name; empty: the
// ledger itself wrote, every owner is told); an edit reaches only the owners
// that follow one of its columns. Throws what a hook throws.
void notifyRecordOwners(db::Connection& c, const RecordChange& change, const QString& writer = QString());

// True when an edit of `columns` by `writer` reaches at least one owner.
bool ownersFollowEdit(RecordColumns columns, const QString& writer = QString());

// The tables every owner's facts read.
QSet<QString> recordOwnerFactTables();

} // namespace zm::ledger
