// The record locks of the record lists: which records another part of the
// ledger owns (savings-plan deposits, fixed deposits, advance settlements,
// instalment plans) and which may therefore not be edited, copied or
// deleted from a list. One read computes every member for the home list and
// the batch edit screen; the ledger and batch services check the same rules
// again inside their own transactions.
#pragma once

#include "data/db/connection.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_table.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace zm {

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

// The record ids the accounts' fixed deposits created ("transfer_record_id",
// "adjust_record_id", "income_record_id", trimmed, non-empty); an account
// whose list cannot be decoded adds nothing.
QSet<QString> fixedDepositRecordIdsOf(const std::vector<db::Asset>& accounts);

// True when the record's instalment key names a plan settled early and its
// period is covered by the settlement (settled period none or ≤ the period).
bool isEarlySettledInstallmentKey(const std::optional<QString>& installment,
                                  const QHash<qint64, std::optional<qint64>>& earlySettled);

// The delete lock of the batch edit screen: the message of the first rule
// that holds (early-settled instalment, savings plan, fixed deposit), or none.
std::optional<QString> planDeleteLockReason(const QString& recordId, const std::optional<QString>& installment,
                                            const RecordLockSet& locks);

} // namespace zm
