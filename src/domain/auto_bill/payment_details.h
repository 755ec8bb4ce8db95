#pragma once

// The descriptive fields of a payment text: when the payment happened,
// which account paid (or received) and where a transfer went, who the
// merchant or counterparty is, and a category guess. The payment parser
// calls these on the body text, its lines and the source app's display
// name; the user's own rules reuse them for the fields a rule leaves empty.
//
// Times are local calendar dates and times (core/local_zone). A payment
// text reports the past: a month-day or day-only time more than 24 hours
// after the reference is taken from the previous year or month; within 24
// hours it stands (phone and bank clocks differ). A date without a clock
// time is that day at 12:00 (the reference itself on the reference's own
// day). Nothing here fails on text: a time that cannot be formed is the
// reference time, missing hints stay empty, and no usable merchant gives the
// empty text.

#include "core/ecma_regex.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace zm::auto_bill {

// The time patterns: full date and time, month-day and time, day and time.
const EcmaRegex& fullDateTimePattern();
const EcmaRegex& monthDayTimePattern();
const EcmaRegex& dayTimePattern();
// The date patterns without a clock time: a full date ("2026年12月28日",
// "2026-12-28") and a month-day ("12月28日").
const EcmaRegex& fullDatePattern();
const EcmaRegex& monthDayPattern();
// The account hint patterns.
const EcmaRegex& accountFieldPattern();
const EcmaRegex& destinationAccountPattern();
const EcmaRegex& bankSenderTailPattern();
const EcmaRegex& cardTailHintPattern();
const EcmaRegex& bankCardInBracketsPattern();
// The merchant patterns.
const EcmaRegex& merchantFieldPattern();
const EcmaRegex& placeOfSpendingPattern();
const EcmaRegex& transferCounterpartyPattern();
const EcmaRegex& leadingBracketSenderPattern();
const EcmaRegex& amountAloneLinePattern();
const EcmaRegex& fieldLabelLinePattern();
const EcmaRegex& bareBankSenderTitlePattern();
const EcmaRegex& inlineAmountTokenPattern();
const EcmaRegex& edgeGenericPaymentPhrasePattern();
const EcmaRegex& compoundModuleStatusPattern();
const EcmaRegex& genericTransactionNarrativePattern();

// Epoch ms of the local wall-clock time of the parts, out-of-range parts
// rolled into the next unit as the calendar does (month 13 is January of
// the next year, minute 75 the next hour); none when even that is no date.
std::optional<qint64> rolledLocalDateTimeMs(int year, int month, int day, int hour, int minute, int second);

// The two account hints of a payment text.
struct AccountHints {
    std::optional<QString> accountHint1; // where the money left (income: arrived)
    std::optional<QString> accountHint2; // the destination of a transfer, withdrawal or top-up
};

// Epoch ms of the payment time the text states: a full date and time (not
// range-checked: out-of-range parts roll over as the calendar does), else a
// month, day and time in the reference's year, else a day and time in the
// reference's month (or the month before when the day is missing there);
// taken a year or month earlier when more than 24 hours ahead of the
// reference; else a date without a clock time (a full date, else a month
// and day): 12:00 of that day, the reference on the reference's own day, a
// month-day more than a day ahead taken a year earlier, a full date more
// than a day ahead not taken. `referenceTimeMs` when the text states none
// or an impossible one.
qint64 extractDateTimeMs(const QString& text, qint64 referenceTimeMs);

// The account the text names as paying (a labelled field, a bank sender
// with a tail, a tail, a bank card with its digits, else the wallet) and
// the destination of a transfer or withdrawal.
AccountHints extractAccountHints(const QString& text, const QString& sourceApp);

// The merchant or counterparty: a labelled field, the place of spending,
// "转账给" and the payee, else the first line that is not a title, status,
// amount, field label, bank name, account or card narrative (amounts
// cleaned out, cut to 40 UTF-16 units); the empty text when none.
QString extractMerchant(const QString& text, const QStringList& lines, const std::optional<QString>& accountHint1,
                        const QString& sourceApp);

// True for a blank text, one of the generic titles, a module title, a
// module with its status, or two generic titles around a separator.
bool isGenericTitleOrStatus(const QString& text);

// True for a line that narrates a card or account movement, a summary, a
// bill reminder, coupons or marketing, and so names no merchant.
bool isBankCardNarrativeWithoutMerchant(const QString& text);

// A category name for the bill: "工资" for salary income; for expenses the
// first keyword table that fires (餐饮, 交通, 购物, 话费, 医疗); otherwise the
// last lexicon candidate for merchant and text, or none.
std::optional<QString> inferCategoryKeyword(const QString& merchant, const QString& text, bool isIncome);

} // namespace zm::auto_bill
