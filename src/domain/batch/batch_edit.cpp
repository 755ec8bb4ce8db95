#include "domain/batch/batch_edit.h"
#include "core/json_text.h"

#include "domain/ledger/transfer_fee_time.h"

#include "core/failure.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>

namespace zm {

bool isInstallmentGeneratedRecord(const std::optional<QString>& installment) { return !jsontext::isBlank(installment); }

bool isAdvanceSettlementChildRecord(const RecordExtra& extra)
{
    const auto& raw = extra.raw();
    auto it = raw.find(kSettlementOriginKey);
    return it != raw.end() && it->is_string() && !sidejson::stringOf(*it).trimmed().isEmpty();
}

bool isLinkedChildRecord(const RecordRelations& relations, RecordType type)
{
    if (type == RecordType::reimbursementReceipt)
        return true;
    const auto refunds = relations.refunds();
    if (refunds && !jsontext::isBlank(refunds->originId))
        return true;
    const auto reimbursements = relations.reimbursements();
    return reimbursements && !jsontext::isBlank(reimbursements->originId);
}

bool isTransferFeeChildRecord(const RecordRelations& relations, RecordType type)
{
    if (type != RecordType::fee)
        return false;
    const auto link = relations.transferFee();
    return link && !link->tfobid.trimmed().isEmpty();
}

bool isSettledAdvanceRecord(const RecordExtra& extra, RecordType type)
{
    return (type == RecordType::advanceIncome || type == RecordType::advanceExpense) && extra.advance().has_value();
}

BatchAssetSlot batchEditableAssetSlot(const RecordRelations& relations, RecordType type,
                                      const std::optional<QString>& installment,
                                      const std::optional<RecordExtra>& extra)
{
    if (isTransferFeeChildRecord(relations, type) || isLinkedChildRecord(relations, type)
        || isInstallmentGeneratedRecord(installment) || (extra && isAdvanceSettlementChildRecord(*extra)))
        return BatchAssetSlot::unsupported;
    switch (type) {
    case RecordType::expense:
    case RecordType::income:
    case RecordType::advanceIncome:
    case RecordType::reimbursementDifference:
    case RecordType::fee:
    case RecordType::advanceExpense: return BatchAssetSlot::assetColumn;
    case RecordType::reimbursableExpense: return BatchAssetSlot::fromAssetColumn;
    default: return BatchAssetSlot::unsupported;
    }
}

void validateBatchAssetCurrencyCompatibility(const std::optional<QString>& oldAssetCurrency, qint64 oldAssetId,
                                             const std::optional<CurrencySnapshot>& snapshot,
                                             const std::optional<QString>& newAssetCurrency, qint64 newAssetId)
{
    QString source = oldAssetId == -1 ? kAnchorCurrency : normalizeCurrency(oldAssetCurrency).value_or(kAnchorCurrency);
    const QString target =
        newAssetId == -1 ? kAnchorCurrency : normalizeCurrency(newAssetCurrency).value_or(kAnchorCurrency);
    if (snapshot && !snapshot->sourceCurrency.trimmed().isEmpty()) {
        if (auto booked = normalizeCurrency(snapshot->accountCurrency))
            source = *booked;
    }
    if (source == target)
        return;
    throw Failure(FailureCode::validation,
                  QStringLiteral("目标账户币种（") + target + QStringLiteral("）与账单原入账币种（") + source
                      + QStringLiteral("）不一致，无法批量修改账户"));
}

ShiftedRecordTime shiftRecordDatePreservingClock(bool hasFeeChild, qint64 recordTimeMs, const QDate& targetDate)
{
    const QTime clock = QDateTime::fromMSecsSinceEpoch(recordTimeMs, Qt::LocalTime).time();
    const qint64 moved = QDateTime(targetDate, clock, Qt::LocalTime).toMSecsSinceEpoch();
    if (!hasFeeChild)
        return {moved, std::nullopt};
    const TransferFeeTimes times = computeTransferWithFeeTimestamps(moved);
    return {times.recordTimeMs, times.feeTimeMs};
}

QStringList mergeBatchTags(const QSet<QString>& add, const QStringList& present, const QSet<QString>& remove)
{
    QStringList merged;
    for (const auto& raw : present) {
        const QString id = raw.trimmed();
        if (id.isEmpty() || merged.contains(id))
            continue;
        if (remove.contains(id) && !add.contains(id))
            continue;
        merged << id;
    }
    QStringList added(add.begin(), add.end());
    std::sort(added.begin(), added.end());
    for (const auto& id : added) {
        if (!merged.contains(id))
            merged << id;
    }
    return merged;
}

} // namespace zm
