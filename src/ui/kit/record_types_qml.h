// The record types for QML as the singleton `RecordTypes`: one constant
// property per RecordType enumerator, named as the enumerator and holding
// its stored code, so QML compares `model.type === RecordTypes.transfer`
// instead of a bare number. (QML reads enum values only under capitalised
// names; the enumerators keep their C++ names, so they are mirrored here.)
#pragma once

#include "domain/ledger/ledger_entry.h"
#include "ui/kit/qml_codes.h"

namespace zm::ui {

class RecordTypes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(RecordTypes)
    ZM_QML_CODE(expense, code(ledger::RecordType::expense))
    ZM_QML_CODE(income, code(ledger::RecordType::income))
    ZM_QML_CODE(transfer, code(ledger::RecordType::transfer))
    ZM_QML_CODE(reimbursableExpense, code(ledger::RecordType::reimbursableExpense))
    ZM_QML_CODE(balanceAdjustment, code(ledger::RecordType::balanceAdjustment))
    ZM_QML_CODE(borrowing, code(ledger::RecordType::borrowing))
    ZM_QML_CODE(lending, code(ledger::RecordType::lending))
    ZM_QML_CODE(repayment, code(ledger::RecordType::repayment))
    ZM_QML_CODE(collection, code(ledger::RecordType::collection))
    ZM_QML_CODE(advanceIncome, code(ledger::RecordType::advanceIncome))
    ZM_QML_CODE(loanInterest, code(ledger::RecordType::loanInterest))
    ZM_QML_CODE(reimbursementDifference, code(ledger::RecordType::reimbursementDifference))
    ZM_QML_CODE(fee, code(ledger::RecordType::fee))
    ZM_QML_CODE(billInstallment, code(ledger::RecordType::billInstallment))
    ZM_QML_CODE(installmentPrincipal, code(ledger::RecordType::installmentPrincipal))
    ZM_QML_CODE(reimbursementReceipt, code(ledger::RecordType::reimbursementReceipt))
    ZM_QML_CODE(advanceExpense, code(ledger::RecordType::advanceExpense))
    ZM_QML_CODE(depositInterest, code(ledger::RecordType::depositInterest))

private:
    static int code(ledger::RecordType type) { return int(ledger::recordTypeCode(type)); }
};

} // namespace zm::ui
