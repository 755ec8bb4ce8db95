/*
 * Builds an amount expression key by key and evaluates it to minor currency units. applyKeypadKey
 * maps the current text and a key to the next text, so the text is the only state between key
 * presses. Evaluation works strictly from left to right on exact fractions and rounds once at the
 * end. Each public entry point that takes an expression first normalises it, since the helpers
 * know only one character for each operator. The evaluator clamps and flags out-of-range results
 * for display, while confirmKeypadAmount refuses them.
 */
#include "domain/entry/keypad.h"

#include "core/failure.h"
#include "domain/ledger/amount_limit.h"

namespace zm::entry {

namespace {

const QString kInvalidExpression = QStringLiteral("请输入有效的金额或算式");

[[noreturn]] void throwInvalid() { throw Failure(FailureCode::validation, kInvalidExpression); }

// Knows × and ÷ but not * or /, so text must pass through sanitizeKeypadExpression first.
bool isOperatorChar(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QChar(0x00D7) || c == QChar(0x00F7);
}

// Limited to ASCII, unlike QChar::isDigit(), which also accepts digits of other scripts.
bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool startsWithSign(const QString& s)
{
    return !s.isEmpty() && (s.front() == QLatin1Char('+') || s.front() == QLatin1Char('-'));
}

// Index where the operand being typed starts.
qsizetype currentOperandStart(const QString& s)
{
    // A leading sign belongs to the first operand and is no operator: "-12" gives 1. "12+3" gives
    // 3, and "12+" also gives 3, which is the end of the text and means an empty operand.
    const qsizetype first = startsWithSign(s) ? 1 : 0;
    for (qsizetype i = s.size() - 1; i >= first; --i) {
        if (isOperatorChar(s.at(i)))
            return i + 1;
    }
    return first;
}

// A digit that does not fit leaves the text unchanged instead of failing. The limits apply to the
// current operand: two decimals after a dot, otherwise 15 digits. "3.45" with 6 stays "3.45".
QString applyDigit(const QString& s, QChar digit)
{
    const QString operand = s.mid(currentOperandStart(s));
    const qsizetype dot = operand.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        if (operand.size() - dot - 1 >= 2)
            return s;
        return s + digit;
    }
    // A lone zero is replaced rather than extended, which prevents leading zeros: "10+0" with 7
    // becomes "10+7".
    if (operand == QLatin1String("0")) {
        if (digit == QLatin1Char('0'))
            return s;
        return s.left(s.size() - 1) + digit;
    }
    if (operand.size() >= 15)
        return s;
    return s + digit;
}

} // namespace

const BigInt& maxKeypadAmountMinor()
{
    static const BigInt max = BigInt(kMaxKeypadAmountMinor);
    return max;
}

