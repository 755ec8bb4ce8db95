// The amount fields of the loan screens: the parser and input filter every
// debt amount field uses (thin wrappers over the shared plain amount rules),
// the discount preview of the repayment and record dialogs, and when the
// editor's funding amount counts.
#pragma once

#include "core/money.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/rate_table.h"

#include <QString>

#include <optional>

namespace zm::debt {

// The largest debt amount, 88888888888.00, in minor units of any currency.
inline constexpr qint64 kMaxDebtAmountMinor = ledger::kMaxStrictBillAmountMinor;

// The text as a Money in `currency`: blank gives zero, "5." 5.00, ".5" 0.50;
// fails with validation "请输入十进制金额" for text that is not a plain
// decimal (a lone "."), and "金额不能超过 88888888888.00" above the limit.
Money parseDebtAmount(const QString& text, const QString& currency);
// The leading part of `text` matching "^\d*\.?\d{0,2}".
QString filterDebtAmountInput(const QString& text);

// What the discount preview shows: advice, or an error.
struct DebtDiscountPreview {
    QString text;
    bool isError = false;
    bool operator==(const DebtDiscountPreview&) const = default;
};

// The preview of a repayment discount typed in the funding currency against
// the principal typed in the loan currency: none for a discount that does
// not parse or is 0, or a principal that does not parse, or currencies that
// differ without usable rates (`rates` may be null); "本金为 0 时无法使用还款
// 优惠" for a zero principal; "优惠不能大于应付本金（¥100.00）" when the
// discount exceeds the principal in the funding currency; else
// "资金账户实扣 ¥70.00". The sign is "¥" for CNY, else the code and a blank.
std::optional<DebtDiscountPreview> buildRepayDiscountPreview(const QString& loanCurrency, const QString& discountText,
                                                             const QString& fundingCurrency,
                                                             const QString& principalText,
                                                             const ledger::RateTable* rates);

// The money sign of the debt dialogs: "¥" for CNY, else the code and a blank.
QString debtMoneySign(const QString& currency);

// A new loan books a typed funding amount only while its field is shown: a
// funding account is chosen and its currency differs from the loan's.
bool debtFundingAmountApplies(bool fundingAccountChosen, const QString& fundingCurrency, const QString& loanCurrency);

} // namespace zm::debt
