/*
 * Exercises the amount keypad from exact fractions up to a confirmed amount, plus the text editing
 * done by single key presses. Evaluation works on fractions and rounds to minor units, so 1975
 * means 19.75. A result that is negative, too large or divided by zero comes back as flags beside
 * a clamped value, while confirmation turns the same flags into failures. Text that cannot be read
 * throws from evaluation, and that failure also reaches callers of confirmation and of the "="
 * key. The "=" key replaces the expression with the clamped result as text, ready for more keys.
 */
#include "domain/entry/keypad.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::entry;

namespace {

// Feeds the keys through applyKeypadKey one by one, each result being the input of the next, so a
// case can type a whole sum. The expression is taken by value because the loop overwrites it.
QString keys(QString expression, const QStringList& pressed)
{
    for (const QString& k : pressed)
        expression = applyKeypadKey(expression, k);
    return expression;
}

} // namespace

TEST(KeypadTest, EvaluatesLeftToRightWithHalfUpMinorUnits)
{
    struct Case {
        const char* expression;
        qint64 rounded;
        bool belowZero;
        bool dividedByZero;
    };
    // Operators have no precedence: 2+3×4 is (2+3)×4, or 20.00. Fractions stay exact until the
    // end, so 1÷3×3 gives 1.00 and not 0.99. In a run of operators the last one counts: --5 is
    // -5.00 and 5+-3 is 2.00. A trailing operator or lone point adds nothing, as in "10-.".
    // Dividing by zero sets the flag and carries on from zero, which is why 5÷0+3 gives 3.00.
    const Case cases[] = {
        {"12.5+7.25", 1975, false, false},
        {"1÷3", 33, false, false},
        {"2÷3", 67, false, false},
        {"-0.005", -1, true, false},
        {"0.005", 1, false, false},
        {"2+3×4", 2000, false, false},
        {"10-", 1000, false, false},
        {"10-.", 1000, false, false},
        {"5+-3", 200, false, false},
        {"--5", -500, true, false},
        {"-+5", 500, false, false},
        {"5÷0+3", 300, false, true},
        {"5 * 2 / 4", 250, false, false},
        {"5−2", 300, false, false},
        {"1÷3×3", 100, false, false},
        {"0.1+0.2", 30, false, false},
        {"5.", 500, false, false},
        {"3-5", -200, true, false},
        {"", 0, false, false},
        {"   ", 0, false, false},
        {"-", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // The literals hold ÷, × and the minus sign U+2212, which take several bytes in UTF-8, so
        // they must be decoded as UTF-8 and not as Latin-1.
        const KeypadEvalResult r = evaluateKeypadExpression(QString::fromUtf8(c.expression));
        EXPECT_EQ(r.roundedMinor, c.rounded);
        EXPECT_EQ(r.belowZero, c.belowZero);
        EXPECT_EQ(r.dividedByZero, c.dividedByZero);
        EXPECT_FALSE(r.aboveMax);
        // The clamped value lifts a negative result to 0, while the rounded one keeps its sign:
        // 3-5 rounds to -200 and clamps to 0.
        EXPECT_EQ(r.clampedMinor, c.belowZero ? 0 : c.rounded);
    }
    EXPECT_EQ(evaluateKeypadExpression(QString()), KeypadEvalResult::zero());
    // A lone point is accepted at the end of an expression but refused between two operators, as
    // in "5×.×3". Full-width digits are refused too.
    for (const char* bad : {"1.2.3", "5+a", "abc", "5×.×3", "１２"})
        EXPECT_FAILURE(evaluateKeypadExpression(QString::fromUtf8(bad)), validation, "请输入有效的金额或算式");
}

TEST(KeypadTest, ClampsAndConfirms)
{
    // One minor unit above the maximum. The rounded value keeps the real result, whereas the text
    // and the Money are built from the clamped one.
    const KeypadEvalResult over = evaluateKeypadExpression(QStringLiteral("88888888888.01"));
    EXPECT_TRUE(over.aboveMax);
    EXPECT_EQ(over.roundedMinor, BigInt(8888888888801));
    EXPECT_EQ(over.clampedMinor, BigInt(8888888888800));
    EXPECT_EQ(over.formatted(), QStringLiteral("88888888888.00"));
    EXPECT_EQ(over.money(), Money::minor(BigInt(8888888888800)));
    EXPECT_EQ(evaluateKeypadExpression(QStringLiteral("3-5")).formatted(), QStringLiteral("0.00"));

    EXPECT_EQ(confirmKeypadAmount(QStringLiteral("2+3×4")), Money::minor(BigInt(2000)));
    // The limit is inclusive: the maximum itself is confirmed, and 0.01 more is refused.
    EXPECT_EQ(confirmKeypadAmount(QStringLiteral("88888888888")), Money::minor(BigInt(8888888888800)));
    EXPECT_EQ(confirmKeypadAmount(QStringLiteral("1÷3")).units(), 33);
    EXPECT_FAILURE(confirmKeypadAmount(QStringLiteral("88888888888.01")), validation, "金额不能超过 88888888888.00");
    EXPECT_FAILURE(confirmKeypadAmount(QStringLiteral("3-5")), validation, "金额不能小于 0");
    // Half a minor unit below zero rounds away from zero to -1, so it counts as negative and is
    // refused.
    EXPECT_FAILURE(confirmKeypadAmount(QStringLiteral("-0.005")), validation, "金额不能小于 0");
    // The evaluation ends at a harmless-looking 3.00, so the refusal must rest on the flag and not
    // on the amount.
    EXPECT_FAILURE(confirmKeypadAmount(QStringLiteral("5÷0+3")), validation, "算式无效或除数不能为 0");
    // The division check comes first.
    EXPECT_FAILURE(confirmKeypadAmount(QStringLiteral("0-5÷0-1")), validation, "算式无效或除数不能为 0");
    EXPECT_FAILURE(confirmKeypadAmount(QStringLiteral("1.2.3")), validation, "请输入有效的金额或算式");
}

TEST(KeypadTest, KeysEditTheExpression)
{
    struct Case {
        const char* start;
        QStringList pressed;
        const char* expected;
    };
    // The limits apply to the operand being typed, not to the whole text. A leading 0 is replaced
    // by the next digit (3+0 then 7 gives 3+7), and a third decimal is ignored. A new operator
    // replaces a trailing one, and a dangling point is dropped before it. Backspace on "-5" leaves
    // nothing, since a lone sign is not kept. In the last case the 5 is ignored, so 12.34+6 gives
    // 18.34.
    const std::vector<Case> cases = {
        {"", {"0"}, "0"},
        {"", {"."}, "0."},
        {"", {"-"}, "0-"},
        {"", {"00"}, "0"},
        {"0", {"5"}, "5"},
        {"0", {"0"}, "0"},
        {"3+", {"."}, "3+0."},
        {"3+0", {"7"}, "3+7"},
        {"1.25", {"9"}, "1.25"},
        {"1.2", {"9"}, "1.29"},
        {"1.", {"."}, "1."},
        {"5+", {"×"}, "5×"},
        {"5+", {"*"}, "5×"},
        {"5", {"/"}, "5÷"},
        {"5", {"−"}, "5-"},
        {"5.", {"+"}, "5+"},
        {"-.", {"+"}, "0+"},
        {"-5", {"BACKSPACE"}, ""},
        {"12", {"backspace"}, "1"},
        {"", {"BACKSPACE"}, ""},
        {"12", {"00"}, "1200"},
        {"12+3", {" clear "}, ""},
        {"-5", {"+"}, "-5+"},
        {"12.5+7.25", {"="}, "19.75"},
        {"", {"EQUALS"}, "0.00"},
        {"3-5", {"equals"}, "0.00"},
        {"99999999999", {"="}, "88888888888.00"},
        {"1 + 2", {"3"}, "1+23"},
        {"", {"1", "2", ".", "3", "4", "5", "+", "6", "="}, "18.34"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.pressed.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(keys(QString::fromUtf8(c.start), c.pressed), QString::fromUtf8(c.expected));
    }

    // An operand takes at most 15 integer digits, and a further one is ignored without a failure.
    // The count starts again after an operator, and digits behind the point do not use it up.
    const QString fifteen = QStringLiteral("123456789012345");
    EXPECT_EQ(applyKeypadKey(fifteen, QStringLiteral("6")), fifteen);
    EXPECT_EQ(applyKeypadKey(fifteen + QLatin1Char('+'), QStringLiteral("6")), fifteen + QStringLiteral("+6"));
    EXPECT_EQ(applyKeypadKey(fifteen, QStringLiteral(".")), fifteen + QLatin1Char('.'));
    EXPECT_EQ(applyKeypadKey(fifteen + QLatin1Char('.'), QStringLiteral("6")), fifteen + QStringLiteral(".6"));

    EXPECT_FAILURE(applyKeypadKey(QStringLiteral("1"), QStringLiteral("x")), validation, "不支持的键盘按键：x");
    // Keys are matched whole, so "12" is refused although "00" is a key of its own.
    EXPECT_FAILURE(applyKeypadKey(QStringLiteral("1"), QStringLiteral("12")), validation, "不支持的键盘按键：12");
    EXPECT_FAILURE(applyKeypadKey(QStringLiteral("1.2.3"), QStringLiteral("=")), validation, "请输入有效的金额或算式");
}

TEST(KeypadTest, OperatorsAndPendingState)
{
    EXPECT_EQ(canonicalKeypadOperator(QStringLiteral("+")), QStringLiteral("+"));
    EXPECT_EQ(canonicalKeypadOperator(QStringLiteral("−")), QStringLiteral("-"));
    EXPECT_EQ(canonicalKeypadOperator(QStringLiteral("*")), QStringLiteral("×"));
    EXPECT_EQ(canonicalKeypadOperator(QStringLiteral("/")), QStringLiteral("÷"));
    // The letter x is not taken as a multiplication sign; an unknown symbol gives no value instead
    // of a failure.
    EXPECT_EQ(canonicalKeypadOperator(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(sanitizeKeypadExpression(QStringLiteral(" 1 * 2\t/ 3 − 4 ")), QStringLiteral("1×2÷3-4"));
    EXPECT_FALSE(hasPendingOperator(QStringLiteral("-5")));
    EXPECT_FALSE(hasPendingOperator(QStringLiteral("")));
    // A leading minus is a sign and not an operator, so neither "-" nor "-5" is pending. "5×2" is
    // pending even with its right operand typed, because it has yet to be evaluated.
    EXPECT_FALSE(hasPendingOperator(QStringLiteral("-")));
    EXPECT_TRUE(hasPendingOperator(QStringLiteral("-5+")));
    EXPECT_TRUE(hasPendingOperator(QStringLiteral("5×2")));
    EXPECT_TRUE(hasPendingOperator(QStringLiteral("5*2")));
}

TEST(KeypadTest, BigRationalStaysReduced)
{
    // 14/-8 is divided by the common factor 2, and the sign moves to the numerator, giving -7/4.
    // The denominator stays positive.
    const BigRational a(BigInt(14), BigInt(-8));
    EXPECT_EQ(a.numerator(), -7);
    EXPECT_EQ(a.denominator(), 4);
    EXPECT_EQ(a.toString(), QStringLiteral("-7/4"));
    // Zero has the single form 0/1, whatever denominator it was built with.
    EXPECT_EQ(BigRational(BigInt(0), BigInt(-5)), BigRational::zero());
    EXPECT_EQ(BigRational::zero().toString(), QStringLiteral("0/1"));
    EXPECT_EQ(BigRational::parseDecimal(QStringLiteral(" .5 ")), BigRational(BigInt(1), BigInt(2)));
    EXPECT_EQ(BigRational::parseDecimal(QStringLiteral("5.")), BigRational(BigInt(5)));
    EXPECT_EQ(BigRational::parseDecimal(QStringLiteral("-1.25")), BigRational(BigInt(-5), BigInt(4)));
    EXPECT_EQ(BigRational::parseDecimal(QStringLiteral("+.")), BigRational::zero());
    EXPECT_EQ(BigRational::parseDecimal(QStringLiteral("")), BigRational::zero());
    // The decimal parser takes one optional sign, so "--1" fails here although the evaluator
    // accepts "--5". Outer spaces are trimmed, inner ones are refused.
    for (const char* bad : {"1.2.3", "1a", "--1", "1 2"})
        EXPECT_FAILURE(BigRational::parseDecimal(QString::fromLatin1(bad)), validation, "请输入有效的金额或算式");
    EXPECT_FAILURE(BigRational(BigInt(1), BigInt(0)), validation, "分母不能为零");
    EXPECT_EQ(BigRational(BigInt(1), BigInt(3)) + BigRational(BigInt(1), BigInt(6)), BigRational(BigInt(1), BigInt(2)));
    EXPECT_EQ(BigRational(BigInt(1), BigInt(3)) - BigRational(BigInt(1), BigInt(3)), BigRational::zero());
    EXPECT_EQ(BigRational(BigInt(2), BigInt(3)) * BigRational(BigInt(3), BigInt(4)), BigRational(BigInt(1), BigInt(2)));
    // -1/200 is -0.5 minor units, and the half goes away from zero to -1. -1/201 is just short of
    // a half and becomes 0.
    EXPECT_EQ(BigRational(BigInt(-1), BigInt(200)).toMinorHalfUp(), -1);
    EXPECT_EQ(BigRational(BigInt(-1), BigInt(201)).toMinorHalfUp(), 0);
    EXPECT_EQ(maxKeypadAmountMinor(), BigInt(8888888888800));
}