// Brings every fraction to one form: positive denominator, no common factor, and zero as 0/1. The
// sign of the value is then the sign of m_num. 6/-4 becomes -6/4 and, divided by 2, -3/2.
BigRational::BigRational(BigInt numerator, BigInt denominator)
{
    if (denominator.is_zero())
        throw Failure(FailureCode::validation, QStringLiteral("分母不能为零"));
    if (denominator.sign() < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    if (numerator.is_zero()) {
        m_num = 0;
        m_den = 1;
        return;
    }
    const BigInt g = boost::multiprecision::gcd(numerator, denominator);
    if (g != 1) {
        numerator /= g;
        denominator /= g;
    }
    m_num = std::move(numerator);
    m_den = std::move(denominator);
}

// Skips the reduction, so the caller must pass a fraction already in the normal form.
BigRational::BigRational(BigInt numerator, BigInt denominator, Reduced)
    : m_num(std::move(numerator)), m_den(std::move(denominator))
{}

const BigRational& BigRational::zero()
{
    static const BigRational z(BigInt(0), BigInt(1), Reduced{});
    return z;
}

// Joins the digits on both sides of the dot and divides by a power of ten: "12.5" becomes 125/10,
// reduced to 25/2. Blank text, a lone sign and a lone dot count as zero.
BigRational BigRational::parseDecimal(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return zero();
    bool negative = false;
    if (t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+')) {
        negative = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    if (t.isEmpty() || t == QLatin1String("."))
        return zero();
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() > 2)
        throwInvalid();
    const QString intPart = parts.at(0).isEmpty() ? QStringLiteral("0") : parts.at(0);
    const QString fracPart = parts.size() == 2 ? parts.at(1) : QString();
    // Only one sign was removed above, so a second one as in "--5" is caught here.
    for (const QChar c : intPart) {
        if (!isDigit(c))
            throwInvalid();
    }
    for (const QChar c : fracPart) {
        if (!isDigit(c))
            throwInvalid();
    }
    const std::string digits = (intPart + fracPart).toStdString();
    BigInt num = bigIntFromDigits(digits);
    if (negative)
        num = -num;
    BigInt den = 1;
    for (qsizetype i = 0; i < fracPart.size(); ++i)
        den *= 10;
    return BigRational(std::move(num), std::move(den));
}

BigRational BigRational::operator+(const BigRational& o) const
{
    // Equal denominators need no cross-multiplication, which keeps the numbers small; the
    // constructor still reduces, so 1/4 + 1/4 gives 1/2.
    if (m_den == o.m_den)
        return BigRational(BigInt(m_num + o.m_num), m_den);
    return BigRational(BigInt(m_num * o.m_den + o.m_num * m_den), BigInt(m_den * o.m_den));
}

BigRational BigRational::operator-(const BigRational& o) const
{
    if (m_den == o.m_den)
        return BigRational(BigInt(m_num - o.m_num), m_den);
    return BigRational(BigInt(m_num * o.m_den - o.m_num * m_den), BigInt(m_den * o.m_den));
}

BigRational BigRational::operator*(const BigRational& o) const
{
    return BigRational(BigInt(m_num * o.m_num), BigInt(m_den * o.m_den));
}

BigRational BigRational::operator/(const BigRational& o) const
{
    // A negative divisor makes the new denominator negative, and the constructor moves the sign to
    // the numerator. A zero divisor makes it zero and throws, so the evaluator tests for that
    // beforehand.
    return BigRational(BigInt(m_num * o.m_den), BigInt(m_den * o.m_num));
}

// Scaling by 100 comes before the division, so only one rounding happens: 25/2 gives 2500/2 =
// 1250, and 10/3 gives 1000/3, rounded to 333.
BigInt BigRational::toMinorHalfUp() const { return divideRounded(BigInt(m_num * 100), m_den, RoundingMode::halfUp); }

QString BigRational::toString() const { return bigIntText(m_num) + QLatin1Char('/') + bigIntText(m_den); }

const KeypadEvalResult& KeypadEvalResult::zero()
{
    static const KeypadEvalResult z{};
    return z;
}

// Uses the clamped value, so a negative result is shown as zero.
QString KeypadEvalResult::formatted() const { return minorDecimalText(clampedMinor); }

Money KeypadEvalResult::money() const { return Money(clampedMinor, QStringLiteral("CNY")); }

// Characters it does not know are kept, so the evaluator can reject them. "12 * 3" becomes "12×3",
// and a second pass changes nothing.
QString sanitizeKeypadExpression(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        if (c == QLatin1Char('*'))
            out.append(QChar(0x00D7));
        else if (c == QLatin1Char('/'))
            out.append(QChar(0x00F7));
        else if (c == QChar(0x2212))
            out.append(QLatin1Char('-'));
        else
            out.append(c);
    }
    return out;
}

std::optional<QString> canonicalKeypadOperator(const QString& key)
{
    if (key == QLatin1String("+"))
        return QStringLiteral("+");
    if (key == QLatin1String("-") || key == QString(QChar(0x2212)))
        return QStringLiteral("-");
    if (key == QString(QChar(0x00D7)) || key == QLatin1String("*"))
        return QString(QChar(0x00D7));
    if (key == QString(QChar(0x00F7)) || key == QLatin1String("/"))
        return QString(QChar(0x00F7));
    return std::nullopt;
}

bool hasPendingOperator(const QString& expression)
{
    const QString s = sanitizeKeypadExpression(expression);
    // Starts after a leading sign, so "-5" has no operator, while both "-5+" and "5+3" do.
    const qsizetype first = startsWithSign(s) ? 1 : 0;
    for (qsizetype i = first; i < s.size(); ++i) {
        if (isOperatorChar(s.at(i)))
            return true;
    }
    return false;
}

QString applyKeypadKey(const QString& expression, const QString& key)
{
    QString s = sanitizeKeypadExpression(expression);
    const QString k = key.trimmed();
    const QString word = k.toUpper();

    if (word == QLatin1String("CLEAR"))
        return QString();
    if (word == QLatin1String("BACKSPACE")) {
        if (s.isEmpty())
            return QString();
        s.chop(1);
        // Deleting the 5 of "-5" would leave a bare sign, so the text is emptied instead.
        if (s == QLatin1String("-") || s == QLatin1String("+"))
            return QString();
        return s;
    }
    if (word == QLatin1String("EQUALS") || k == QLatin1String("=")) {
        if (s.isEmpty())
            return QStringLiteral("0.00");
        // The result replaces the expression and becomes the start of further input. Division by
        // zero does not throw here, but malformed text does.
        return evaluateKeypadExpression(s).formatted();
    }
    if (const std::optional<QString> op = canonicalKeypadOperator(k)) {
        // An unfinished decimal loses its dot first: "12." with + becomes "12+". If no digit
        // remains, as in "-.", zero stands in and gives "0+".
        if (s.endsWith(QLatin1Char('.'))) {
            s.chop(1);
            if (s.isEmpty() || s == QLatin1String("-") || s == QLatin1String("+"))
                return QStringLiteral("0") + *op;
        }
        // A new operator replaces the previous one: "5+" with × becomes "5×".
        while (!s.isEmpty() && isOperatorChar(s.back()))
            s.chop(1);
        return (s.isEmpty() ? QStringLiteral("0") : s) + *op;
    }
    if (k == QLatin1String(".")) {
        const QString operand = s.mid(currentOperandStart(s));
        if (operand.contains(QLatin1Char('.')))
            return s;
        if (operand.isEmpty())
            return s + QStringLiteral("0.");
        return s + QLatin1Char('.');
    }
    // Each zero is tested on its own, so "3.4" becomes "3.40" and the second zero is refused.
    if (k == QLatin1String("00"))
        return applyDigit(applyDigit(s, QLatin1Char('0')), QLatin1Char('0'));
    if (k.size() == 1 && isDigit(k.front()))
        return applyDigit(s, k.front());
    throw Failure(FailureCode::validation, QStringLiteral("不支持的键盘按键：") + key);
}

