// The account kinds for QML as the singleton `AccountTypes`: one constant
// property per stored kind of the asset table's `type` column, so QML
// compares `type === AccountTypes.credit` instead of a bare number.
#pragma once

#include "domain/ledger/account_codes.h"
#include "ui/kit/qml_codes.h"

namespace zm::ui {

class AccountTypes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(AccountTypes)
    ZM_QML_CODE(ordinary, ledger::AccountKind::ordinary)
    ZM_QML_CODE(loan, ledger::AccountKind::loan)
    ZM_QML_CODE(credit, ledger::AccountKind::credit)
};

} // namespace zm::ui
