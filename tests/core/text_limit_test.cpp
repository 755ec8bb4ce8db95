/*
 * Checks two separate rules for text: one finds the first surrogate half without its partner, the
 * other the first control or bidirectional character refused under a choice of line breaks. In
 * both, the index function gives -1 when nothing is found and has a yes-or-no partner that must
 * agree with it. Positions count UTF-16 units, so a character stored as a surrogate pair takes up
 * two.
 */
#include "core/text_limit.h"

#include <gtest/gtest.h>

using namespace zm;

TEST(TextLimit, FindsTheHalfOfAPairThatLostItsOtherHalf)
{
    const QString noodles = QString::fromUtf8("\xF0\x9F\x8D\x9C"); // U+1F35C, a surrogate pair
    const QChar high(char16_t(0xD83C));
    const QChar low(char16_t(0xDF5C));
    // 199 letters and a pair make 201 units; a cut at 200 splits the pair and leaves the high half
    // at index 199.
    const QString letters(199, QLatin1Char('a'));
    struct Case {
        const char* what;
        QString text;
        qsizetype lone;
    };
    // In "two high halves then a low one" the second high half takes the low one, so the first is
    // left alone at 0. After a whole pair the stray half is at 2, since the pair fills 0 and 1.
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
        // Index 0 is a find, so the test is for >= 0 and not for a non-zero index.
        EXPECT_EQ(hasLoneSurrogate(c.text), c.lone >= 0) << c.what;
        // Exactly the texts without a lone half survive UTF-8.
        EXPECT_EQ(QString::fromUtf8(c.text.toUtf8()) == c.text, c.lone < 0) << c.what;
    }
}

TEST(TextLimit, TheOneRuleForControlAndBidirectionalCharacters)
{
    // The edges of each range, for each choice of line breaks: refused with
    // none, with line feeds, with both breaks.
    struct Point {
        char32_t cp;
        bool none, lineFeed, both;
    };
    // Rows mostly sit on both sides of an edge: 0x1F is refused and 0x20 passes, 0x202E is refused
    // and 0x202F passes. Tab passes under each choice, a line feed passes from lineFeed on, and a
    // carriage return only under lineFeedAndReturn.
    const Point points[] = {
        {0x00, true, true, true},      {0x07, true, true, true},      {0x09, false, false, false},
        {0x0A, true, false, false},    {0x0D, true, true, false},     {0x1B, true, true, true},
        {0x1F, true, true, true},      {0x20, false, false, false},   {0x7E, false, false, false},
        {0x7F, true, true, true},      {0x85, true, true, true},      {0x9F, true, true, true},
        {0xA0, false, false, false},   {0x061C, true, true, true},    {0x200B, false, false, false},
        {0x200E, true, true, true},    {0x200F, true, true, true},    {0x2029, false, false, false},
        {0x202A, true, true, true},    {0x202E, true, true, true},    {0x202F, false, false, false},
        {0x2065, false, false, false}, {0x2066, true, true, true},    {0x2069, true, true, true},
        {0x206A, false, false, false}, {0x4E2D, false, false, false}, {0x1F35C, false, false, false},
    };
    for (const Point& p : points) {
        // The cast lets the failure message print the code point as a hex number; C++20 streams do
        // not take a char32_t.
        EXPECT_EQ(isRefusedTextCodePoint(p.cp, LineBreaks::none), p.none) << std::hex << quint32(p.cp);
        EXPECT_EQ(isRefusedTextCodePoint(p.cp, LineBreaks::lineFeed), p.lineFeed) << std::hex << quint32(p.cp);
        EXPECT_EQ(isRefusedTextCodePoint(p.cp, LineBreaks::lineFeedAndReturn), p.both) << std::hex << quint32(p.cp);
    }
    const QString noodles = QString::fromUtf8("\xF0\x9F\x8D\x9C");
    struct Case {
        const char* what;
        QString text;
        // The UTF-16 index of the first refused character, or -1.
        qsizetype refused; // with line feeds allowed
    };
    // With only line feeds allowed, "a\r\nb" is stopped at 1 by the carriage return. A lone
    // surrogate passes because it belongs to the other rule, so text that must meet both needs
    // both checks.
    const Case cases[] = {
        {"empty", QString(), -1},
        {"tab, line feed and a pair", QStringLiteral("a\tb\nc") + noodles, -1},
        {"NUL in the middle", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), 1},
        {"escape after a pair", noodles + QStringLiteral("\x1b[0m"), 2},
        {"a carriage return", QStringLiteral("a\r\nb"), 1},
        {"a trailing override", QStringLiteral("ab ") + QChar(0x202E), 3},
        {"a lone surrogate passes this rule", QStringLiteral("a") + QChar(0xD800), -1},
        {"a supplementary format character passes", QString::fromUtf8("\xF3\xA0\x80\x81"), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusedTextCharacterIndex(c.text, LineBreaks::lineFeed), c.refused) << c.what;
        EXPECT_EQ(holdsRefusedTextCharacter(c.text, LineBreaks::lineFeed), c.refused >= 0) << c.what;
    }
}
