// The account kinds and states for QML as the singletons `AccountTypes` and
// `AccountStatuses`: one constant property per stored code of the asset
// table's `type` and `status` columns, so QML compares
// `type === AccountTypes.credit` and `tab === AccountStatuses.settled`
// instead of a bare number.
#pragma once

#include "domain/ledger/account_codes.h"
#include "domain/ledger/account_status.h"
#include "ui/kit/qml_codes.h"

namespace zm::ui {

class AccountTypes : public QObject {
    Q_OBJECT
    ZM_QML_CODES(AccountTypes)
    ZM_QML_CODE(ordinary, ledger::AccountKind::ordinary)
    ZM_QML_CODE(loan, ledger::AccountKind::loan)
    ZM_QML_CODE(credit, ledger::AccountKind::credit)
};

class AccountStatuses : public QObject {
    Q_OBJECT
    ZM_QML_CODES(AccountStatuses)
    ZM_QML_CODE(active, ledger::AccountStatus::active)
    ZM_QML_CODE(hidden, ledger::AccountStatus::hidden)
    ZM_QML_CODE(settled, ledger::AccountStatus::settled)
};

} // namespace zm::ui
