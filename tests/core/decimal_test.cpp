/*
 * Covers the exact decimal arithmetic: powers of ten, rounded division, parsing into units and
 * scale, rescaling, and the limits of 64-bit storage. A value is an integer count of units plus a
 * number of decimal places, so 1.50 is 150 at scale 2. Refused input is caught through failureOf,
 * and the checks then compare the failure's code, its exact message or both, so rewording a
 * message breaks these tests.
 */
#include "core/decimal.h"
#include "support/failure_expect.h"
#include "core/failure.h"

#include <gtest/gtest.h>

using namespace zm;
using zm::test::expectFailure;
using zm::test::failureOf;

namespace {

// Scale errors from powerOfTen, parse, the constructor and unitsAt must all carry this same text.
const QString kScaleRange = QStringLiteral("精度须在 0–30 之间");

} // namespace

TEST(DecimalTest, PowerOfTenCoversZeroToThirtyOnly)
{
    EXPECT_EQ(powerOfTen(0), 1);
    EXPECT_EQ(powerOfTen(1), 10);
    EXPECT_EQ(powerOfTen(30), BigInt("1000000000000000000000000000000"));
    for (int bad : {-1, 31, 1000}) {
        const Failure f = failureOf([&] { powerOfTen(bad); });
        EXPECT_EQ(f.code(), FailureCode::validation);
        EXPECT_EQ(f.message(), kScaleRange);
    }
    // The en dash, not a hyphen.
    EXPECT_TRUE(kScaleRange.contains(QChar(0x2013)));
}

TEST(DecimalTest, DivideRoundedHalfUpAndFloorOnTheMagnitude)
{
    struct Case {
        const char* n;
        const char* d;
        RoundingMode mode;
        const char* expected;
    };
    // halfUp rounds the magnitude and then restores the sign: -5 / 2 has magnitude 2.5, which
    // becomes 3 and so -3, not -2. floor goes toward negative infinity: -21 / 10 gives -3, while
    // the exact -4 / 2 stays -2.
    const Case cases[] = {
        {"5", "2", RoundingMode::halfUp, "3"},
        {"-5", "2", RoundingMode::halfUp, "-3"},
        {"5", "-2", RoundingMode::halfUp, "-3"},
        {"-5", "-2", RoundingMode::halfUp, "3"},
        {"-25", "10", RoundingMode::halfUp, "-3"},
        {"24", "10", RoundingMode::halfUp, "2"},
        {"-24", "10", RoundingMode::halfUp, "-2"},
        {"-5", "2", RoundingMode::floor, "-3"},
        {"-4", "2", RoundingMode::floor, "-2"},
        {"27", "10", RoundingMode::floor, "2"},
        {"-21", "10", RoundingMode::floor, "-3"},
        {"21", "-10", RoundingMode::floor, "-3"},
        {"0", "7", RoundingMode::floor, "0"},
        // Beyond 64 bits: same rules on the big-integer path.
        {"-250000000000000000000000000000", "100000000000000000000000000000", RoundingMode::halfUp, "-3"},
        {"-210000000000000000000000000000", "100000000000000000000000000000", RoundingMode::floor, "-3"},
        {"9223372036854775807", "2", RoundingMode::halfUp, "4611686018427387904"},
        {"-9223372036854775808", "3", RoundingMode::floor, "-3074457345618258603"},
        {"4611686018427387903", "2", RoundingMode::halfUp, "2305843009213693952"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.n) + " / " + c.d);
        EXPECT_EQ(divideRounded(BigInt(c.n), BigInt(c.d), c.mode), BigInt(c.expected));
    }
    const Failure f = failureOf([] { divideRounded(BigInt(1), BigInt(0), RoundingMode::halfUp); });
    EXPECT_EQ(f.code(), FailureCode::validation);
    EXPECT_EQ(f.message(), QStringLiteral("分母不能为零"));
}

