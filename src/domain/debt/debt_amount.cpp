/*
 * Parses and filters the amounts typed on the loan screens and words the live preview of a
 * repayment discount. The preview parses the discount in the funding currency and the principal in
 * the loan currency, converts the principal, and then compares the two in the funding currency.
 * Currency codes are normalised before they are compared, with the anchor currency standing in for
 * a code that does not normalise.
 */
#include "domain/debt/debt_amount.h"

#include "core/failure.h"
#include "domain/entry/plain_amount.h"

namespace zm::debt {

Money parseDebtAmount(const QString& text, const QString& currency) { return entry::parsePlainAmount(text, currency); }

QString filterDebtAmountInput(const QString& text) { return entry::filterPlainAmountInput(text); }

QString debtMoneySign(const QString& currency)
{
    const QString code = ledger::normalizeCurrency(currency).value_or(ledger::kAnchorCurrency);
    return code == ledger::kAnchorCurrency ? QStringLiteral("¥") : code + QLatin1Char(' ');
}

std::optional<DebtDiscountPreview> buildRepayDiscountPreview(const QString& loanCurrency, const QString& discountText,
                                                             const QString& fundingCurrency,
                                                             const QString& principalText,
                                                             const ledger::RateTable* rates)
{
    const QString loan = ledger::normalizeCurrency(loanCurrency).value_or(ledger::kAnchorCurrency);
    const QString funding = ledger::normalizeCurrency(fundingCurrency).value_or(ledger::kAnchorCurrency);
    std::optional<Money> discount;
    std::optional<Money> principal;
    try {
        discount = parseDebtAmount(discountText, funding);
    } catch (const Failure&) {
        return std::nullopt;
    }
    // Tested before the principal is parsed, so without a discount no principal error is shown.
    if (discount->isZero())
        return std::nullopt;
    try {
        principal = parseDebtAmount(principalText, loan);
    } catch (const Failure&) {
        return std::nullopt;
    }
    if (principal->isZero())
        return DebtDiscountPreview{QStringLiteral("本金为 0 时无法使用还款优惠"), true};
    BigInt converted = principal->units();
    if (loan != funding) {
        // Rates are needed only for differing currencies; with equal ones `rates` may be null.
        if (!rates || !rates->hasValidPositiveRate(loan) || !rates->hasValidPositiveRate(funding))
            return std::nullopt;
        converted = rates->convert(principal->units(), loan, funding);
    }
    const QString sign = debtMoneySign(funding);
    // A discount equal to the principal is accepted and previews 0.00. For 100.00 due and a
    // discount of 30.00 the preview shows 70.00.
    if (discount->units() > converted)
        return DebtDiscountPreview{
            QStringLiteral("优惠不能大于应付本金（") + sign + minorDecimalText(converted) + QStringLiteral("）"), true};
    return DebtDiscountPreview{QStringLiteral("资金账户实扣 ") + sign + minorDecimalText(converted - discount->units()),
                               false};
}

// Compares normalised codes, so a blank loan currency and a CNY funding account count as the same
// currency.
bool debtFundingAmountApplies(bool fundingAccountChosen, const QString& fundingCurrency, const QString& loanCurrency)
{
    return fundingAccountChosen
        && ledger::normalizeCurrency(fundingCurrency).value_or(ledger::kAnchorCurrency)
        != ledger::normalizeCurrency(loanCurrency).value_or(ledger::kAnchorCurrency);
}

} // namespace zm::debt
