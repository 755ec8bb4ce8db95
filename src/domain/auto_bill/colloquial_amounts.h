#pragma once

// The two numbers every colloquial bill sentence must give: how much and
// when. Amounts mix Arabic digits, Chinese numerals (the financial forms 壹贰叁
// too), the units 块, 毛 and 分 and the multipliers 万 and 千 (「三十五块」,
// 「3万5」, 「12块5毛3」); times come from day words, parts of the day, clock
// times and meal words (「昨天」, 「晚上8点」, 「5月3日 午饭」). Pure: the caller
// passes the current time; local dates are the device zone's
// (core/local_zone); nothing throws: an unreadable candidate is skipped.
// Spans are UTF-16 offsets, end exclusive. Arithmetic on numerals is exact
// (a 24-character numeral may pass 64 bits before the range check).

#include "core/decimal.h"
#include "core/ecma_regex.h"
#include "core/money.h"
#include "domain/auto_bill/payment_patterns.h"
#include "domain/entry/keypad.h"

#include <QList>
#include <QRegularExpressionMatch>
#include <QString>

#include <optional>
#include <utility>

namespace zm::auto_bill {

// The largest amount a sentence may carry (the keypad's).
inline constexpr qint64 maxSmartBillAmountMinor = entry::kMaxKeypadAmountMinor;

using TextSpan = std::pair<qsizetype, qsizetype>;

// The amount chosen in a sentence.
struct ColloquialAmountHit {
    Money money = Money::zero(); // CNY
    qint64 start = 0;
    qint64 end = 0;
    // 3: Arabic with a multiplier, a currency word or sign; 2: a Chinese
    // numeral, or Arabic right after a payment verb; 1: a bare number.
    qint64 strength = 1;
};

// The time of a sentence and the spans of its time words, in the order
// they were found.
struct ColloquialTimeResult {
    qint64 timeMs = 0;
    QList<TextSpan> spans;
};

// Patterns shared with the colloquial bill parser.
const EcmaRegex& colloquialDayWordPattern();
const EcmaRegex& colloquialPeriodWordPattern();
const EcmaRegex& colloquialMealWordPattern();
// Every pattern of this file, for the engine check.
QList<NamedPaymentPattern> colloquialAmountPatterns();

// A Chinese numeral (至多 24 units after trimming) as a non-negative
// integer: 三百五 350, 一千二 1200, 三百零五 305, 十五 15, 三千五万 30050000;
// none for 一二, 百二 and anything that is not a numeral.
std::optional<BigInt> parseChineseInteger(const QString& text);

// The first accepted amount of the candidates, in their fixed order (each
// candidate's matches left to right); none when none is above 0 and within
// maxSmartBillAmountMinor. The caller blanks time and card-tail spans.
std::optional<ColloquialAmountHit> findColloquialAmount(const QString& text);

// The time a sentence names, relative to `nowMs`: `nowMs` itself when it
// names none.
ColloquialTimeResult resolveColloquialTime(const QString& text, qint64 nowMs);

// `text` with every code unit inside a span replaced by `fill`; spans with a
// negative start or no length are ignored, positions past the end too.
QString blankSpans(const QString& text, const QList<TextSpan>& spans, QChar fill = u'|');

// The named group's text, or none when it took no part or does not exist.
std::optional<QString> regexGroup(const QRegularExpressionMatch& match, const QString& name);

// Minor units of a decimal amount (grouping commas removed, at most 11
// integer digits, half up to cents): 0 without an integer part, none when
// unreadable.
std::optional<BigInt> arabicUnits(const std::optional<QString>& intText, const std::optional<QString>& fracText);
// Minor units of a number before 万 or 千 with its tail digits (3万5, 3千5,
// 3万5千2, 3万零50; a fraction drops the tail); none when unreadable or 10
// or more integer digits.
std::optional<BigInt> multiplierUnits(const std::optional<QString>& intText, const std::optional<QString>& fracText,
                                      const QString& mult, const std::optional<QString>& subBai,
                                      const std::optional<QString>& subInt, const std::optional<QString>& subQian,
                                      const std::optional<QString>& zeroTail);
// A small number written in decimal or as a Chinese numeral, saturated to
// 64 bits; none when neither.
std::optional<qint64> smallNumber(const QString& text);

} // namespace zm::auto_bill
