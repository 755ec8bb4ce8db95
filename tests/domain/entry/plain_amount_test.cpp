// The plain amount parser and its input filter: a table of texts → amount or
// refusal (code and message), the currency of the result, and a table of
// typed or pasted texts → what the field keeps.
#include "domain/entry/plain_amount.h"

#include "core/failure.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zm;
using namespace zm::entry;

TEST(PlainAmount, TextsToAmountOrRefusal)
{
    // An empty decimal marks a text that must be refused; code and message matter only then, so
    // the amount cases leave them at their defaults.
    struct Case {
        const char* text;
        std::optional<const char*> decimal; // the amount, or none for a refusal
        FailureCode code = FailureCode::validation;
        const char* message = "";
    };
    // Blank text is zero, but a lone point is refused. Decimals beyond the second place pass only
    // when they are zeros: 1.500 is 1.50, while 1.005 fails with scaleMismatch instead of being
    // rounded.
    const Case cases[] = {
        {"", "0.00"},
        {"   ", "0.00"},
        {" 12.5 ", "12.50"},
        {"12.", "12.00"},
        {".5", "0.50"},
        {"0", "0.00"},
        {"007.10", "7.10"},
        {"1.500", "1.50"}, // zeros beyond two places change nothing
        {"88888888888.00", "88888888888.00"},
        {"88888888888.01", std::nullopt, FailureCode::validation, "金额不能超过 88888888888.00"},
        {"100000000000", std::nullopt, FailureCode::validation, "金额不能超过 88888888888.00"},
        {"-3", "-3.00"}, // the sign is the caller's to refuse
        {".", std::nullopt, FailureCode::validation, "请输入十进制金额"},
        {"..5", std::nullopt, FailureCode::validation, "请输入十进制金额"},
        {"1.2.3", std::nullopt, FailureCode::validation, "请输入十进制金额"},
        {"+5", std::nullopt, FailureCode::validation, "请输入十进制金额"},
        {"1,000", std::nullopt, FailureCode::validation, "请输入十进制金额"},
        {"1e3", std::nullopt, FailureCode::validation, "请输入十进制金额"},
        {"１２", std::nullopt, FailureCode::validation, "请输入十进制金额"}, // full-width digits
        {"12 3", std::nullopt, FailureCode::validation, "请输入十进制金额"},
        {"¥12", std::nullopt, FailureCode::validation, "请输入十进制金额"},
        {"1.005", std::nullopt, FailureCode::scaleMismatch, "金额超出指定小数位，请显式指定舍入"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        try {
            const Money m = parsePlainAmount(text);
            // The assertion guards the dereference of c.decimal below it. A failed ASSERT returns
            // from the test, so the rest of the table is then not run.
            ASSERT_TRUE(c.decimal.has_value()) << c.text << " gave " << m.decimal().toStdString();
            EXPECT_EQ(m.decimal(), QString::fromUtf8(*c.decimal)) << c.text;
            EXPECT_EQ(m.currency(), QStringLiteral("CNY")) << c.text;
        } catch (const Failure& f) {
            ASSERT_FALSE(c.decimal.has_value()) << c.text << " refused: " << f.message().toStdString();
            EXPECT_EQ(f.code(), c.code) << c.text;
            EXPECT_EQ(f.message(), QString::fromUtf8(c.message)) << c.text;
        }
    }
}

TEST(PlainAmount, CurrencyOfTheResultAndTheLimitInEveryCurrency)
{
    EXPECT_EQ(parsePlainAmount(QStringLiteral("5."), QStringLiteral("USD")), Money::minor(500, QStringLiteral("USD")));
    EXPECT_EQ(parsePlainAmount(QString(), QStringLiteral("JPY")), Money::zero(QStringLiteral("JPY")));
    // The limit is the same number of minor units here as for CNY, with no conversion between
    // currencies.
    EXPECT_EQ(parsePlainAmount(QStringLiteral("88888888888"), QStringLiteral("EUR")).units(),
              BigInt(kMaxPlainAmountMinor));
    try {
        parsePlainAmount(QStringLiteral("88888888888.01"), QStringLiteral("USD"));
        // Reached only when the parser returns. Without it, a missing refusal would let the test
        // pass unnoticed.
        ADD_FAILURE() << "no refusal above the limit";
    } catch (const Failure& f) {
        EXPECT_EQ(f.message(), kPlainAmountOverMaximum);
    }
    try {
        // Currency codes are not upper-cased for the caller here, unlike in TemplateExtra, where "
        // hkd" becomes HKD.
        parsePlainAmount(QStringLiteral("1"), QStringLiteral("usd"));
        ADD_FAILURE() << "a lower-case code was taken";
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::validation);
        EXPECT_EQ(f.message(), QStringLiteral("币种代码无效"));
    }
}

TEST(PlainAmount, InputFilterKeepsTheLeadingAmount)
{
    // The filter keeps the longest start of the text that can still grow into an amount, and cuts
    // at the first character that does not fit: 12.345 becomes 12.34 and 1,000 becomes 1. A sign
    // or space in front therefore leaves nothing. It does not normalise, so "00.0" stays, and "."
    // stays although parsePlainAmount would refuse it as a finished amount.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {"12", "12"},        {"12.", "12."},   {".", "."},     {".5", ".5"},
        {"12.34", "12.34"}, {"12.345", "12.34"}, {"1.2.3", "1.2"}, {"-3", ""},     {"+3", ""},
        {" 3", ""},         {"8元", "8"},        {"１２", ""},     {"1,000", "1"}, {"00.0", "00.0"},
    };
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(filterPlainAmountInput(QString::fromUtf8(typed)), QString::fromUtf8(kept)) << typed;
}
