// How a credit card's due date is given, for QML as the singleton
// `CreditRepaymentModes`: one constant property per CreditRepaymentMode
// enumerator (domain/ledger/account_codes.h) holding its code, so QML
// compares `vm.repayMode === CreditRepaymentModes.afterBillDays` instead of
// a bare number.
#pragma once

#include "domain/ledger/account_codes.h"
#include "ui/kit/qml_codes.h"

namespace zm::account {

class CreditRepaymentModes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(CreditRepaymentModes)
    ZM_QML_CODE(fixedDay, code(ledger::CreditRepaymentMode::fixedDay))
    ZM_QML_CODE(fixedRange, code(ledger::CreditRepaymentMode::fixedRange))
    ZM_QML_CODE(afterBillDays, code(ledger::CreditRepaymentMode::afterBillDays))
    ZM_QML_CODE(afterBillRange, code(ledger::CreditRepaymentMode::afterBillRange))
    ZM_QML_CODE(unset, code(ledger::CreditRepaymentMode::unset))

private:
    static int code(ledger::CreditRepaymentMode mode) { return static_cast<int>(mode); }
};

} // namespace zm::account
