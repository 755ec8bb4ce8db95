#include "core/ecma_regex.h"

#include <gtest/gtest.h>

using namespace zm;

namespace {

using F = EcmaRegex::Flag;

// One search against the answer ECMAScript gives (the offset and length of
// the first match in UTF-16 units, or -1 when there is none).
struct Case {
    const char16_t* pattern;
    EcmaRegex::Flags flags;
    QString subject;
    qsizetype start;
    qsizetype length = 0;
};

QString units(std::initializer_list<char16_t> us)
{
    QString s;
    for (char16_t u : us)
        s += QChar(u);
    return s;
}

} // namespace

TEST(EcmaRegexTest, MatchesWhatEcmaScriptMatches)
{
    const Case cases[] = {
        // \s is ECMAScript's white space, inside and outside brackets.
        {u"a\\sb", {}, units({u'a', 0x3000, u'b'}), 0, 3},
        {u"a\\sb", {}, units({u'a', 0x00a0, u'b'}), 0, 3},
        {u"a\\sb", {}, units({u'a', 0xfeff, u'b'}), 0, 3},
        {u"a\\sb", {}, units({u'a', 0x2028, u'b'}), 0, 3},
        {u"a\\sb", {}, units({u'a', 0x0085, u'b'}), -1},
        {u"a[\\s]b", {}, units({u'a', 0x3000, u'b'}), 0, 3},
        {u"a[^\\s，]b", {}, units({u'a', 0x3000, u'b'}), -1},
        {u"a[^\\s，]b", {}, units({u'a', 0x0085, u'b'}), 0, 3},
        {u"a\\Sb", {}, units({u'a', 0x3000, u'b'}), -1},
        {u"a[\\Sx]b", {}, units({u'a', 0x3000, u'b'}), -1},
        {u"a[\\Sx]b", {}, QStringLiteral("aqb"), 0, 3},
        {u"a[^\\Sx]b", {}, units({u'a', 0x3000, u'b'}), 0, 3},
        {u"a[^\\Sx]b", {}, QStringLiteral("aqb"), -1},
        // A "-" before a class escape is a literal, not a range.
        {u"^[+-\\s]+$", {}, QStringLiteral("+-"), 0, 2},
        {u"^[+-\\s]+$", {}, units({u'-', 0x3000, u'+'}), 0, 3},
        {u"^[+-\\s]+$", {}, QStringLiteral(","), -1},
        {u"^[a-\\d]+$", {}, QStringLiteral("a-7"), 0, 3},
        {u"^[a-\\d]+$", {}, QStringLiteral("b"), -1},
        // . stops at the four line terminators only.
        {u"a.b", {}, QStringLiteral("a\rb"), -1},
        {u"a.b", {}, units({u'a', 0x2028, u'b'}), -1},
        {u"a.b", {}, units({u'a', 0x0085, u'b'}), 0, 3},
        {u"a[.]b", {}, QStringLiteral("a.b"), 0, 3},
        // $ is the end of input unless multi-line.
        {u"^a$", {}, QStringLiteral("a\n"), -1},
        {u"^a$", F::multiline, QStringLiteral("a\n"), 0, 1},
        {u"^b$", F::multiline, QStringLiteral("a\r\nb"), 3, 1},
        {u"^b", F::multiline, units({u'a', 0x2028, u'b'}), 2, 1},
        {u"^b", F::multiline, units({u'a', 0x0085, u'b'}), -1},
        {u"^b", {}, QStringLiteral("a\nb"), -1},
        // \d is ASCII only.
        {u"\\d", {}, QStringLiteral("１"), -1},
        {u"[\\d]", {}, QStringLiteral("１2"), 1, 1},
        // Case-insensitive matching folds as toUpperCase does: not the Kelvin,
        // Angstrom or Ohm sign, the long s or ẞ.
        {u"usd", F::ignoreCase, QStringLiteral("USD"), 0, 3},
        {u"sk", F::ignoreCase, units({0x017f, 0x212a}), -1},
        {u"\u00e5\u03c9\u00df", F::ignoreCase, units({0x212b, 0x2126, 0x1e9e}), -1},
        {u"\u00e5\u03c9", F::ignoreCase, units({0x00c5, 0x03a9}), 0, 2},
        {u"[\u00e0-\u00ff][^\u03c9]", F::ignoreCase, units({0x212b, 0x2126, 0x00c5, 0x2126}), 2, 2},
        {u"[a-z]+", F::ignoreCase, units({u'Q', 0x212a}), 0, 1},
        {u"[^a-z]", F::ignoreCase, units({0x212a}), 0, 1},
        {u"Ⅰ类户", F::ignoreCase, QStringLiteral("ⅰ类户"), 0, 3},
        // Escapes of the dialect.
        {u"\\u3000", {}, units({0x3000}), 0, 1},
        {u"[\\u4e00-\\u9fff]+", {}, QStringLiteral("ab汉字"), 2, 2},
        {u"\\v", {}, QStringLiteral("v\x0b"), 1, 1},
        {u"\\p{L}", {}, QStringLiteral("xp{L}"), 1, 4},
        {u"[]a", {}, QStringLiteral("a"), -1},
        {u"[^]", {}, QStringLiteral("\n"), 0, 1},
        {u"[[:a]+", {}, QStringLiteral("x[:a"), 1, 3},
        {u"[：:\\-—]", {}, QStringLiteral("a-b"), 1, 1},
        {u"[a\\-z]", {}, QStringLiteral("b-"), 1, 1},
        {u"[a-]", {}, QStringLiteral("b-"), 1, 1},
        {u"(?<kind>k)\\k<kind>", F::ignoreCase, QStringLiteral("xKK"), 1, 2},
        // Look-behind, lazy counts and the grammar PCRE2 shares.
        {u"(?<!正)在(.{1,4}?)消费", {}, QStringLiteral("正在店消费在店消费"), 5, 4},
        // A lone surrogate reads as U+FFFD; offsets stay those of the subject.
        {u"b", {}, units({u'a', 0xd800, u'b'}), 2, 1},
        {u"a.b", {}, units({u'a', 0xdc00, u'b'}), 0, 3},
    };
    for (const auto& c : cases) {
        const EcmaRegex re(c.pattern, c.flags);
        const QString where = QStringLiteral("%1 on %2 → %3")
                                  .arg(QString::fromUtf16(c.pattern), c.subject.toHtmlEscaped(), re.translated());
        ASSERT_TRUE(re.isValid()) << where.toStdString() << " " << re.errorString().toStdString();
        const auto m = re.match(c.subject);
        EXPECT_EQ(m.hasMatch() ? m.capturedStart() : -1, c.start) << where.toStdString();
        if (c.start >= 0)
            EXPECT_EQ(m.capturedLength(), c.length) << where.toStdString();
    }
}

TEST(EcmaRegexTest, ReplacesEveryMatchLiterallyAndKeepsTheRest)
{
    const EcmaRegex re(u"余额\\s*\\d+");
    EXPECT_EQ(re.replaceAll(QStringLiteral("付 5，余额 100，余额9"), u" "), QStringLiteral("付 5， ， "));
    EXPECT_EQ(re.replaceAll(QStringLiteral("无"), u" "), QStringLiteral("无"));
    // The subject's own lone surrogate survives where it is not replaced.
    const QString odd = units({0xd800, u'余', u'额', u'1'});
    EXPECT_EQ(re.replaceAll(odd, u"$1"), units({0xd800, u'$', u'1'}));
}

TEST(EcmaRegexTest, NamedPatternsCompileOnce)
{
    struct Holder {
        static ZM_ECMA_REGEX(pattern, u"(?:HK\\$|HKD)", EcmaRegex::Flag::ignoreCase)
    };
    EXPECT_EQ(&Holder::pattern(), &Holder::pattern());
    EXPECT_TRUE(Holder::pattern().matchesIn(QStringLiteral("hkd 5")));
    EXPECT_EQ(Holder::pattern().source(), QStringLiteral("(?:HK\\$|HKD)"));
}
