/*
 * Drives the readers for tool-call arguments with small JSON snippets and compares what comes back
 * as plain text. A row goes from JSON text through the parser into one reader, and outcome and
 * text fold the three possible endings (a value, an absent value, a thrown Failure) into one
 * string, so a table can state all of them in one column. The later tests call the name, colour
 * and book checks directly. The tests share only the constant parameter name. The time rows need
 * the process to run at UTC+8, because dates without an offset are read as local time.
 */
#include "domain/mcp/mcp_arguments.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

// The readers put this name into their messages, so the expected failure texts below contain "x".
const QString kName = QStringLiteral("x");

// The reader's result as text, or the failure's message.
template <typename F>
QString outcome(F&& read)
{
    // Only Failure becomes text. An exception of another type leaves this function and fails the
    // test, so it can't pass for an expected refusal.
    try {
        return read();
    } catch (const Failure& failure) {
        return QStringLiteral("fail: ") + failure.message();
    }
}

// Keeps "no value" apart from an empty or zero value: nullopt prints as "absent", while a stored 0
// prints as "0".
template <typename T>
QString text(const std::optional<T>& value)
{
    if (!value)
        return QStringLiteral("absent");
    // The choice is made at compile time, so a branch that doesn't suit T is never instantiated. A
    // bool needs its own branch to print as true or false; otherwise it would reach the number
    // conversion.
    if constexpr (std::is_same_v<T, QString>)
        return *value;
    else if constexpr (std::is_same_v<T, bool>)
        return *value ? QStringLiteral("true") : QStringLiteral("false");
    else
        return QString::number(*value);
}

struct Case {
    // Raw JSON, not the bare value: a JSON string needs its own escaped quotes, so "42" is a
    // number here and "\"42\"" would be a string.
    const char* json;
    QString expected;
};

// Runs one reader over a whole table. Rows are checked with EXPECT, so one wrong row doesn't hide
// the rows after it, and the trace names the JSON that failed.
void expectTable(const std::vector<Case>& cases, const std::function<QString(const Json&)>& read)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(outcome([&] { return read(Json::parse(c.json)); }), c.expected);
    }
}

TEST(McpArgumentsTest, IntegersAndBooleans)
{
    // Strings are trimmed and may hold an integer, and a blank string counts as absent, like null.
    // 42.0 is refused although its value is whole, because JSON parses it as a floating-point
    // number. The twenty-digit string exceeds the 64-bit range (about 9.2e18) and must fail rather
    // than wrap.
    expectTable({{"null", "absent"},
                 {"42", "42"},
                 {"\" -7 \"", "-7"},
                 {"\"  \"", "absent"},
                 {"42.0", "fail: 参数 x 必须为整数"},
                 {"\"4.2\"", "fail: 参数 x 必须为整数"},
                 {"true", "fail: 参数 x 必须为整数"},
                 {"\"99999999999999999999\"", "fail: 参数 x 必须为整数"}},
                [](const Json& v) { return text(mcpOptInt(v, kName)); });
    // Text matches without regard to case or outer spaces. Of the numbers only 0 and 1 have a
    // meaning: 2 and 0.5 are refused instead of counting as "not zero".
    expectTable({{"\" TRUE \"", "true"},
                 {"\"0\"", "false"},
                 {"1", "true"},
                 {"false", "false"},
                 {"\"\"", "absent"},
                 {"2", "fail: 参数 x 必须为布尔值"},
                 {"0.5", "fail: 参数 x 必须为布尔值"},
                 {"\"yes\"", "fail: 参数 x 必须为布尔值"}},
                [](const Json& v) { return text(mcpOptBool(v, kName)); });
}

