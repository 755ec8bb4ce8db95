// Exact decimal arithmetic: the big integer type, the two rounding rules,
// powers of ten and the rounded integer division every conversion rests on,
// and DecimalValue (typed amounts, exchange rates, interest rates).
#pragma once

#include <QString>

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zm {

// Arbitrary-precision signed integer. Conversion products (amount × rate
// digits × 10^30) exceed 128 bits, so no fixed-width type is used in
// arithmetic; only storage is limited to 64 bits (see storageMinor).
using BigInt = boost::multiprecision::cpp_int;

// How a division or a change of scale is brought to an integer.
enum class RoundingMode : int {
    halfUp = 0, // nearest; an exact half goes away from zero (-2.5 gives -3)
    floor, // towards negative infinity (-2.1 gives -3)
};

// "RoundingMode." followed by the member's name.
QString roundingModeText(RoundingMode mode);

// 10^n for n in 0..30. Any other n fails with validation "精度须在 0–30 之间".
// The returned reference stays valid for the life of the process.
const BigInt& powerOfTen(int n);

// n ÷ d rounded by `mode`. The rounding works on |n| and restores the sign
// afterwards. A zero d fails with validation "分母不能为零".
BigInt divideRounded(const BigInt& n, const BigInt& d, RoundingMode mode);

// The signed 64-bit bounds of every column whose name ends in minor.
const BigInt& storageMinorUpperBound();
const BigInt& storageMinorLowerBound();

// The absolute value of `v`.
BigInt absOf(const BigInt& v);

// `a / b` rounded towards negative infinity; `b` must not be 0.
inline qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Whether `v` lies in the signed 64-bit range.
bool fitsStorageMinor(const BigInt& v);

// `units` as a column value after checking the signed 64-bit range; outside
// it fails with validation "金额超出可存储范围".
qint64 storageMinor(const BigInt& units);

// `v` as a 64-bit integer when |v| < 2^63 (the fast paths' test).
inline std::optional<std::int64_t> int64Of(const BigInt& v)
{
    const auto& b = v.backend();
    if (b.size() != 1)
        return std::nullopt;
    const auto limb = static_cast<std::uint64_t>(*b.limbs());
    if (limb > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    const auto mag = static_cast<std::int64_t>(limb);
    return b.sign() ? -mag : mag;
}

// Decimal text of an integer ("-1250").
QString bigIntText(const BigInt& v);
std::string bigIntStdText(const BigInt& v);

// The integer written by `text`: optional blanks around, an optional "+" or
// "-", then at least one ASCII digit and nothing else. None for anything else.
// Leading zeros are plain decimal (never octal).
std::optional<BigInt> parseBigInt(std::string_view text);
std::optional<BigInt> parseBigInt(const QString& text);

// The integer of a run of ASCII digits (the caller has checked them).
BigInt bigIntFromDigits(std::string_view digits);

// An exact decimal number: units / 10^scale. Trailing zeros are kept, so
// "1.50" (150, 2) and "1.5" (15, 1) are different values of the same number.
class DecimalValue {
public:
    // Fails with validation "精度须在 0–30 之间" for a scale outside 0..30.
    DecimalValue(BigInt units, int scale);

    // Exact parse of "-?[0-9]+(\.[0-9]+)?" (no trimming, no "+", no grouping,
    // no exponent). Anything else fails with validation "请输入十进制金额";
    // more than 30 fraction digits with "精度须在 0–30 之间".
    static DecimalValue parse(const QString& text);

    const BigInt& units() const noexcept { return m_units; }
    int scale() const noexcept { return m_scale; }

    // The value at `target` fraction digits. Scaling up is exact; scaling
    // down rounds by `rounding`, and without a mode fails with scaleMismatch
    // "金额超出指定小数位，请显式指定舍入" unless the dropped digits are zero.
    // A target outside 0..30 fails with "精度须在 0–30 之间".
    BigInt unitsAt(int target, std::optional<RoundingMode> rounding = std::nullopt) const;

    // -1, 0 or 1.
    int sign() const { return m_units.sign(); }

    // Plain decimal text with the own scale ("1.50", "-0.05", "7").
    QString text() const;

    // Same units and same scale.
    bool operator==(const DecimalValue& other) const { return m_scale == other.m_scale && m_units == other.m_units; }

private:
    BigInt m_units;
    int m_scale;
};

// Plain decimal text of `units` with `scale` fraction digits, every digit
// kept ("-0.05" for (-5, 2), "7" for (7, 0)).
QString scaledDecimalText(const BigInt& units, int scale);

} // namespace zm
