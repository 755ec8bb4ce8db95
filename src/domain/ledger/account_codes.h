// The stored codes of the asset table's `type` and `status` columns and the
// book that stands for "no book linked". Rules compare against these names,
// never against the bare integers.
#pragma once

#include <QtGlobal>

namespace zm::ledger {

// Account kinds (asset.type). Every value other than the loan and credit kinds
// is an ordinary account.
inline constexpr qint64 kOrdinaryAccountType = 0;
inline constexpr qint64 kLoanAccountType = 4;
inline constexpr qint64 kCreditAccountType = 6;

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
