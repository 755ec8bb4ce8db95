// The record types for QML as the singleton `RecordTypes`: one constant
// property per RecordType enumerator, named as the enumerator and holding
// its stored code, so QML compares `model.type === RecordTypes.transfer`
// instead of a bare number. (QML reads enum values only under capitalised
// names; the enumerators keep their C++ names, so they are mirrored here.)
#pragma once

#include "domain/ledger/ledger_entry.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::ui {

class RecordTypes : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(RecordTypes)
    QML_SINGLETON
    Q_PROPERTY(int expense READ expense CONSTANT)
    Q_PROPERTY(int income READ income CONSTANT)
    Q_PROPERTY(int transfer READ transfer CONSTANT)
    Q_PROPERTY(int reimbursableExpense READ reimbursableExpense CONSTANT)
    Q_PROPERTY(int balanceAdjustment READ balanceAdjustment CONSTANT)
    Q_PROPERTY(int borrowing READ borrowing CONSTANT)
    Q_PROPERTY(int lending READ lending CONSTANT)
    Q_PROPERTY(int repayment READ repayment CONSTANT)
    Q_PROPERTY(int collection READ collection CONSTANT)
    Q_PROPERTY(int advanceIncome READ advanceIncome CONSTANT)
    Q_PROPERTY(int loanInterest READ loanInterest CONSTANT)
    Q_PROPERTY(int reimbursementDifference READ reimbursementDifference CONSTANT)
    Q_PROPERTY(int fee READ fee CONSTANT)
    Q_PROPERTY(int billInstallment READ billInstallment CONSTANT)
    Q_PROPERTY(int installmentPrincipal READ installmentPrincipal CONSTANT)
    Q_PROPERTY(int reimbursementReceipt READ reimbursementReceipt CONSTANT)
    Q_PROPERTY(int advanceExpense READ advanceExpense CONSTANT)
    Q_PROPERTY(int depositInterest READ depositInterest CONSTANT)

public:
    explicit RecordTypes(QObject* parent = nullptr) : QObject(parent) {}

    static int expense() { return code(ledger::RecordType::expense); }
    static int income() { return code(ledger::RecordType::income); }
    static int transfer() { return code(ledger::RecordType::transfer); }
    static int reimbursableExpense() { return code(ledger::RecordType::reimbursableExpense); }
    static int balanceAdjustment() { return code(ledger::RecordType::balanceAdjustment); }
    static int borrowing() { return code(ledger::RecordType::borrowing); }
    static int lending() { return code(ledger::RecordType::lending); }
    static int repayment() { return code(ledger::RecordType::repayment); }
    static int collection() { return code(ledger::RecordType::collection); }
    static int advanceIncome() { return code(ledger::RecordType::advanceIncome); }
    static int loanInterest() { return code(ledger::RecordType::loanInterest); }
    static int reimbursementDifference() { return code(ledger::RecordType::reimbursementDifference); }
    static int fee() { return code(ledger::RecordType::fee); }
    static int billInstallment() { return code(ledger::RecordType::billInstallment); }
    static int installmentPrincipal() { return code(ledger::RecordType::installmentPrincipal); }
    static int reimbursementReceipt() { return code(ledger::RecordType::reimbursementReceipt); }
    static int advanceExpense() { return code(ledger::RecordType::advanceExpense); }
    static int depositInterest() { return code(ledger::RecordType::depositInterest); }

private:
    static int code(ledger::RecordType type) { return int(ledger::recordTypeCode(type)); }
};

} // namespace zm::ui
