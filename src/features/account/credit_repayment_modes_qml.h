// How a credit card's due date is given, for QML as the singleton
// `CreditRepaymentModes`: one constant property per CreditRepaymentMode
// enumerator (domain/ledger/account_codes.h) holding its code, so QML
// compares `vm.repayMode === CreditRepaymentModes.afterBillDays` instead of
// a bare number.
#pragma once

#include "domain/ledger/account_codes.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zm::account {

class CreditRepaymentModes : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CreditRepaymentModes)
    QML_SINGLETON
    Q_PROPERTY(int fixedDay READ fixedDay CONSTANT)
    Q_PROPERTY(int fixedRange READ fixedRange CONSTANT)
    Q_PROPERTY(int afterBillDays READ afterBillDays CONSTANT)
    Q_PROPERTY(int afterBillRange READ afterBillRange CONSTANT)
    Q_PROPERTY(int unset READ unset CONSTANT)

public:
    explicit CreditRepaymentModes(QObject* parent = nullptr) : QObject(parent) {}
    static int fixedDay() { return code(ledger::CreditRepaymentMode::fixedDay); }
    static int fixedRange() { return code(ledger::CreditRepaymentMode::fixedRange); }
    static int afterBillDays() { return code(ledger::CreditRepaymentMode::afterBillDays); }
    static int afterBillRange() { return code(ledger::CreditRepaymentMode::afterBillRange); }
    static int unset() { return code(ledger::CreditRepaymentMode::unset); }

private:
    static int code(ledger::CreditRepaymentMode mode) { return static_cast<int>(mode); }
};

} // namespace zm::account
