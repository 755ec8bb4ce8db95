// The two kinds of loan for QML as the singleton `DebtCodes`: one constant
// property each, holding the loan account's stored sub-type, so QML compares
// `subType === DebtCodes.borrowed` instead of a bare number.
#pragma once

#include "domain/ledger/account_codes.h"
#include "ui/kit/qml_codes.h"

namespace zm::debt {

class DebtCodes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(DebtCodes)
    ZM_QML_CODE(lent, ledger::kLoanSubTypeLent)
    ZM_QML_CODE(borrowed, ledger::kLoanSubTypeBorrowed)
};

} // namespace zm::debt
