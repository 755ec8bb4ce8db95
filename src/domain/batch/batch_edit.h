#pragma once

// Pure rules of batch edits of records (which records a batch may touch is
// decided by the record locks, domain/ledger/record_lock.h): which
// account column an account change writes, whether a new account's currency
// fits, moving a record to another date with its clock kept, and the merge of
// a record's tags with the tags a batch adds and removes. Also the one
// definition of an instalment-generated record and of an advance settlement
// record used across the application.

#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_relations.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::batch {

// Where a batch account change lands on a record.
enum class BatchAssetSlot { assetColumn, fromAssetColumn, unsupported };

// True when the record's `installment` text is present and not blank.
bool isInstallmentGeneratedRecord(const std::optional<QString>& installment);
// True when "adbi_origin_id" of the record's extra data is a non-blank text.
bool isAdvanceSettlementChildRecord(const ledger::RecordExtra& extra);
// A reimbursement receipt (type 15), or a record naming a refund or
// reimbursement origin. May throw the relations' corruptData failure.
bool isLinkedChildRecord(const ledger::RecordRelations& relations, ledger::RecordType type);
// A fee record (type 12) whose transfer link names a parent transfer.
bool isTransferFeeChildRecord(const ledger::RecordRelations& relations, ledger::RecordType type);

// The column an account change writes on this record, or unsupported.
BatchAssetSlot batchEditableAssetSlot(const ledger::RecordRelations& relations, ledger::RecordType type,
                                      const std::optional<QString>& installment = std::nullopt,
                                      const std::optional<ledger::RecordExtra>& extra = std::nullopt);

// Throws Failure(validation, "目标账户币种（X）与账单原入账币种（Y）不一致，无法批量修改账户")
// unless the new account's currency equals the currency the record was
// booked in (the snapshot's account currency when it has one). An account id
// of -1 stands for CNY.
void validateBatchAssetCurrencyCompatibility(const std::optional<QString>& oldAssetCurrency, qint64 oldAssetId,
                                             const std::optional<ledger::CurrencySnapshot>& snapshot,
                                             const std::optional<QString>& newAssetCurrency, qint64 newAssetId);

struct ShiftedRecordTime {
    qint64 recordTimeMs = 0;
    std::optional<qint64> feeTimeMs; // set when the record has a fee child
    bool operator==(const ShiftedRecordTime&) const = default;
};

// The record moved to `targetDate` at its own local clock time; with a fee
// child, the fee follows one millisecond later on the same day (at
// 23:59:59.999 the transfer moves back one millisecond instead).
ShiftedRecordTime shiftRecordDatePreservingClock(bool hasFeeChild, qint64 recordTimeMs, const QDate& targetDate);

// The record's tags (trimmed, blank dropped, each once) without the removed
// ones (unless also added), followed by the added ones in ascending order.
QStringList mergeBatchTags(const QSet<QString>& add, const QStringList& present, const QSet<QString>& remove);

} // namespace zm::batch
