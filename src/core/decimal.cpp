/*
 * Exact decimal arithmetic on big integers: an amount is a whole number of units and a scale, the
 * count of digits after the point. Text is checked and turned into units by parse or parseBigInt,
 * both of which build the number in bigIntFromDigits; unitsAt moves an amount to another scale,
 * and scaledDecimalText prints it. Scales are held to 0 to kMaxScale by powerOfTen, which doubles
 * as the range check. Values below 2^62 in magnitude take 64-bit shortcuts that give the same
 * results as the big-integer paths.
 */
#include "core/decimal.h"

#include "core/failure.h"

#include <array>
#include <cstdlib>
#include <limits>

namespace zm {

namespace {

constexpr int kMaxScale = 30;

[[noreturn]] void throwScaleRange() { throw Failure(FailureCode::validation, QStringLiteral("精度须在 0–30 之间")); }

// |v| when it is below 2^62 (so 2|v| and sums of two stay inside int64),
// as a signed 64-bit value with the sign of v; none otherwise.
inline std::optional<std::int64_t> smallValue(const BigInt& v)
{
    const auto& b = v.backend();
    // A value spread over more than one limb is too large, so only the single limb needs testing.
    if (b.size() != 1)
        return std::nullopt;
    const auto limb = static_cast<std::uint64_t>(*b.limbs());
    if (limb >= (std::uint64_t(1) << 62))
        return std::nullopt;
    const auto mag = static_cast<std::int64_t>(limb);
    return b.sign() ? -mag : mag;
}

} // namespace

// The explicit BigInt gives both arms of the conditional one type, even where the minus yields an
// expression object.
BigInt absOf(const BigInt& v) { return v.sign() < 0 ? BigInt(-v) : v; }

QString roundingModeText(RoundingMode mode)
{
    switch (mode) {
    case RoundingMode::halfUp: return QStringLiteral("RoundingMode.halfUp");
    case RoundingMode::floor: return QStringLiteral("RoundingMode.floor");
    }
    return QStringLiteral("RoundingMode.halfUp");
}

// The table of 10^0 to 10^30 is built once, on the first call, and lives until exit, so the
// returned reference may be kept. A scale outside the table throws a validation Failure.
const BigInt& powerOfTen(int n)
{
    static const std::array<BigInt, kMaxScale + 1> table = [] {
        std::array<BigInt, kMaxScale + 1> t;
        BigInt v = 1;
        for (int i = 0; i <= kMaxScale; ++i) {
            t[static_cast<size_t>(i)] = v;
            v *= 10;
        }
        return t;
    }();
    if (n < 0 || n > kMaxScale)
        throwScaleRange();
    return table[static_cast<size_t>(n)];
}

// Divides magnitudes and puts the sign back at the end, so halfUp takes halves away from zero: -5
// / 2 has quotient 2 and remainder 1, goes up to 3 and returns -3. For floor, a negative result
// with a remainder grows by one in magnitude: -7 / 2 gives -4, while 7 / 2 gives 3.
BigInt divideRounded(const BigInt& n, const BigInt& d, RoundingMode mode)
{
    if (d.is_zero())
        throw Failure(FailureCode::validation, QStringLiteral("分母不能为零"));

    // Fast path: both fit well inside 64 bits. Same rule, same results.
    if (const auto sn = smallValue(n)) {
        if (const auto sd = smallValue(d)) {
            std::int64_t num = *sn;
            std::int64_t den = *sd;
            // Moves the sign to the numerator. Neither negation can overflow, since both
            // magnitudes are below 2^62.
            if (den < 0) {
                num = -num;
                den = -den;
            }
            const std::int64_t mag = num < 0 ? -num : num;
            std::int64_t q = mag / den;
            const std::int64_t r = mag % den;
            if (mode == RoundingMode::halfUp) {
                // r is below den, hence below 2^62, so doubling it stays inside int64.
                if (2 * r >= den)
                    ++q;
            } else if (num < 0 && r != 0) {
                ++q;
            }
            return BigInt(num < 0 ? -q : q);
        }
    }

    // Copies, because the sign changes below must not touch the caller's values.
    BigInt num = n;
    BigInt den = d;
    if (den.sign() < 0) {
        num = -num;
        den = -den;
    }
    const bool negative = num.sign() < 0;
    BigInt mag = negative ? BigInt(-num) : num;
    BigInt q;
    BigInt r;
    boost::multiprecision::divide_qr(mag, den, q, r);
    if (mode == RoundingMode::halfUp) {
        if (BigInt(r * 2) >= den)
            q += 1;
    } else if (negative && !r.is_zero()) {
        q += 1;
    }
    if (negative)
        q = -q;
    return q;
}

const BigInt& storageMinorUpperBound()
{
    static const BigInt upper = BigInt(std::numeric_limits<std::int64_t>::max());
    return upper;
}

const BigInt& storageMinorLowerBound()
{
    // -9223372036854775807 - 1: the negative side reaches one further than the positive one.
    static const BigInt lower = BigInt(-storageMinorUpperBound()) - 1;
    return lower;
}

bool fitsStorageMinor(const BigInt& v) { return v <= storageMinorUpperBound() && v >= storageMinorLowerBound(); }

qint64 storageMinor(const BigInt& units)
{
    // Checked before converting, so the conversion only meets values that a qint64 can hold.
    if (!fitsStorageMinor(units))
        throw Failure(FailureCode::validation, QStringLiteral("金额超出可存储范围"));
    return units.convert_to<qint64>();
}

namespace {

// The decimal digits of any value; the only place that asks Boost for them
// (see the note on this file in CMakeLists.txt).
std::string largeValueText(const BigInt& v) { return v.str(); }

} // namespace

std::string bigIntStdText(const BigInt& v)
{
    if (const auto s = smallValue(v))
        return std::to_string(*s);
    return largeValueText(v);
}

QString bigIntText(const BigInt& v)
{
    if (const auto s = smallValue(v))
        return QString::number(*s);
    return QString::fromStdString(largeValueText(v));
}

// Expects only ASCII digits and does not check them; both callers have done so. Empty text gives
// 0.
BigInt bigIntFromDigits(std::string_view digits)
{
    size_t start = 0;
    // Stops before the last digit, so 000 becomes 0 and not empty text.
    while (start + 1 < digits.size() && digits[start] == '0')
        ++start;
    digits.remove_prefix(start);
    // Eighteen nines are below 2^63, so up to 18 digits add up in one machine word.
    if (digits.size() <= 18) {
        std::uint64_t v = 0;
        for (char c : digits)
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
        return BigInt(v);
    }
    // Chunks of 18 digits, so no text ever reaches a parser that could read
    // a leading zero as octal.
    BigInt result = 0;
    const BigInt chunkScale = powerOfTen(18);
    size_t pos = 0;
    // The odd-length part goes first, so that what remains divides into full chunks: the 20 digits
    // 12345678901234567890 give head 12, then 12 * 10^18 + 345678901234567890.
    const size_t head = digits.size() % 18;
    auto chunkValue = [&](size_t from, size_t len) {
        std::uint64_t v = 0;
        for (size_t i = from; i < from + len; ++i)
            v = v * 10 + static_cast<std::uint64_t>(digits[i] - '0');
        return v;
    };
    if (head != 0) {
        result = chunkValue(0, head);
        pos = head;
    }
    while (pos < digits.size()) {
        result *= chunkScale;
        result += chunkValue(pos, 18);
        pos += 18;
    }
    return result;
}

// Accepts blanks around the number, one optional sign and at least one digit: " -007 " gives -7,
// while "- 5", "+" and "1.5" give none.
std::optional<BigInt> parseBigInt(std::string_view text)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    BigInt v = bigIntFromDigits(text);
    if (negative)
        v = -v;
    return v;
}