TEST(DecimalTest, DivideRoundedFastPathAgreesWithBigPath)
{
    // Values on both sides of the 64-bit fast path's limit.
    const BigInt edge = BigInt(1) << 62;
    const std::vector<BigInt> ns = {edge - 1, edge, edge + 1, -(edge - 1), -edge, BigInt(7), BigInt(-7)};
    const std::vector<BigInt> ds = {BigInt(2), BigInt(3), BigInt(-3), edge - 1, edge + 1};
    for (const BigInt& n : ns) {
        for (const BigInt& d : ds) {
            for (RoundingMode mode : {RoundingMode::halfUp, RoundingMode::floor}) {
                // Reference: floor division on exact rationals.
                BigInt num = d < 0 ? BigInt(-n) : n;
                // The denominator is made positive by moving its sign to the numerator, so the
                // steps below need to test only one sign.
                const BigInt den = d < 0 ? BigInt(-d) : d;
                const BigInt mag = num < 0 ? BigInt(-num) : num;
                // Works on magnitudes. For 7 / -3, mag is 7, q is 2 and r is 1; halfUp sees 2 < 3
                // and keeps 2, giving -2, while floor sees a negative value with a remainder and
                // raises q to 3, giving -3.
                BigInt q = mag / den;
                const BigInt r = mag % den;
                if (mode == RoundingMode::halfUp ? BigInt(2 * r) >= den : (num < 0 && r != 0))
                    q += 1;
                // The sign returns last, so the step of one above moves away from zero, which for
                // a negative value is downward.
                if (num < 0)
                    q = -q;
                EXPECT_EQ(divideRounded(n, d, mode), q) << n << " / " << d;
            }
        }
    }
}

