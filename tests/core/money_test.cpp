/*
 * Fixes how Money takes in decimal text as whole minor units with two decimals, keeps them tied to
 * a currency through arithmetic, and gives them out as text, JSON or a 64-bit storage value. Units
 * are big integers, so an amount may exceed 64 bits until it is asked for its storage form.
 * Refusals go through failureOf, which hands back the Failure a call raised, so both its code and
 * its message are compared.
 */
#include "core/failure.h"
#include "support/failure_expect.h"
#include "core/money.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace zm;
using zm::test::expectFailure;
using zm::test::failureOf;

TEST(MoneyTest, ParseBringsTextToMinorUnits)
{
    EXPECT_EQ(Money::parse(QStringLiteral("12.3")).units(), 1230);
    // A third decimal of zero loses nothing, so 12.340 needs no rounding mode, while 12.345
    // without one is refused further down.
    EXPECT_EQ(Money::parse(QStringLiteral("12.340")).units(), 1234);
    EXPECT_EQ(Money::parse(QStringLiteral("12.345"), QStringLiteral("CNY"), RoundingMode::halfUp).units(), 1235);
    // halfUp takes a tie away from zero: -1234.5 units become -1235, not -1234.
    EXPECT_EQ(Money::parse(QStringLiteral("-12.345"), QStringLiteral("CNY"), RoundingMode::halfUp).units(), -1235);
    // floor goes towards negative infinity, so -1234.9 units become -1235 where cutting off the
    // digits would give -1234.
    EXPECT_EQ(Money::parse(QStringLiteral("-12.349"), QStringLiteral("CNY"), RoundingMode::floor).units(), -1235);
    EXPECT_EQ(Money::parse(QStringLiteral("7"), QStringLiteral("USD")).currency(), QStringLiteral("USD"));

    const Failure lost = failureOf([] { Money::parse(QStringLiteral("12.345")); });
    EXPECT_EQ(lost.code(), FailureCode::scaleMismatch);
    EXPECT_EQ(lost.message(), QStringLiteral("金额超出指定小数位，请显式指定舍入"));

    // Malformed text is reported as validation, apart from the scaleMismatch of a well-formed
    // amount with too many decimals. Grouping commas, a plus sign, an outer space and a missing
    // digit on either side of the point all count as malformed.
    for (const char* bad : {" 1.00", "1,000.00", "+1", ".5", "1."}) {
        const Failure f = failureOf([&] { Money::parse(QString::fromUtf8(bad)); });
        EXPECT_EQ(f.code(), FailureCode::validation) << bad;
        EXPECT_EQ(f.message(), QStringLiteral("请输入十进制金额")) << bad;
    }
}

TEST(MoneyTest, CurrencyCodeIsThreeToEightCapitalLetters)
{
    for (const char* ok : {"CNY", "USDT", "ABCDEFGH"})
        EXPECT_NO_THROW(Money::zero(QString::fromLatin1(ok))) << ok;
    // "ÄBC" shows that a capital letter outside A to Z does not count. The bad codes are read as
    // UTF-8 because Ä takes two bytes there and would turn into two characters if read as Latin-1.
    for (const char* bad : {"usd", "US", "ABCDEFGHI", " USD", "US1", "", "ÄBC"}) {
        const QString code = QString::fromUtf8(bad);
        // The constructor and the three factories are each tried with every bad code, so none of
        // them can let one through.
        for (const auto& make : std::vector<std::function<void()>>{
                 [&] { Money(BigInt(1), code); }, [&] { Money::minor(BigInt(1), code); }, [&] { Money::zero(code); },
                 [&] { Money::parse(QStringLiteral("1"), code); }}) {
            const Failure f = failureOf(make);
            EXPECT_EQ(f.code(), FailureCode::validation) << bad;
            EXPECT_EQ(f.message(), QStringLiteral("币种代码无效")) << bad;
        }
    }
}

