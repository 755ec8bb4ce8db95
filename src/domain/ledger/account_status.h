// The account states (the asset table's `status` column) as an enum, for
// the screens that compare them: QML compares against the `AccountStatuses`
// singleton (ui/kit/account_types_qml.h). Rules and queries keep the stored
// codes of account_codes.h, which these values equal.
#pragma once

#include "domain/ledger/account_codes.h"

#include <QObject>

namespace zm::ledger {

namespace accountstatus {
Q_NAMESPACE
// Usable lists take active accounts only; hidden and settled accounts are
// the archived ones.
enum class AccountStatus : int { active = 0, hidden = 1, settled = 2 };
Q_ENUM_NS(AccountStatus)
} // namespace accountstatus
using accountstatus::AccountStatus;

// The stored code of a state.
constexpr qint64 accountStatusCode(AccountStatus status) { return static_cast<qint64>(status); }

static_assert(accountStatusCode(AccountStatus::active) == kAccountActive);
static_assert(accountStatusCode(AccountStatus::hidden) == kAccountHidden);
static_assert(accountStatusCode(AccountStatus::settled) == kAccountSettled);

} // namespace zm::ledger
