#include "core/text_limit.h"

#include <gtest/gtest.h>

using namespace zm;

TEST(TextLimit, FindsTheHalfOfAPairThatLostItsOtherHalf)
{
    const QString noodles = QString::fromUtf8("\xF0\x9F\x8D\x9C"); // U+1F35C, a surrogate pair
    const QChar high(char16_t(0xD83C));
    const QChar low(char16_t(0xDF5C));
    const QString letters(199, QLatin1Char('a'));
    struct Case {
        const char* what;
        QString text;
        qsizetype lone;
    };
    const Case cases[] = {
        {"empty", QString(), -1},
        {"plain text", QStringLiteral("早餐 12"), -1},
        {"whole pairs", noodles + QStringLiteral("面") + noodles, -1},
        {"the reported cut: 199 letters and a high half", letters + high, 199},
        {"high half before a letter", high + QStringLiteral("b"), 0},
        {"low half at the start", low + QStringLiteral("b"), 0},
        {"two high halves then a low one", QString(high) + high + low, 0},
        {"reversed halves", QString(low) + high, 0},
        {"pair then a stray low half", noodles + low, 2},
        {"pair then a stray high half", noodles + high, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loneSurrogateIndex(c.text), c.lone) << c.what;
        EXPECT_EQ(hasLoneSurrogate(c.text), c.lone >= 0) << c.what;
        // Exactly the texts without a lone half survive UTF-8.
        EXPECT_EQ(QString::fromUtf8(c.text.toUtf8()) == c.text, c.lone < 0) << c.what;
    }
}
