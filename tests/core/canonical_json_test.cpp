/*
 * Pins the exact bytes of the canonical JSON writer, for single strings and for a nested value.
 * Expected text is spelled out byte by byte, so a change in escaping, spacing or key order fails
 * here.
 */
#include "core/canonical_json.h"

#include <gtest/gtest.h>

namespace zm::jsontext {
namespace {

QByteArray canonicalOf(const QString& text)
{
    QByteArray out;
    appendCanonicalString(out, text);
    return out;
}

TEST(CanonicalJsonTest, StringsCarryExactlyTheFixedEscapes)
{
    struct Case {
        QString text;
        QByteArray want;
    };
    const std::vector<Case> cases{
        {QString(QChar(0x01)), "\"\\u0001\""},
        {QString(QChar(0x1f)), "\"\\u001f\""},
        {QStringLiteral("\t"), "\"\\t\""},
        {QStringLiteral("\b\f\n\r"), "\"\\b\\f\\n\\r\""},
        {QStringLiteral("\"\\"), "\"\\\"\\\\\""},
        {QStringLiteral("a/b"), "\"a/b\""},
        {QStringLiteral("é"), "\"\xC3\xA9\""},
        {QStringLiteral("中"), "\"\xE4\xB8\xAD\""},
        {QString(QChar(0x7f)), "\"\x7f\""},
        {QString::fromUcs4(U"\U0001F600"), "\"\xF0\x9F\x98\x80\""},
        {QString(QChar(0xd800)), "\"\\ud800\""},
        {QString(QChar(0xdc00)) + QChar(0xd800), "\"\\udc00\\ud800\""},
        {QStringLiteral("x") + QChar(0xdbff) + QStringLiteral("y"), "\"x\\udbffy\""},
        {QString(), "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canonicalOf(c.text), c.want) << c.want.toStdString();
}

TEST(CanonicalJsonTest, ValuesAreCompactInInsertionOrder)
{
    Json value = Json::object();
    // "z" goes in before "a", so sorted output would fail.
    value["z"] = 1;
    value["a"] = Json::array({true, false, nullptr, -9223372036854775807LL - 1, "t\u00e9\n"});
    value["m"] = Json::object();
    EXPECT_EQ(canonicalJson(value),
              QByteArray("{\"z\":1,\"a\":[true,false,null,-9223372036854775808,\"t\xC3\xA9\\n\"],\"m\":{}}"));
    // A UTF-8 string and its QString give the same text.
    const QString mixed = QStringLiteral("\u0001/é\"\\\t中");
    QByteArray viaUtf8;
    appendCanonicalUtf8String(viaUtf8, mixed.toStdString());
    EXPECT_EQ(viaUtf8, canonicalOf(mixed));
}

} // namespace
} // namespace zm::jsontext
