// Plain amounts: the amount fields outside the keypad (discount, fee,
// converted amount, the refund, reimbursement and settlement dialogs, and
// the amount fields of the plan and debt editors) read their text with one
// parser and filter their input with one rule.
#pragma once

#include "core/money.h"
#include "domain/ledger/amount_limit.h"

#include <QString>

namespace zm::entry {

// The message of an amount above the limit.
inline const QString kPlainAmountOverMaximum = QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT);
// The largest amount a plain amount field accepts: 88888888888.00, in minor
// units, whatever the currency.
inline constexpr qint64 kMaxPlainAmountMinor = ledger::kMaxStrictBillAmountMinor;

// Reads a plain amount as a Money in `currency`, in this order:
// - the text is trimmed; an empty text gives zero;
// - one trailing "." is dropped, then a leading "." gets a "0" in front;
// - Money::parse at two fraction digits, without rounding: a text that is
//    not a plain decimal (a lone ".", grouping, a "+", full-width digits)
//    fails with validation "请输入十进制金额", more than two fraction digits
//    that are not zero with scaleMismatch "金额超出指定小数位，请显式指定舍入",
//    a currency code Money refuses with validation "币种代码无效";
// - more than kMaxPlainAmountMinor minor units fail with validation
//    "金额不能超过 88888888888.00"; the limit itself passes.
// A leading "-" passes and gives a negative amount: refusing it, and zero,
// is the caller's rule (the input filter keeps the sign out of the fields).
Money parsePlainAmount(const QString& text, const QString& currency = QStringLiteral("CNY"));

// The input filter of every plain amount field: the longest leading part of
// `text` that matches "^\d*\.?\d{0,2}" with ASCII digits (digits, at most one
// decimal point, at most two decimals, no sign). Never fails; may return an
// empty text.
QString filterPlainAmountInput(const QString& text);

} // namespace zm::entry