TEST(McpArgumentsTest, SafeTextsAndReferences)
{
    const QString refused = QStringLiteral("fail: 参数 x 包含不允许的控制字符或双向排版字符");
    // The flag true admits line breaks and tabs; 10 is the length limit. Bidirectional marks stay
    // refused even so. Qt counts U+0085 as white space, so that row also shows that the control
    // check comes before blank text is read as absent.
    expectTable({{"\"a\\nb\"", "a\nb"},
                 {"\"a\\tb\"", "a\tb"},
                 {"\"a\\u202eb\"", refused},
                 {"\"a\\u200fb\"", refused},
                 {"\"\\u0085\"", refused},
                 {"\"  \"", "absent"},
                 {"3", "fail: 参数 x 必须为字符串"}},
                [](const Json& v) { return text(mcpOptTextStr(v, kName, true, 10)); });
    // With the flag false the same line break is refused, while outer spaces are still trimmed
    // off.
    expectTable({{"\"a\\nb\"", refused}, {"\"a\\u202eb\"", refused}, {"\" abc \"", "abc"}},
                [](const Json& v) { return text(mcpOptTextStr(v, kName, false, 10)); });
    // The required form turns what the optional form calls absent into a failure, and blank text
    // counts as missing. Eleven characters are one over the limit of 10. The raw reader keeps the
    // outer spaces, for callers that need the text unchanged.
    EXPECT_EQ(outcome([] { return mcpReqTextStr(Json("   "), kName, false, 10); }), "fail: 缺少必填参数：x");
    EXPECT_EQ(outcome([] { return mcpReqTextStr(Json("12345678901"), kName, false, 10); }),
              "fail: 参数 x 长度不能超过 10 字符");
    EXPECT_EQ(outcome([] { return mcpReqRawString(Json(" a "), kName); }), " a ");
    // A reference may be an id or a name, so the integer 12 becomes the text "12". A
    // floating-point 12.0 is refused rather than shortened to an id.
    expectTable({{"12", "12"}, {"12.0", "fail: 参数 x 必须为字符串或整数标识"}, {"\" 餐饮 \"", "餐饮"}},
                [](const Json& v) { return text(mcpOptRefStr(v, kName)); });
}

TEST(McpArgumentsTest, StrictMoney)
{
    // Amounts come back in hundredths: "1,234.50" gives 123450. A third decimal is allowed only
    // when it is zero, so 18.550 gives 1855 but 18.555 is refused instead of being rounded
    // silently. The upper limit itself is allowed, and one hundredth more fails. In hundredths the
    // limit is 8888888888800, which needs a 64-bit integer.
    expectTable({{"\"1,234.50\"", "123450"},
                 {"18.5", "1850"},
                 {"18", "1800"},
                 {"\"18.550\"", "1855"},
                 {"\"0\"", "0"},
                 {"\"18.555\"", "fail: 金额超出指定小数位，请显式指定舍入"},
                 {"\"-1\"", "fail: 金额参数 x 不能为负数"},
                 {"\"88888888888.00\"", "8888888888800"},
                 {"\"88888888888.01\"", "fail: 金额参数 x 不能超过 88888888888.00"},
                 {"\"¥12\"", "fail: 请输入十进制金额"},
                 {"null", "fail: 缺少金额参数：x"},
                 {"true", "fail: 金额参数 x 格式无效"}},
                [](const Json& v) { return QString::number(mcpParseStrictMoney(v, kName)); });
    // Here the amount stays text. A JSON number keeps its ".0", and very large or small ones turn
    // to exponent form, so whatever parses this text next must accept both.
    expectTable({{"100.0", "100.0"}, {"1e21", "1e+21"}, {"0.0000001", "1e-7"}, {"18.25", "18.25"}},
                [](const Json& v) { return text(mcpOptMoneyInputStr(v, kName)); });
}

// Numbers without a plausible size are refused rather than guessed at: 1700000000 is taken as
// seconds and multiplied by 1000, 1700000000000 as milliseconds, but 20240101 looks like a date
// written as a number and fails. The last row, 7289654400000, is exactly 84371 days after the
// epoch, the first millisecond past the year 2200 in UTC, so the upper bound is exclusive.
TEST(McpArgumentsTest, PointsInTime)
{
    // A fixed "now" makes the null and empty rows predictable. Times without an offset are local:
    // 08:05 gives 1709165100000, and the same clock time with Z gives 28800000 ms (eight hours)
    // more. Local midnight of the epoch day lies eight hours before zero, which puts it out of
    // range.
    const qint64 now = 1767225600000;
    // TZ=Asia/Shanghai: UTC+8 without daylight saving.
    expectTable({{"null", QString::number(now)},
                 {"\"\"", QString::number(now)},
                 {"1700000000", "1700000000000"},
                 {"1700000000000", "1700000000000"},
                 {"\"1700000000\"", "1700000000000"},
                 {"0", "0"},
                 {"20240101", "fail: 时间参数 t 格式无效（请传毫秒时间戳或 YYYY-MM-DD 日期）"},
                 {"-5", "fail: 时间参数 t 不能为负数"},
                 {"\"2024-2-30\"", "fail: 无效的日历日期：2024-2-30"},
                 {"\"2024-02-29 08:05\"", "1709165100000"},
                 {"\"2024-02-29T08:05:00Z\"", "1709193900000"},
                 {"\"2024-02-29T08:05:00.999+08:00\"", "1709165100999"},
                 {"\"20240229T0805\"", "1709165100000"},
                 {"\"2201-01-01\"", "fail: 无效的日期或时间参数：2201-01-01"},
                 {"\"1969-12-31T23:00:00Z\"", "fail: 无效的日期或时间参数：1969-12-31T23:00:00Z"},
                 {"\"+002201-01-02\"", "fail: 时间参数 t 超出有效范围（须在 1970–2200 年之间）"},
                 {"\"1970-01-01\"", "fail: 时间参数 record_time 超出有效范围（须在 1970–2200 年之间）"},
                 {"\"tomorrow\"", "fail: 无法解析时间参数：tomorrow"},
                 {"true", "fail: 时间参数 t 格式无效"},
                 {"7289654400000", "fail: 时间参数 t 超出有效范围（须在 1970–2200 年之间）"}},
                [](const Json& v) { return QString::number(mcpParseTimestampOrNow(v, QStringLiteral("t"), now)); });
    // Seconds are cut off, not rounded up to the next minute.
    EXPECT_EQ(mcpFormatEpochMs(1741309559000), QStringLiteral("2025-03-07 09:05")); // 09:05:59 local
}

