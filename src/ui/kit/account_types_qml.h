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

// The enums' own namespaces for QML (`AccountCodes`, `AccountStatusCodes`):
// properties typed with them keep their type in the module's type
// description (see ui/kit/qml_codes.h).
namespace accountcodes_qml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zm::ledger::accountcodes)
QML_NAMED_ELEMENT(AccountCodes)
} // namespace accountcodes_qml

namespace accountstatus_qml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zm::ledger::accountstatus)
QML_NAMED_ELEMENT(AccountStatusCodes)
} // namespace accountstatus_qml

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
