// The facts about stored records that their locks depend on
// (domain/ledger/record_lock.h): the advance settlements, which are the
// ledger's own, and what each record owner reads from its tables
// (data/ledger/record_owner.h: savings-plan check-ins, fixed deposits,
// instalment plans). Two reads share one set of statements:
// - readRecordFacts: the facts of given records, each statement limited to
//   them (the services and the editor, inside their own transactions);
// - readRecordLockSet: the lock set of a record list, whose members about
//   other tables are read whole (the home list and the batch edit screen
//   keep it up to date by watching recordLockTables()).
#pragma once

#include "data/db/connection.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_table.h"
#include "domain/ledger/record_lock.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace zm::ledger {

struct RecordLockSet {
    // Records named as advance origin by a settlement record.
    QSet<QString> advanceOriginsWithChildren;
    // Listed advance records (types 9 and 16) carrying settlement data.
    QSet<QString> settledAdvanceIds;
    // Instalment plan id → the first period its early settlement covers
    // (none: every period).
    QHash<qint64, std::optional<qint64>> earlySettledInstallments;
    QSet<QString> savingsRecordIds;
    QSet<QString> fixedDepositRecordIds;
    // Instalment keys of listed records that more than one stored record
    // carries (trimmed).
    QSet<QString> siblingInstallmentKeys;

    bool operator==(const RecordLockSet&) const = default;

    // The owners of `record` by this set.
    RecordOwners ownersOf(const db::LedgerRecord& record) const;
};

// Reads the lock set of the `listed` records in the caller's transaction:
// the members about other tables and about advance origins are read whole,
// the settled advances and the instalment siblings only for the listed
// records (what a list asks of the set). Items whose stored JSON cannot be
// read (a deposit list, an instalment plan's data, an advance's side data)
// are left out; the others still count. Storage errors propagate.
RecordLockSet readRecordLockSet(db::Connection& c, const std::vector<db::LedgerRecord>& listed);

// The tables the lock set reads: a watch over them recomputes it.
QSet<QString> recordLockTables();

// The facts of each of `records` (same order), in the caller's transaction:
// the savings check-ins, settlement records (of advances only), instalment
// plans and siblings that name them, and the fixed deposits of every
// account. Unreadable deposit lists and plan data are left out as in
// readRecordLockSet. Storage errors propagate.
std::vector<RecordFacts> readRecordFacts(db::Connection& c, const std::vector<db::LedgerRecord>& records);
// The facts of one record.
RecordFacts readRecordFacts(db::Connection& c, const db::LedgerRecord& record);

// The record ids the accounts' fixed deposits created ("transfer_record_id",
// "adjust_record_id", "income_record_id", trimmed, non-empty); an account
// whose list cannot be decoded adds nothing.
QSet<QString> fixedDepositRecordIdsOf(const std::vector<db::Asset>& accounts);

// True when the record's instalment key names a plan settled early and its
// period is covered by the settlement (settled period none or ≤ the period).
bool isEarlySettledInstallmentKey(const std::optional<QString>& installment,
                                  const QHash<qint64, std::optional<qint64>>& earlySettled);

} // namespace zm::ledger