TEST(DecimalTest, ParseKeepsScaleAndTrailingZeros)
{
    struct Case {
        const char* text;
        const char* units;
        int scale;
    };
    // units holds the digits with the point removed and scale counts the digits after it, so
    // "1.50" and "1.5" parse to different pairs. Leading zeros vanish, and "-0" has no sign left.
    const Case cases[] = {
        {"1.50", "150", 2},
        {"1.5", "15", 1},
        {"-0.50", "-50", 2},
        {"007", "7", 0},
        {"0", "0", 0},
        {"-0", "0", 0},
        {"0.000000000000000000000000000001", "1", 30},
        {"123456789012345678901234567890.5", "1234567890123456789012345678905", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DecimalValue v = DecimalValue::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(v.units(), BigInt(c.units));
        EXPECT_EQ(v.scale(), c.scale);
    }
}

TEST(DecimalTest, ParseRefusesEverythingOutsideTheGrammar)
{
    // Nothing is trimmed or normalised: outer spaces, grouping commas, a plus sign and full-width
    // digits all fail, though parseBigInt below accepts " +42 ".
    for (const char* text :
         {"", " 1.00", "1.00 ", "1,000.00", "+1", ".5", "1.", "1e5", "--1", "1.2.3", "-", "abc", "１２", "1 000"}) {
        SCOPED_TRACE(text);
        const Failure f = failureOf([&] { DecimalValue::parse(QString::fromUtf8(text)); });
        EXPECT_EQ(f.code(), FailureCode::validation);
        EXPECT_EQ(f.message(), QStringLiteral("请输入十进制金额"));
    }
    // This text is well formed but has 31 decimals, so it must report the scale and not the
    // grammar.
    const Failure f = failureOf([] { DecimalValue::parse(QStringLiteral("0.") + QString(31, QLatin1Char('1'))); });
    EXPECT_EQ(f.message(), kScaleRange);
    EXPECT_EQ(failureOf([] { DecimalValue(BigInt(1), 31); }).message(), kScaleRange);
    EXPECT_EQ(failureOf([] { DecimalValue(BigInt(1), -1); }).message(), kScaleRange);
}

TEST(DecimalTest, UnitsAtScalesUpExactlyAndDownOnlyWithAModeOrZeroDigits)
{
    const DecimalValue v = DecimalValue::parse(QStringLiteral("1.230"));
    // Going from scale 3 to 2 turns 1230 into 123 and drops only a zero, so no rounding mode is
    // needed.
    EXPECT_EQ(v.unitsAt(2), 123);
    EXPECT_EQ(v.unitsAt(5), 123000);
    EXPECT_EQ(DecimalValue::parse(QStringLiteral("1.234")).unitsAt(2, RoundingMode::halfUp), 123);
    EXPECT_EQ(DecimalValue::parse(QStringLiteral("1.235")).unitsAt(2, RoundingMode::halfUp), 124);
    // -1235 / 10 has magnitude 123.5, which rounds to 124 before the sign returns.
    EXPECT_EQ(DecimalValue::parse(QStringLiteral("-1.235")).unitsAt(2, RoundingMode::halfUp), -124);
    EXPECT_EQ(DecimalValue::parse(QStringLiteral("-1.231")).unitsAt(2, RoundingMode::floor), -124);
    EXPECT_EQ(DecimalValue::parse(QStringLiteral("7")).unitsAt(30), powerOfTen(30) * 7);

    // Here the dropped digit is 4, so without a mode the call must fail rather than lose it
    // silently.
    const Failure lost = failureOf([] { DecimalValue::parse(QStringLiteral("1.234")).unitsAt(2); });
    EXPECT_EQ(lost.code(), FailureCode::scaleMismatch);
    EXPECT_EQ(lost.message(), QStringLiteral("金额超出指定小数位，请显式指定舍入"));
    EXPECT_EQ(failureOf([&] { v.unitsAt(31); }).message(), kScaleRange);
    // Giving a rounding mode does not lift the limit on the scale.
    EXPECT_EQ(failureOf([&] { v.unitsAt(-1, RoundingMode::halfUp); }).message(), kScaleRange);
}

TEST(DecimalTest, StorageRangeIsSignedSixtyFourBit)
{
    const BigInt max("9223372036854775807");
    const BigInt min("-9223372036854775808");
    EXPECT_EQ(storageMinorUpperBound(), max);
    EXPECT_EQ(storageMinorLowerBound(), min);
    EXPECT_EQ(storageMinor(max), std::numeric_limits<qint64>::max());
    EXPECT_EQ(storageMinor(min), std::numeric_limits<qint64>::min());
    // One step beyond either limit must be refused, not wrapped around.
    for (const BigInt& bad : {BigInt(max + 1), BigInt(min - 1)}) {
        const Failure f = failureOf([&] { storageMinor(bad); });
        EXPECT_EQ(f.code(), FailureCode::validation);
        EXPECT_EQ(f.message(), QStringLiteral("金额超出可存储范围"));
    }
}

TEST(DecimalTest, IntegerTextsReadAsDecimalNeverOctal)
{
    // Read as octal, "0010" would be 8.
    EXPECT_EQ(parseBigInt(std::string_view("0010")), 10);
    EXPECT_EQ(parseBigInt(std::string_view("-1250")), -1250);
    EXPECT_EQ(parseBigInt(std::string_view(" +42 ")), 42);
    EXPECT_EQ(parseBigInt(std::string_view("123456789012345678901234567890")),
              BigInt("123456789012345678901234567890"));
    EXPECT_EQ(parseBigInt(std::string_view("000000000000000000000000000000012")), 12);
    // Bad text yields nullopt here instead of a Failure, so callers must test the result.
    for (const char* bad : {"", " ", "-", "5.5", "0x10", "1e3", "12a", "+-1"})
        EXPECT_EQ(parseBigInt(std::string_view(bad)), std::nullopt) << bad;
    EXPECT_EQ(bigIntText(BigInt("-123456789012345678901234567890")), QStringLiteral("-123456789012345678901234567890"));
    EXPECT_EQ(bigIntText(BigInt(-5)), QStringLiteral("-5"));
    EXPECT_EQ(roundingModeText(RoundingMode::halfUp), QStringLiteral("RoundingMode.halfUp"));
    EXPECT_EQ(roundingModeText(RoundingMode::floor), QStringLiteral("RoundingMode.floor"));
}
