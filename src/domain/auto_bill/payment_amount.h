#pragma once

// The money side of a payment text: which number is the payment (with the
// "-" or "+" that stands next to it), the discount, whether the number read
// is the gross or the net figure, and whether the payment is an expense, an
// income or a transfer.
//
// The amount search runs from the most explicit wording (「实付金额 28.50」,
// 「有一笔35.00元的支出」) to the least (a bare number on a line of its own);
// the strictness decides how far down a text without payment context may
// go. Each candidate takes only the first match of its pattern; a number
// that is not a positive amount up to 88,888,888,888.00 fails that
// candidate alone. Amounts are CNY whatever sign or code the text shows.

#include "core/ecma_regex.h"
#include "core/money.h"
#include "domain/auto_bill/capture_settings.h"
#include "domain/ledger/ledger_entry.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zm::auto_bill {

// The payment amount with the sign captured next to it.
struct CapturedAmount {
    Money amount = Money::zero();
    bool minusSeen = false;
    bool plusSeen = false;
};

// The amount after deciding gross against net.
struct ReconciledAmount {
    Money amount = Money::zero();
    std::optional<Money> discount;
};

// The amount candidates, in the order they are tried.
const EcmaRegex& explicitActionAmountPattern();
const EcmaRegex& amountBeforeActionPattern();
const EcmaRegex& currencySymbolAmountPattern();
const EcmaRegex& foreignCurrencyAmountPattern();
const EcmaRegex& signedDecimalAmountPattern();
const EcmaRegex& broadYuanAmountPattern();
const EcmaRegex& strictStandaloneLinePattern();
const EcmaRegex& relaxedStandaloneLinePattern();
const EcmaRegex& scrubBalanceOnlyPattern();
// What opens the symbol gate.
const EcmaRegex& strictVoucherContextPattern();
const EcmaRegex& balancedPaymentContextPattern();
const EcmaRegex& wechatConciseActionPattern();
// Discount and the labelled gross and net figures.
const EcmaRegex& discountAmountPattern();
const EcmaRegex& explicitOrderGrossPattern();
const EcmaRegex& explicitNetPaidPattern();
// Direction cues.
const EcmaRegex& transferCuePattern();
const EcmaRegex& incomeAmountBeforeCuePattern();
const EcmaRegex& expenseAmountBeforeCuePattern();
const EcmaRegex& explicitExpenseCompletionPattern();
const EcmaRegex& explicitIncomingNoticePattern();
const EcmaRegex& incomeCuePattern();
const EcmaRegex& payeeFieldPattern();
// A refund: the refund flag of an income, and direction rule 3.
const EcmaRegex& refundCue();

// The payment amount of a body text and its lines, or none: the first of
// the candidates (explicit action, amount before action, then behind the
// symbol gate a currency sign or code, a signed decimal, a yuan amount
// unless strict, a standalone amount line, and under relaxed a last search
// with only balances blanked) whose first match parses.
std::optional<CapturedAmount> extractPrimaryAmount(const QString& text, const QStringList& lines,
                                                   AutoBillCaptureStrictness strictness);

// True for a concise wallet voucher: a wallet collect or pay phrase, or a
// first line "微信支付" with a standalone amount line.
bool isWeChatConciseVoucher(const QStringList& lines, const QString& text);

// The CNY amount of a number text (grouping commas removed, trimmed, at
// most 30 decimals, rounded half up to cents), or none when it is not a
// number, not positive or above 88,888,888,888.00.
std::optional<Money> tryParsePositiveMoney(const QString& text);

// The discount or reduction the text states, or none.
std::optional<Money> extractDiscount(const QString& text);

// Whether the primary amount is gross or net: with a labelled gross and net
// figure the gross and their difference; with a gross equal to amount plus
// discount, that gross; with a net equal to the amount, amount plus
// discount; else the amount with the discount when it is not above it.
ReconciledAmount reconcileGrossAndDiscount(const QString& text, const Money& amount,
                                           const std::optional<Money>& discount);

// Expense, income or transfer: transfer cues first, then a lone minus sign,
// refunds and income or expense wording, then a lone plus sign; expense by
// default.
ledger::RecordType detectDirection(const QString& text, bool minusSeen, bool plusSeen);

} // namespace zm::auto_bill
