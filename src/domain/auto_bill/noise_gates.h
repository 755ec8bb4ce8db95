#pragma once

// The noise gates of payment texts: verification codes, unpaid or failed
// orders, module titles, coupons and bonus funds, inventory reminders,
// marketing and loan offers, periodic summaries and bill reminders; the
// completed repayment that lifts the last two; the scrubs that blank amounts
// which must never be read as the payment; the strip of trailing claim tails
// and of promotion lines after a completed payment; and the user's excluded
// keywords. Pure functions over the named patterns below.

#include "core/ecma_regex.h"
#include "domain/auto_bill/capture_settings.h"

#include <QString>
#include <QStringList>

namespace zm::auto_bill {

// Refusing patterns.
const EcmaRegex& otpNoisePattern(); // at every strictness
const EcmaRegex& unpaidOrFailedPattern();
const EcmaRegex& nonLedgerTitlePattern(); // tested on the first line
const EcmaRegex& generalizedCouponOrFundPattern(); // tested after both scrubs
const EcmaRegex& inventoryReminderPattern();
const EcmaRegex& marketingOrLoanPromoPattern();
const EcmaRegex& periodicSummaryDigestPattern();
const EcmaRegex& creditBillReminderPattern();
// Lifts the summary and bill-reminder gates.
const EcmaRegex& repaymentCompletedPattern();
// Scrubs: each match becomes one space, the interference scrub first.
const EcmaRegex& scrubInterferencePattern();
const EcmaRegex& scrubSuffixCouponPattern();
// The trailing-promotion strip.
const EcmaRegex& trailingLoyaltyTailPattern();
const EcmaRegex& completedCheckoutAnchorPattern();
const EcmaRegex& postCheckoutPromoLinePattern();

// `text` with every interference match and then every suffix-coupon match
// replaced by one space.
QString scrubPaymentText(const QString& text);

// The text split at LF, each piece trimmed, empty pieces dropped.
QStringList paymentTextLines(const QString& text);

// The text without claim tails at line ends and, when it reports a
// completed payment, without promotion lines after its first piece;
// trimmed.
QString stripTrailingLoyaltyTail(const QString& text);

// True when the text is noise that `strictness` refuses: a verification
// code or an unpaid or failed order at every strictness; below `relaxed`
// also a module title, coupon words, an inventory reminder, marketing, and
// (unless a repayment completed) a summary or bill reminder. Excluded
// keywords are not consulted. An empty text is never noise.
bool isExplicitlyRejectedPaymentNoise(const QString& text,
                                      AutoBillCaptureStrictness strictness = AutoBillCaptureStrictness::strict);

// True when the lower-cased text contains one of the keywords (each trimmed
// and lower-cased; blank ones ignored). An empty text never matches.
bool matchesAutoBillExcludedKeywords(const QString& text, const QStringList& excludedKeywords);

} // namespace zm::auto_bill