TEST(MoneyTest, ArithmeticNeedsOneCurrency)
{
    const Money a = Money::minor(BigInt(1000), QStringLiteral("USD"));
    const Money b = Money::minor(BigInt(-250), QStringLiteral("USD"));
    EXPECT_EQ((a + b).units(), 750);
    EXPECT_EQ((a - b).units(), 1250);
    EXPECT_EQ((-a).units(), -1000);
    EXPECT_EQ((a + b).currency(), QStringLiteral("USD"));
    EXPECT_TRUE((a + -a).isZero());
    EXPECT_FALSE(a.isZero());
    // Made without a currency, this amount is in CNY, so both adding it to USD and subtracting it
    // must fail.
    const Money c = Money::minor(BigInt(1));
    for (const auto& op : std::vector<std::function<void()>>{[&] { (void)(a + c); }, [&] { (void)(a - c); }}) {
        const Failure f = failureOf(op);
        EXPECT_EQ(f.code(), FailureCode::validation);
        EXPECT_EQ(f.message(), QStringLiteral("币种和精度须一致"));
    }
}

TEST(MoneyTest, StorageMinorChecksTheSignedSixtyFourBitRange)
{
    const BigInt max("9223372036854775807");
    EXPECT_EQ(Money::minor(max).storageMinor(), max);
    EXPECT_EQ(Money::minor(max).storageMinor64(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(Money::minor(BigInt("-9223372036854775808")).storageMinor64(), std::numeric_limits<qint64>::min());
    // The values one past each end are worked out in BigInt, since the same sums in qint64 would
    // overflow. Minor amounts of this size can be built; it is the call to storageMinor() that
    // refuses them.
    for (const BigInt& bad : {BigInt(max + 1), BigInt(BigInt("-9223372036854775808") - 1)}) {
        const Failure f = failureOf([&] { Money::minor(bad).storageMinor(); });
        EXPECT_EQ(f.code(), FailureCode::validation);
        EXPECT_EQ(f.message(), QStringLiteral("金额超出可存储范围"));
    }
}

TEST(MoneyTest, TextForms)
{
    struct Case {
        const char* units;
        const char* decimal;
    };
    // Amounts between -1.00 and 0 need their sign written apart from the whole part: -5 / 100 is 0
    // in integers, which carries no minus, yet the text must be "-0.05". The last row is far
    // beyond 64 bits.
    const Case cases[] = {{"0", "0.00"},
                          {"5", "0.05"},
                          {"-5", "-0.05"},
                          {"-7", "-0.07"},
                          {"123456", "1234.56"},
                          {"-100", "-1.00"},
                          {"123456789012345678901234567890", "1234567890123456789012345678.90"}};
    for (const Case& c : cases)
        EXPECT_EQ(Money::minor(BigInt(c.units)).decimal(), QString::fromLatin1(c.decimal)) << c.units;
    EXPECT_EQ(Money::zero().toString(), QStringLiteral("CNY 0.00"));
    EXPECT_EQ(Money::minor(BigInt(1230)).toString(), QStringLiteral("CNY 12.30"));
}

TEST(MoneyTest, JsonFormHasFixedKeysOrderAndStringUnits)
{
    // Comparing the dumped text fixes the key order as well as the values. Units are a JSON
    // string, so a reader that keeps numbers as doubles does not lose digits.
    EXPECT_EQ(Money::minor(BigInt(-1250), QStringLiteral("USD")).toJson().dump(),
              R"({"units":"-1250","scale":2,"currency":"USD"})");
    EXPECT_EQ(Money::minor(BigInt("123456789012345678901234567890")).toJson().dump(),
              R"({"units":"123456789012345678901234567890","scale":2,"currency":"CNY"})");
}

TEST(MoneyTest, EqualityAndHashFollowUnitsAndCurrency)
{
    const Money a = Money::minor(BigInt(100), QStringLiteral("CNY"));
    const Money b = Money::parse(QStringLiteral("1.00"));
    const Money usd = Money::minor(BigInt(100), QStringLiteral("USD"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, usd);
    std::unordered_set<Money> set{a, b, usd};
    // a and b fall together although one was built from units and the other from text, which
    // leaves 2 elements. The set is declared without a hasher, so std::hash must work for Money
    // beside qHash.
    EXPECT_EQ(set.size(), 2u);
}
