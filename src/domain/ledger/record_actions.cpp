/*
 * Decides from a record's type, amount, instalment text and side columns whether it may be edited
 * or duplicated and whether it is a generated transfer fee. RecordActionFacts::of parses the
 * stored texts once; the rules then work on those facts and keep no state. What the record itself
 * does not tell, such as deposit or savings plan membership and existing settlement children,
 * comes in as flags from the caller.
 */
#include "domain/ledger/record_actions.h"

#include "domain/batch/batch_edit.h"

namespace zm {

// Extra info that is not a JSON object makes this throw, so no facts are built from such a column.
RecordActionFacts RecordActionFacts::of(qint64 type, const BigInt& moneyMinor,
    const std::optional<QString>& installment, const std::optional<QString>& relInfo,
    const std::optional<QString>& extraInfo)
{
    RecordActionFacts facts;
    facts.type = type;
    facts.moneyMinor = moneyMinor;
    facts.installment = installment;
    facts.relations = RecordRelations::parse(relInfo);
    facts.extra = RecordExtra::parse(extraInfo);
    return facts;
}

bool isEditableRecordType(qint64 type)
{
    switch (type) {
    case RecordType::expense:
    case RecordType::income:
    case RecordType::transfer:
    case RecordType::reimbursableExpense:
    case RecordType::advanceIncome:
    case RecordType::advanceExpense:
        return true;
    default:
        return false;
    }
}

// A refund link wins: reimbursements are read only when refunds give no origin id. An id that is
// present but empty still counts as found, so callers test for emptiness themselves.
std::optional<QString> linkOriginId(const RecordRelations& relations)
{
    const auto refunds = relations.refunds();
    if (refunds && refunds->originId)
        return refunds->originId;
    const auto reimbursements = relations.reimbursements();
    if (reimbursements && reimbursements->originId)
        return reimbursements->originId;
    return std::nullopt;
}

bool isRecordEditable(const RecordActionFacts& record, bool hasAdvanceSettlementChildren, bool isFixedDepositRecord,
    bool isSavingsPlanRecord)
{
    if (isInstallmentGeneratedRecord(record.installment) || isSavingsPlanRecord || isFixedDepositRecord)
        return false;
    if (record.moneyMinor < 0)
        return false;
    // Both side columns are read before any of the link rules decides, so a
    // damaged column is reported even when an earlier rule would hold.
    const auto origin = linkOriginId(record.relations);
    const bool settlementChild = isAdvanceSettlementChildRecord(record.extra);
    const bool advance = record.type == RecordType::advanceIncome || record.type == RecordType::advanceExpense;
    // An advance counts as settled through its own settlement data or through the caller's flag;
    // for other types advance() is not called here.
    const bool settled = advance && (record.extra.advance().has_value() || hasAdvanceSettlementChildren);
    if (origin && !origin->isEmpty())
        return false;
    if (settlementChild || settled)
        return false;
    return isEditableRecordType(record.type);
}

bool canDuplicateRecord(const RecordActionFacts& record, bool isFixedDepositRecord, bool isSavingsPlanRecord)
{
    if (isFixedDepositRecord || isSavingsPlanRecord)
        return false;
    if (!isEditableRecordType(record.type))
        return false;
    if (record.moneyMinor < 0)
        return false;
    if (isInstallmentGeneratedRecord(record.installment))
        return false;
    const auto origin = linkOriginId(record.relations);
    if (origin && !origin->trimmed().isEmpty())
        return false;
    // The settled state is not consulted, so an advance with settlement children can be duplicated
    // although isRecordEditable refuses it.
    return !isAdvanceSettlementChildRecord(record.extra);
}

bool isGeneratedTransferFeeRecord(qint64 type, const RecordRelations& relations)
{
    return isTransferFeeChildRecord(relations, static_cast<int>(type));
}

} // namespace zm
