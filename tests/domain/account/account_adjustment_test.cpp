/*
 * Checks the conversion between the text typed in a balance adjustment and the signed target
 * balance in minor units. A card's text states its debt, so the sign flips in both directions.
 */
#include "domain/account/account_adjustment.h"

#include "core/failure.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::account;

TEST(AccountAdjustment, TargetsOfTypedTexts)
{
    struct Case {
        const char* text;
        bool credit;
        qint64 expected;
    };
    // Half-typed input such as "-" or an empty text counts as 0, and the limit itself is accepted
    // on both sides.
    const Case cases[] = {
        {"1000", true, -100000},
        {"-50", true, 5000},
        {"-", false, 0},
        {"12.", false, 1200},
        {".5", false, 50},
        {"", false, 0},
        {" 3.20 ", false, 320},
        {"88888888888.00", false, 8888888888800},
        {"-88888888888", false, -8888888888800},
    };
    for (const Case& c : cases)
        EXPECT_EQ(adjustmentTargetOf(QString::fromUtf8(c.text), c.credit).units(), BigInt(c.expected)) << c.text;
}

TEST(AccountAdjustment, BadTextsFailWithTheParsersMessage)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Excess decimals fail instead of being rounded, and 0.01 past the limit is refused.
    const Case cases[] = {
        {"1.234", "金额超出指定小数位，请显式指定舍入"},
        {"88888888888.01", "金额不能超过 88888888888.00"},
        {"-88888888888.01", "金额不能超过 88888888888.00"},
        {"abc", "请输入十进制金额"},
    };
    for (const Case& c : cases) {
        try {
            adjustmentTargetOf(QString::fromUtf8(c.text), false);
            // Without this line, a text that wrongly parses would let the test pass.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const Failure& f) {
            EXPECT_EQ(f.message(), QString::fromUtf8(c.message)) << c.text;
        }
    }
}

TEST(AccountAdjustment, InitialTextIsTheDebtOfACard)
{
    EXPECT_EQ(adjustmentInitialText(-123450, true), QStringLiteral("1234.50"));
    EXPECT_EQ(adjustmentInitialText(-123450, false), QStringLiteral("-1234.50"));
    EXPECT_EQ(adjustmentInitialText(2000, true), QStringLiteral("-20.00"));
}