std::optional<BigInt> parseBigInt(const QString& text)
{
    // Holds the bytes while the view below reads them. Digits of other scripts become multi-byte
    // sequences and fail the digit test.
    const QByteArray utf8 = text.toUtf8();
    return parseBigInt(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

DecimalValue::DecimalValue(BigInt units, int scale) : m_units(std::move(units)), m_scale(scale)
{
    powerOfTen(scale); // range check only
}

// Collects the digits of both parts in one string and counts those after the point: -12.50 gives
// the digits 1250, units -1250 and scale 2, trailing zero kept. A plus sign, blanks, ".5" and "5."
// are refused.
DecimalValue DecimalValue::parse(const QString& text)
{
    auto bad = [] { return Failure(FailureCode::validation, QStringLiteral("请输入十进制金额")); };
    const qsizetype len = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < len && text.at(i) == QLatin1Char('-')) {
        negative = true;
        ++i;
    }
    std::string digits;
    digits.reserve(static_cast<size_t>(len));
    qsizetype intDigits = 0;
    while (i < len && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9') {
        digits.push_back(static_cast<char>(text.at(i).unicode()));
        ++intDigits;
        ++i;
    }
    if (intDigits == 0)
        throw bad();
    int scale = 0;
    if (i < len) {
        if (text.at(i) != QLatin1Char('.'))
            throw bad();
        ++i;
        qsizetype fracDigits = 0;
        while (i < len && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9') {
            digits.push_back(static_cast<char>(text.at(i).unicode()));
            ++fracDigits;
            ++i;
        }
        // i != len catches whatever follows the fraction, such as a second point.
        if (fracDigits == 0 || i != len)
            throw bad();
        if (fracDigits > kMaxScale)
            throwScaleRange();
        scale = static_cast<int>(fracDigits);
    }
    BigInt units = bigIntFromDigits(digits);
    if (negative)
        units = -units;
    return DecimalValue(std::move(units), scale);
}

BigInt DecimalValue::unitsAt(int target, std::optional<RoundingMode> rounding) const
{
    // Checks target alone first, so the differences below stay within 0 to 30.
    powerOfTen(target);
    // Scaling up is exact: 1250 at scale 2 becomes 125000 at scale 4.
    if (target >= m_scale)
        return BigInt(m_units * powerOfTen(target - m_scale));
    const BigInt& d = powerOfTen(m_scale - target);
    if (rounding)
        return divideRounded(m_units, d, *rounding);
    BigInt q;
    BigInt r;
    boost::multiprecision::divide_qr(m_units, d, q, r);
    // Without a rounding mode only zeros may be dropped: 1250 at scale 2 gives 125 at scale 1 but
    // throws at scale 0, where halfUp would give 13 and floor 12.
    if (!r.is_zero()) {
        throw Failure(FailureCode::scaleMismatch, QStringLiteral("金额超出指定小数位，请显式指定舍入"));
    }
    return q;
}

QString DecimalValue::text() const { return scaledDecimalText(m_units, m_scale); }

QString scaledDecimalText(const BigInt& units, int scale)
{
    const bool negative = units.sign() < 0;
    QString digits = bigIntText(negative ? BigInt(-units) : units);
    if (scale > 0) {
        // Pads so that a digit stands before the point: -5 at scale 2 goes from 5 to 005, then
        // 0.05, and gets its sign last, as -0.05.
        if (digits.size() < scale + 1)
            digits = QString(scale + 1 - digits.size(), QLatin1Char('0')) + digits;
        digits.insert(digits.size() - scale, QLatin1Char('.'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

} // namespace zm
