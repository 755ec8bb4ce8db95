// Deleting records: the lookups of the plans that own a record (the
// refusals of records that other features manage are the record locks,
// domain/ledger/record_lock.h), the repair of advance settlements
// when advances or their settlement records go; the owners of the removed
// records follow in the same transaction (data/ledger/record_owner.h).
// All run on the caller's connection inside the caller's transaction; the
// batch deletion and the undo of an import batch use them with their own sets.
#pragma once

#include "data/ledger/ledger_records.h"

#include <QSet>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::ledger {

// The savings plan whose check-in made this record, or none (blank id: none).
std::optional<qint64> findSavingsPlanIdForRecord(Connection& db, const QString& recordId);

// A fixed deposit that names the record as one of its records.
struct FixedDepositHost {
    int depositIndex = 0;
    QString depositRemark;
    qint64 hostAssetId = 0;
    QString hostAssetName;
    bool operator==(const FixedDepositHost&) const = default;
};
// The first deposit (accounts in table order, deposits in list order) naming
// the record; accounts whose list is unreadable are passed over.
std::optional<FixedDepositHost> findFixedDepositHostForRecord(Connection& db, const QString& recordId);

// The settlement records of an advance, by record time, create date, id.
// Rows whose extra_info is not valid JSON are passed over.
QStringList findAdvanceSettlementChildIds(Connection& db, const QString& advanceRecordId);

// Keeps advances and their settlement records consistent when `deleted`
// (still present in the table) are about to be deleted: settlements that go
// give their amounts back to an advance that stays, a full settlement that
// goes reopens its advance, and settlements of an advance that goes become
// ordinary records. Writes only extra_info and money_minor.
void handleAdvanceLinksForDeletedRecords(Connection& db, const std::vector<LedgerRecord>& deleted,
                                         const QSet<QString>& deletedIds);

// The whole deletion of one record with its fee record and linked children,
// as the delete command runs it. Fails with the record's delete lock
// (RecordAction::remove), and with storage errors.
void deleteRecordWithDependents(Connection& db, const QString& recordId, qint64 nowMs);

} // namespace zm::ledger