// Multiplication has no precedence: "2+3×4" is (2+3)×4 = 20.
KeypadEvalResult evaluateKeypadExpression(const QString& expression)
{
    QString s = sanitizeKeypadExpression(expression);
    // Unfinished input is evaluated as far as it goes, so "5+3×" counts as "5+3".
    while (!s.isEmpty() && (isOperatorChar(s.back()) || s.back() == QLatin1Char('.')))
        s.chop(1);
    if (s.isEmpty())
        return KeypadEvalResult::zero();

    qsizetype pos = 0;
    bool negative = false;
    while (pos < s.size() && (s.at(pos) == QLatin1Char('+') || s.at(pos) == QLatin1Char('-'))) {
        // In a run of leading signs the last one decides: "-+5" is 5 and "--5" is -5.
        negative = s.at(pos) == QLatin1Char('-');
        ++pos;
    }
    // Reads from pos and leaves it on the first character that is neither digit nor dot. It
    // demands at least one digit, so parseDecimal never reaches its blank-means-zero case from
    // here.
    auto readOperand = [&]() {
        const qsizetype start = pos;
        bool seenDot = false;
        bool seenDigit = false;
        while (pos < s.size()) {
            const QChar c = s.at(pos);
            if (isDigit(c)) {
                seenDigit = true;
            } else if (c == QLatin1Char('.')) {
                if (seenDot)
                    throwInvalid();
                seenDot = true;
            } else {
                break;
            }
            ++pos;
        }
        if (!seenDigit)
            throwInvalid();
        return s.mid(start, pos - start);
    };

    const QString first = readOperand();
    BigRational value = BigRational::parseDecimal(negative ? QLatin1Char('-') + first : first);
    bool dividedByZero = false;
    while (pos < s.size()) {
        if (!isOperatorChar(s.at(pos)))
            throwInvalid();
        QChar op;
        // The last operator of a run wins, and a minus after another operator is not a sign:
        // "5×-3" is evaluated as 5-3 = 2.
        while (pos < s.size() && isOperatorChar(s.at(pos)))
            op = s.at(pos++);
        const BigRational operand = BigRational::parseDecimal(readOperand());
        if (op == QLatin1Char('+')) {
            value = value + operand;
        } else if (op == QLatin1Char('-')) {
            value = value - operand;
        } else if (op == QChar(0x00D7)) {
            value = value * operand;
        } else if (operand.isZero()) {
            // Evaluation goes on from zero so that the rest is still checked for errors. "6÷0+2"
            // ends at 2, but the flag stays set.
            value = BigRational::zero();
            dividedByZero = true;
        } else {
            value = value / operand;
        }
    }

    KeypadEvalResult r;
    // Rounding waits until here, so "10÷3×3" gives exactly 1000 minor units. The range flags look
    // at the rounded number: "0.01-0.011" rounds to 0 and is not below zero.
    r.roundedMinor = value.toMinorHalfUp();
    r.belowZero = r.roundedMinor.sign() < 0;
    r.aboveMax = r.roundedMinor > maxKeypadAmountMinor();
    r.clampedMinor = r.belowZero ? BigInt(0) : (r.aboveMax ? maxKeypadAmountMinor() : r.roundedMinor);
    r.dividedByZero = dividedByZero;
    return r;
}

Money confirmKeypadAmount(const QString& expression)
{
    const KeypadEvalResult r = evaluateKeypadExpression(expression);
    // Checked first, because after a division by zero the value and its range flags no longer
    // reflect the whole expression.
    if (r.dividedByZero)
        throw Failure(FailureCode::validation, QStringLiteral("算式无效或除数不能为 0"));
    if (r.belowZero)
        throw Failure(FailureCode::validation, QStringLiteral("金额不能小于 0"));
    if (r.aboveMax)
        throw Failure(FailureCode::validation, QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT));
    // Past the checks the rounded value lies between zero and the maximum, both included, so it
    // equals the clamped one.
    return Money(r.roundedMinor, QStringLiteral("CNY"));
}

} // namespace zm::entry
