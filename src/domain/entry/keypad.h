// The amount keypad: how each key edits the expression text, exact
// left-to-right evaluation with rationals, and the checks before an
// expression becomes an amount (always "CNY", scale 2).
#pragma once

#include "core/decimal.h"
#include "core/money.h"
#include "domain/ledger/amount_limit.h"

#include <QString>

#include <optional>

namespace zm::entry {

// The largest single amount the ledger accepts: 88888888888.00.
inline constexpr qint64 kMaxKeypadAmountMinor = ledger::kMaxStrictBillAmountMinor;
const BigInt& maxKeypadAmountMinor();

// An exact fraction, always reduced: positive denominator, no common factor,
// zero as 0/1.
class BigRational {
public:
    // Reduces. A zero denominator fails with validation "分母不能为零".
    BigRational(BigInt numerator, BigInt denominator = 1);

    static const BigRational& zero();

    // Trimmed text with an optional leading "-" or "+", digits and at most
    // one "."; "", ".", "-" give zero; "5." is 5 and ".5" is 1/2. Anything
    // else fails with validation "请输入有效的金额或算式".
    static BigRational parseDecimal(const QString& text);

    const BigInt& numerator() const { return m_num; }
    const BigInt& denominator() const { return m_den; }
    bool isZero() const { return m_num.is_zero(); }

    BigRational operator+(const BigRational& o) const;
    BigRational operator-(const BigRational& o) const;
    BigRational operator*(const BigRational& o) const;
    // Fails with validation "分母不能为零" for a zero divisor.
    BigRational operator/(const BigRational& o) const;

    // value × 100, rounded half up (half away from zero).
    BigInt toMinorHalfUp() const;

    // "<numerator>/<denominator>", e.g. "7/4".
    QString toString() const;

    bool operator==(const BigRational& o) const { return m_num == o.m_num && m_den == o.m_den; }

private:
    struct Reduced {};
    BigRational(BigInt numerator, BigInt denominator, Reduced);

    BigInt m_num;
    BigInt m_den;
};

// The evaluation of a keypad expression.
struct KeypadEvalResult {
    BigInt roundedMinor; // value × 100, half up
    BigInt clampedMinor; // roundedMinor clamped to 0 … maxKeypadAmountMinor
    bool belowZero = false; // roundedMinor < 0
    bool aboveMax = false; // roundedMinor > maxKeypadAmountMinor
    bool dividedByZero = false; // some divisor was zero

    static const KeypadEvalResult& zero();
    // The clamped amount as plain decimal text ("12.50").
    QString formatted() const;
    // The clamped amount as Money in "CNY".
    Money money() const;

    bool operator==(const KeypadEvalResult&) const = default;
};

// Blanks removed; "*" → "×", "/" → "÷", "−" (U+2212) → "-".
QString sanitizeKeypadExpression(const QString& text);

// "+", "-", "×" or "÷" for an operator key or one of its aliases ("−", "*",
// "/"); none for anything else.
std::optional<QString> canonicalKeypadOperator(const QString& key);

// Whether an operator follows the optional leading sign.
bool hasPendingOperator(const QString& expression);

// The expression after pressing `key`: a digit, "00", ".", an operator,
// "CLEAR", "BACKSPACE", "EQUALS" or "=" (words in any case, trimmed). "="
// replaces the expression by its clamped value. An unknown key fails with
// validation "不支持的键盘按键：<key>"; "=" passes on evaluation failures.
QString applyKeypadKey(const QString& expression, const QString& key);

// Exact evaluation, strictly left to right without precedence; a run of
// operators applies its last one; trailing operators and points are ignored;
// a division by zero gives 0 and sets dividedByZero. A malformed expression
// fails with validation "请输入有效的金额或算式".
KeypadEvalResult evaluateKeypadExpression(const QString& expression);

// The amount of an expression in "CNY". Fails (validation) with
// "算式无效或除数不能为 0" after a division by zero, "金额不能小于 0" below
// zero, "金额不能超过 88888888888.00" above the maximum; evaluation failures
// pass through.
Money confirmKeypadAmount(const QString& expression);

} // namespace zm::entry
