// The stored codes of the asset table's `type` and `status` columns and the
// book that stands for "no book linked". Rules compare against these names,
// never against the bare integers.
#pragma once

#include <QObject>
#include <QtGlobal>

namespace zm::ledger {

// Account kinds (asset.type). Every value other than the loan and credit kinds
// is an ordinary account. `accountcodes` only gives the enum a meta-object;
// QML compares against the `AccountTypes` singleton (ui/kit/account_types_qml.h).
namespace accountcodes {
Q_NAMESPACE
enum class AccountKind : int { ordinary = 0, loan = 4, credit = 6 };
Q_ENUM_NS(AccountKind)
// How a credit card's due date is given (credit info); declaration order is
// fixed.
enum class CreditRepaymentMode : int { fixedDay = 0, fixedRange, afterBillDays, afterBillRange, unset };
Q_ENUM_NS(CreditRepaymentMode)
} // namespace accountcodes
using accountcodes::AccountKind;
using accountcodes::CreditRepaymentMode;

// The stored code of a kind; the kind of a stored code (any code that is
// not the loan or credit kind is an ordinary account).
constexpr qint64 accountKindCode(AccountKind kind) { return static_cast<qint64>(kind); }
constexpr AccountKind accountKindOf(qint64 code)
{
    return code == accountKindCode(AccountKind::loan)  ? AccountKind::loan
        : code == accountKindCode(AccountKind::credit) ? AccountKind::credit
                                                       : AccountKind::ordinary;
}

inline constexpr qint64 kOrdinaryAccountType = accountKindCode(AccountKind::ordinary);
inline constexpr qint64 kLoanAccountType = accountKindCode(AccountKind::loan);
inline constexpr qint64 kCreditAccountType = accountKindCode(AccountKind::credit);

// Loan sub-kinds (asset.sub_type of a loan account): money lent out, money borrowed.
inline constexpr qint64 kLoanSubTypeLent = 99;
inline constexpr qint64 kLoanSubTypeBorrowed = 100;

// Account states (asset.status): usable lists take active accounts only.
inline constexpr qint64 kAccountActive = 0;
inline constexpr qint64 kAccountHidden = 1;
inline constexpr qint64 kAccountSettled = 2;

// The book every installation starts with ("日常账本").
inline constexpr qint64 kDefaultBookId = 1;

} // namespace zm::ledger
