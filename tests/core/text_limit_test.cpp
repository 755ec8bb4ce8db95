#include "core/text_limit.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace zm;

namespace {

const QString kNoodles = QString::fromUtf8("\xF0\x9F\x8D\x9C"); // U+1F35C, a surrogate pair
const QChar kHigh(char16_t(0xD83C));
const QChar kLow(char16_t(0xDF5C));

QString as(int count) { return QString(count, QLatin1Char('a')); }

// Whether the text survives a round trip through UTF-8 unchanged (a lone
// surrogate does not: it is encoded as a replacement).
bool validUtf8(const QString& text) { return QString::fromUtf8(text.toUtf8()) == text; }

} // namespace

TEST(TextLimit, CutsOnWholeCharactersAtPairBoundaries)
{
    struct Case {
        const char* what;
        QString text;
        int limit;
        QString expected;
    };
    const Case cases[] = {
        {"fits", as(3), 200, as(3)},
        {"exactly the limit", as(200), 200, as(200)},
        {"one unit over", as(201), 200, as(200)},
        {"pair ends exactly at the limit", as(198) + kNoodles, 200, as(198) + kNoodles},
        {"pair straddles the limit", as(199) + kNoodles, 200, as(199)},
        {"pair straddles, text goes on", as(199) + kNoodles + as(5), 200, as(199)},
        {"pair just after the limit", as(200) + kNoodles, 200, as(200)},
        {"pairs only, odd limit", kNoodles + kNoodles + kNoodles, 5, kNoodles + kNoodles},
        {"pairs only, even limit", kNoodles + kNoodles + kNoodles, 4, kNoodles + kNoodles},
        {"a single pair under a limit of 1", kNoodles, 1, QString()},
        {"CJK counts one unit each", QStringLiteral("记账本") + kNoodles, 4, QStringLiteral("记账本")},
        {"zero limit", as(3), 0, QString()},
        {"negative limit", as(3), -1, QString()},
        {"empty text", QString(), 10, QString()},
    };
    for (const Case& c : cases) {
        const QString cut = leftWholeCharacters(c.text, c.limit);
        EXPECT_EQ(cut, c.expected) << c.what;
        EXPECT_LE(cut.size(), std::max(c.limit, 0)) << c.what;
        EXPECT_TRUE(validUtf8(cut)) << c.what;
    }
}

TEST(TextLimit, TheCutOfTheReportedRemarkStoresValidUtf8)
{
    // 199 × "a" then 🍜 under the remark's limit of 200: the old cut stored
    // the high half alone (UTF-8 ED A0 BC).
    const QString cut = limitText(as(199) + kNoodles, 200);
    EXPECT_EQ(cut, as(199));
    EXPECT_FALSE(cut.toUtf8().contains(QByteArray("\xED\xA0\xBC")));
}

TEST(TextLimit, FindsAndDropsLoneSurrogates)
{
    struct Case {
        const char* what;
        QString text;
        qsizetype lone;
        QString cleaned;
    };
    const Case cases[] = {
        {"plain text", QStringLiteral("早餐 12"), -1, QStringLiteral("早餐 12")},
        {"a whole pair", QStringLiteral("a") + kNoodles, -1, QStringLiteral("a") + kNoodles},
        {"high half at the end", as(2) + kHigh, 2, as(2)},
        {"high half before a letter", kHigh + QStringLiteral("b"), 0, QStringLiteral("b")},
        {"low half at the start", kLow + QStringLiteral("b"), 0, QStringLiteral("b")},
        {"two high halves then a low one", QString(kHigh) + kHigh + kLow, 0, kNoodles},
        {"reversed halves", QString(kLow) + kHigh, 0, QString()},
        {"pair then a lone low half", kNoodles + kLow, 2, kNoodles},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loneSurrogateIndex(c.text), c.lone) << c.what;
        EXPECT_EQ(hasLoneSurrogate(c.text), c.lone >= 0) << c.what;
        EXPECT_EQ(withoutLoneSurrogates(c.text), c.cleaned) << c.what;
    }
    // A field holding a cut pair keeps the whole characters in front of it.
    EXPECT_EQ(limitText(as(199) + kHigh, 200), as(199));
    EXPECT_EQ(limitText(as(200) + kLow, 200), as(200));
}