TEST(McpArgumentsTest, NamesColoursTypesAndBooks)
{
    // The leading # is optional on input and present on output, and the digits become upper case.
    // The three-digit short form is refused, not expanded. Blank input means no colour and is not
    // an error.
    EXPECT_EQ(outcome([] { return *validateMcpHexColor(QStringLiteral("#1e88e5")); }), "#1E88E5");
    EXPECT_EQ(outcome([] { return *validateMcpHexColor(QStringLiteral("1e88e5ff")); }), "#1E88E5FF");
    EXPECT_EQ(outcome([] { return *validateMcpHexColor(QStringLiteral("#abc")); }),
              "fail: 颜色参数须为 6 位或 8 位十六进制颜色值（如 #1E88E5）");
    EXPECT_EQ(validateMcpHexColor(QStringLiteral(" ")), std::nullopt);
    // The full-width comma is refused as well as a plain separator would be, since a name holding
    // one could not be told from two names in a list. Category names likewise may not hold a path
    // separator, here the hyphen.
    EXPECT_EQ(outcome([] { return validateMcpTagName(QStringLiteral("a，b")); }), "fail: 标签名称不能包含逗号分隔符");
    EXPECT_EQ(outcome([] { return validateMcpCategoryName(QStringLiteral("餐饮-午餐")); }),
              "fail: 分类名称不能包含路径分隔符（>、/、／、-）");
    EXPECT_EQ(outcome([] { return validateMcpCategoryName(QStringLiteral(" 餐饮 ")); }), "餐饮");

    // A type can be given as a word in either language or as a code, and the code as a number or
    // as text. 17 is accepted and 18 is not, so the codes end there.
    expectTable({{"\"Expense\"", "0"},
                 {"\"报销\"", "3"},
                 {"\"17\"", "17"},
                 {"5", "5"},
                 {"\"18\"", "fail: 无效的账单类型编码：18"},
                 {"\"spend\"", "fail: 未知的账单类型参数：spend"},
                 {"null", "absent"}},
                [](const Json& v) { return text(mcpParseQueryRecordType(v)); });

    // Built so that the rules collide: the book with id 3 is named "2", another has spaces around
    // its name, and the list is not in id order, so "first" differs from "lowest id".
    const QList<McpBookRef> books{
        {3, QStringLiteral("2")}, {2, QStringLiteral(" Travel ")}, {1, QStringLiteral("日常账本")}};
    EXPECT_EQ(resolveMcpBook(books, 1, QStringLiteral("2")).id, 2); // the id wins over a name of digits
    // Both sides are trimmed and compared without case, since the stored name has outer spaces and
    // a capital.
    EXPECT_EQ(resolveMcpBook(books, 1, QStringLiteral(" travel")).id, 2);
    EXPECT_EQ(resolveMcpBook(books, 1, std::nullopt).id, 1);
    EXPECT_EQ(resolveMcpBook(books, 9, QStringLiteral(" ")).id, 3); // a gone current book: the first
    // A book that was asked for but not found is an error; it does not fall back to the current
    // one, which would put the caller's work in the wrong book.
    EXPECT_EQ(outcome([&] { return QString::number(resolveMcpBook(books, 1, QStringLiteral("x")).id); }),
              "fail: 找不到账本：x");
    EXPECT_EQ(outcome([] { return QString::number(resolveMcpBook({}, 1, std::nullopt).id); }),
              "fail: 当前尚无可用账本");
}

} // namespace
} // namespace zm::test
