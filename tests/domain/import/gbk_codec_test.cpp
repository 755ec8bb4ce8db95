/*
 * Holds GbkCodec to glibc's iconv position by position, then to fixed byte strings and to its own
 * inverse. The helpers turn a code into bytes, ask iconv for its unit, and turn a decode exception
 * into text, so that refusals compare like values. The last test rests on encode choosing the
 * lowest position of a unit that has several.
 */
#include "domain/import/gbk_codec.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <set>

namespace zm::test {
using namespace zm::imports;

namespace {

// glibc's own reading of one two-byte GBK position: its UTF-16 unit, or 0
// when iconv refuses the pair.
char16_t iconvUnitOf(iconv_t cd, quint16 code)
{
    // Resets the descriptor's conversion state, so a pair refused earlier leaves nothing behind
    // for this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {char(code >> 8), char(code & 0xFF)};
    // Room for more than one unit, so a longer result shows up in the length check instead of
    // failing for lack of space.
    char out[8];
    char* src = in;
    char* dst = out;
    size_t inLeft = 2;
    size_t outLeft = sizeof out;
    if (iconv(cd, &src, &inLeft, &dst, &outLeft) == size_t(-1) || inLeft != 0 || sizeof out - outLeft != 2)
        return 0;
    // Low byte first: 0x3A 0x4E gives 0x4E3A. Without the quint8 casts a byte of 0x80 or more
    // could be sign-extended over the high byte.
    return char16_t(quint8(out[0]) | (quint8(out[1]) << 8));
}

QByteArray pairBytes(quint16 code)
{
    QByteArray out;
    out.append(char(code >> 8));
    out.append(char(code & 0xFF));
    return out;
}

std::string decodeError(const QByteArray& bytes)
{
    try {
        GbkCodec::decode(bytes);
    } catch (const GbkDecodeError& e) {
        return e.what();
    }
    return "decoded";
}

} // namespace

TEST(GbkCodecTest, EveryPositionDecodesAsGlibcIconv)
{
    iconv_t cd = iconv_open("UTF-16LE", "GBK");
    ASSERT_NE(cd, iconv_t(-1));
    int mapped = 0;
    for (int i = 0; i < GbkCodec::kPositions; ++i) {
        const quint16 code = GbkCodec::codeOfPosition(i);
        const char16_t expected = iconvUnitOf(cd, code);
        const QByteArray pair = pairBytes(code);
        if (expected == 0) {
            EXPECT_EQ(decodeError(pair), "Invalid GBK byte pair") << std::hex << code;
            continue;
        }
        ++mapped;
        if (GbkCodec::decode(pair) != QString(QChar(expected))) {
            // FAIL returns from the test, so the descriptor has to be closed before it.
            iconv_close(cd);
            FAIL() << std::hex << code;
        }
    }
    iconv_close(cd);
    EXPECT_EQ(mapped, 21791);
}

TEST(GbkCodecTest, DecodeRefusesBadBytesWithTheirMessages)
{
    // Lengths are given so that the embedded NUL in the last case doesn't end the array early.
    // 0xA1 0x40 has both bytes in range but no character, while 0x7F, 0xFF and 0x20 can't be
    // second bytes.
    const std::vector<std::pair<QByteArray, std::string>> cases = {
        {QByteArray("a\xC8", 2), "Truncated GBK double-byte sequence"},
        {QByteArray("\x81\x7F", 2), "Invalid GBK byte pair"},
        {QByteArray("\xA1\x40", 2), "Invalid GBK byte pair"},
        {QByteArray("\x81\xFF", 2), "Invalid GBK byte pair"},
        {QByteArray("\x81\x20", 2), "Invalid GBK byte pair"},
        {QByteArray("\x80", 1), "Invalid GBK byte"},
        {QByteArray("\xFF", 1), "Invalid GBK byte"},
        {QByteArray("a\0b", 3), "Unexpected NUL byte in GBK text"},
    };
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(decodeError(bytes), message) << bytes.toHex().toStdString();
    EXPECT_EQ(GbkCodec::decode(QByteArray()), QString());
    EXPECT_EQ(GbkCodec::decode(QByteArray("\xC8\xCB\xC3\xF1\xB1\xD2 ok")), QStringLiteral("人民币 ok"));
}

TEST(GbkCodecTest, EncodeWritesYenAsFullWidthAndQuestionMarksForTheRest)
{
    EXPECT_EQ(GbkCodec::encode(QStringLiteral("¥")), QByteArray("\xA3\xA4"));
    // A surrogate pair costs one question mark, not two.
    EXPECT_EQ(GbkCodec::encode(QString::fromUtf8("a😀b")), QByteArray("a?b"));
    EXPECT_EQ(GbkCodec::encode(QString(QChar(0xD800)) + QStringLiteral("x")), QByteArray("?x"));
    EXPECT_EQ(GbkCodec::encode(QStringLiteral("plain, ASCII\r\n")), QByteArray("plain, ASCII\r\n"));
    EXPECT_EQ(GbkCodec::encode(QString()), QByteArray());
    EXPECT_EQ(GbkCodec::encode(QStringLiteral("人民币")), QByteArray("\xC8\xCB\xC3\xF1\xB1\xD2"));
}

TEST(GbkCodecTest, EveryMappedUnitRoundTripsThroughItsLowestPosition)
{
    std::set<char16_t> seen;
    QString all;
    for (int i = 0; i < GbkCodec::kPositions; ++i) {
        const char16_t unit = GbkCodec::unitAt(i);
        if (unit == 0 || !seen.insert(unit).second)
            continue;
        const QByteArray encoded = GbkCodec::encode(QString(QChar(unit)));
        // Encode writes U+00A5 as the full-width sign, so it can't come back as itself and stays
        // out of the joined text.
        if (unit == 0x00A5)
            continue;
        const quint16 code = GbkCodec::codeOfPosition(i);
        ASSERT_EQ(encoded, pairBytes(code)) << std::hex << int(unit);
        all.append(QChar(unit));
    }
    all.append(QStringLiteral("ASCII 0-9"));
    EXPECT_EQ(GbkCodec::decode(GbkCodec::encode(all)), all);
}

} // namespace zm::test
