/*
 * Decides how a batch edit changes a single record: which account column it writes, whether the
 * currencies agree, what its new time is and which tags it ends up with. The functions compute
 * results from their arguments and store nothing. batchEditableAssetSlot combines the four record
 * tests above it; the other rules stand alone.
 */
#include "domain/batch/batch_edit.h"
#include "core/json_text.h"

#include "domain/ledger/transfer_fee_time.h"

#include "core/failure.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>

namespace zm::batch {

bool isInstallmentGeneratedRecord(const std::optional<QString>& installment) { return !jsontext::isBlank(installment); }

bool isAdvanceSettlementChildRecord(const ledger::RecordExtra& extra)
{
    const auto& raw = extra.raw();
    auto it = raw.find(ledger::kSettlementOriginKey);
    // The string test comes before the read, so an origin stored as another JSON type counts as
    // absent.
    return it != raw.end() && it->is_string() && !ledger::sidejson::stringOf(*it).trimmed().isEmpty();
}

bool isLinkedChildRecord(const ledger::RecordRelations& relations, ledger::RecordType type)
{
    // The type alone settles this case, so the relations of a receipt are not read and cannot fail
    // here.
    if (type == ledger::RecordType::reimbursementReceipt)
        return true;
    const auto refunds = relations.refunds();
    if (refunds && !jsontext::isBlank(refunds->originId))
        return true;
    const auto reimbursements = relations.reimbursements();
    return reimbursements && !jsontext::isBlank(reimbursements->originId);
}

bool isTransferFeeChildRecord(const ledger::RecordRelations& relations, ledger::RecordType type)
{
    // A fee without a parent link is an ordinary record and remains editable.
    if (type != ledger::RecordType::fee)
        return false;
    const auto link = relations.transferFee();
    return link && !link->tfobid.trimmed().isEmpty();
}

BatchAssetSlot batchEditableAssetSlot(const ledger::RecordRelations& relations, ledger::RecordType type,
                                      const std::optional<QString>& installment,
                                      const std::optional<ledger::RecordExtra>& extra)
{
    // These tests must precede the switch, because a linked fee or a generated expense has a type
    // the switch would accept. A caller that omits installment or extra skips the corresponding
    // test.
    if (isTransferFeeChildRecord(relations, type) || isLinkedChildRecord(relations, type)
        || isInstallmentGeneratedRecord(installment) || (extra && isAdvanceSettlementChildRecord(*extra)))
        return BatchAssetSlot::unsupported;
    switch (type) {
    case ledger::RecordType::expense:
    case ledger::RecordType::income:
    case ledger::RecordType::advanceIncome:
    case ledger::RecordType::reimbursementDifference:
    case ledger::RecordType::fee:
    case ledger::RecordType::advanceExpense: return BatchAssetSlot::assetColumn;
    case ledger::RecordType::reimbursableExpense: return BatchAssetSlot::fromAssetColumn;
    // Types not listed are unsupported, so a new record type stays closed to account changes until
    // it is added above.
    default: return BatchAssetSlot::unsupported;
    }
}

void validateBatchAssetCurrencyCompatibility(const std::optional<QString>& oldAssetCurrency, qint64 oldAssetId,
                                             const std::optional<ledger::CurrencySnapshot>& snapshot,
                                             const std::optional<QString>& newAssetCurrency, qint64 newAssetId)
{
    // For id -1 the passed currency is ignored. An account currency that normalizeCurrency does
    // not recognise also falls back to the anchor currency.
    QString source = oldAssetId == -1 ? ledger::kAnchorCurrency
                                      : ledger::normalizeCurrency(oldAssetCurrency).value_or(ledger::kAnchorCurrency);
    const QString target = newAssetId == -1
        ? ledger::kAnchorCurrency
        : ledger::normalizeCurrency(newAssetCurrency).value_or(ledger::kAnchorCurrency);
    // The snapshot overrides the old account's currency: if that account is in USD but the
    // snapshot booked CNY, only a CNY target passes. A snapshot with a blank source currency or an
    // unusable account currency changes nothing.
    if (snapshot && !snapshot->sourceCurrency.trimmed().isEmpty()) {
        if (auto booked = ledger::normalizeCurrency(snapshot->accountCurrency))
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
    // The clock is taken in local time with its milliseconds, and the result is built in local
    // time too; mixing in UTC could land on a neighbouring day.
    const QTime clock = QDateTime::fromMSecsSinceEpoch(recordTimeMs, Qt::LocalTime).time();
    const qint64 moved = QDateTime(targetDate, clock, Qt::LocalTime).toMSecsSinceEpoch();
    if (!hasFeeChild)
        return {moved, std::nullopt};
    const ledger::TransferFeeTimes times = ledger::computeTransferWithFeeTimestamps(moved);
    // The record time comes from the computed pair and not from moved, because making room for the
    // fee can shift it as well.
    return {times.recordTimeMs, times.feeTimeMs};
}

// For present [" a ", "b", "a"], add {"c", "a"} and remove {"b"} the result is ["a", "c"]. Only
// present tags are trimmed, so both sets must already hold trimmed ids to match.
QStringList mergeBatchTags(const QSet<QString>& add, const QStringList& present, const QSet<QString>& remove)
{
    QStringList merged;
    for (const auto& raw : present) {
        const QString id = raw.trimmed();
        if (id.isEmpty() || merged.contains(id))
            continue;
        // Adding wins over removing: a tag in both sets keeps its present position.
        if (remove.contains(id) && !add.contains(id))
            continue;
        merged << id;
    }
    QStringList added(add.begin(), add.end());
    // QSet has no defined order, so sorting makes the result the same on every run.
    std::sort(added.begin(), added.end());
    for (const auto& id : added) {
        if (!merged.contains(id))
            merged << id;
    }
    return merged;
}

} // namespace zm::batch
