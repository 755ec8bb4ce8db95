/*
 * Checks scanStrictJson, which judges a JSON text and reports it as a stream of events, and the
 * decoders decodedString and numberValue, which turn the text of a string or number into its
 * value. A handler derived from StrictJsonEvents hears of values, keys, scalars and ends in text
 * order and can stop the scan by returning false. nlohmann's parser is the oracle for the default
 * verdicts and for most decoded values; options and event order are checked against written-out
 * answers.
 */
#include "core/strict_json.h"

#include "core/json_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zm::test {
using namespace zm::strictjson;
namespace {

// The base handler lets events pass, so the result is the scanner's own verdict on the text.
bool accepts(std::string_view text, StrictJsonOptions options = {})
{
    StrictJsonEvents events;
    return scanStrictJson(text, events, options);
}

// Every event as one line, for comparing a scan with what it should tell.
struct Recorder : StrictJsonEvents {
    // Lines stand in the order the events arrive. The callbacks that return a bool return true,
    // because false would end the scan.
    std::vector<std::string> lines;
    bool value(JsonKind kind, qsizetype begin, std::size_t depth)
    {
        // The kind is written as its enum number; in the lists below 0 is null, 2 a number, 3 a
        // string, 4 an array and 5 an object.
        lines.push_back("value " + std::to_string(int(kind)) + " @" + std::to_string(begin) + " d"
                        + std::to_string(depth));
        return true;
    }
    bool key(std::string_view quoted, bool escaped, std::size_t depth)
    {
        // A key arrives with its quotes and escapes still in place, so it is decoded here for
        // reading.
        lines.push_back("key " + decodedString(quoted) + (escaped ? " escaped" : "") + " d" + std::to_string(depth));
        return true;
    }
    bool scalar(JsonKind, std::string_view text, bool, std::size_t)
    {
        // The scalar's text is kept as written, quotes and escapes included, so the lists below
        // show the raw span and not a decoded value.
        lines.push_back("scalar " + std::string(text));
        return true;
    }
    bool ended(JsonKind, qsizetype end, std::size_t depth)
    {
        lines.push_back("ended @" + std::to_string(end) + " d" + std::to_string(depth));
        return true;
    }
    void loneSurrogate(qsizetype at) { lines.push_back("lone @" + std::to_string(at)); }
};

// The scanner's verdict is nlohmann's on every case, but a leading
// byte-order mark, which nlohmann skips and the scanner refuses.
TEST(StrictJsonTest, AcceptsExactlyWhatTheStrictParserAccepts)
{
    using namespace std::string_literals;
    // The s suffix on the texts with NUL bytes keeps what follows the NUL; as plain literals they
    // would be cut there when turned into a std::string. "1e999" is a well-formed number that
    // overflows a double, which nlohmann refuses.
    const std::string cases[] = {
        // grammar
        "{}",
        "[]",
        " \t\r\n1 ",
        "",
        "   ",
        "{} x",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{1:2}",
        "[1 2]",
        "[[[]]]",
        "[[]",
        "[]]",
        "tru",
        "nul",
        "falsey",
        "true",
        "null",
        // numbers
        "-0",
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "1e+5",
        "1E-5",
        "-1.25e3",
        "1e999",
        "-1e999",
        "123456789012345678",
        "123456789012345678901234567890",
        "18446744073709551616",
        "+1",
        // strings and escapes
        "\"\\u00e9\"",
        "\"\\ud83d\\ude00\"",
        "\"\\ud83d\"",
        "\"\\ude00\"",
        "\"\\ud83d\\u0041\"",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\u12G4\"",
        "\"a\tb\"",
        "\"a\\tb\"",
        "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"",
        "\"\xc3\"",
        "\"\xc3\xa9\"",
        "\"\xed\xa0\x80\"",
        "\"\xc0\xaf\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xe4\xb8\xad\"",
        "\"abc",
        // trailing data and NUL bytes
        "{}\0garbage"s,
        "[1]\0"s,
        "\0"s,
        "\"a\0b\""s,
        "1 2",
        // duplicates
        "{\"a\":1,\"a\":2}",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(::testing::PrintToString(text));
        // nlohmann takes a NUL outside a string as the end of the input, so "{}\0garbage" is
        // accepted by both. The expected verdict is asked of the library each time and not written
        // down in the table.
        EXPECT_EQ(accepts(text), jsontext::Json::accept(text));
    }
    EXPECT_TRUE(jsontext::Json::accept("\xEF\xBB\xBF{}"));
    EXPECT_FALSE(accepts("\xEF\xBB\xBF{}"));
}

TEST(StrictJsonTest, OptionsForLoneSurrogatesAndNulBytes)
{
    struct Case {
        std::string text;
        StrictJsonOptions options;
        bool accepted;
    };
    // Each option changes one rule and leaves the other at its default: lone surrogate escapes are
    // refused by default, and a NUL after the value ends the text.
    const StrictJsonOptions lone{.loneSurrogates = LoneSurrogates::accepted};
    const StrictJsonOptions noNul{.nul = NulByte::refused};
    using namespace std::string_literals;
    for (const Case& c : {
             Case{"\"\\ud800\"", lone, true},
             Case{"\"\\udc00\\ud800\"", lone, true},
             Case{"\"\\ud800\\u0041\"", lone, true},
             Case{"\"\\ud83d\\ude00\"", lone, true},
             Case{"\"\\ud800\"", {}, false},
             Case{"{}\0"s, noNul, false},
             Case{"{} \0 x"s, {}, true},
             Case{"{}", noNul, true},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(accepts(c.text, c.options), c.accepted);
    }
    Recorder recorder;
    ASSERT_TRUE(scanStrictJson("\"\\ud800\\u0041\\udc00\"", recorder, lone));
    // The opening quote is at 0, the three escapes of six bytes start at 1, 7 and 13, and the
    // closing quote is at 19, so the end offset 20 is one past the last byte. The lone halves are
    // reported before the scalar that holds them.
    EXPECT_EQ(recorder.lines,
              (std::vector<std::string>{"value 3 @0 d0", "lone @1", "lone @13", "scalar \"\\ud800\\u0041\\udc00\"",
                                        "ended @20 d0"}));
    // A lone surrogate decodes to the three-byte form of its code unit.
    EXPECT_EQ(decodedString("\"\\ud800\\u0041\""),
              "\xed\xa0\x80"
              "A");
}

// Nesting is kept on a stack of its own: no depth limit, no recursion.
TEST(StrictJsonTest, DeepNestingIsReadWithoutALimit)
{
    // A scanner that called itself for each level could run out of call stack at this depth. The
    // second text lacks one closing bracket of 200000, so the levels must be counted exactly.
    const std::size_t depth = 200000;
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_TRUE(accepts(deep));
    EXPECT_FALSE(accepts(std::string(depth, '[') + std::string(depth - 1, ']')));
    std::string objects;
    for (std::size_t i = 0; i < 1000; ++i)
        objects += "{\"k\":";
    objects += "1" + std::string(1000, '}');
    EXPECT_TRUE(accepts(objects));
}

TEST(StrictJsonTest, EventsTellEachKeyOccurrenceWithDepthsAndSpans)
{
    Recorder recorder;
    ASSERT_TRUE(scanStrictJson(R"({"a":[1,"x"],"a":{"b\u0021":null}})", recorder));
    // Nothing is merged: the key "a" is reported twice, each time with its own value. A key has
    // the depth of its value, one more than the object that holds it. The end of null at 28 is 32,
    // then each closing brace adds one, up to 34 for the whole text.
    EXPECT_EQ(recorder.lines,
              (std::vector<std::string>{
                  "value 5 @0 d0",
                  "key a d1",
                  "value 4 @5 d1",
                  "value 2 @6 d2",
                  "scalar 1",
                  "ended @7 d2",
                  "value 3 @8 d2",
                  "scalar \"x\"",
                  "ended @11 d2",
                  "ended @12 d1",
                  "key a d1",
                  "value 5 @17 d1",
                  "key b! escaped d2",
                  "value 0 @28 d2",
                  "scalar null",
                  "ended @32 d2",
                  "ended @33 d1",
                  "ended @34 d0",
              }));
    // A handler's refusal ends the scan as a failure.
    struct Refuser : StrictJsonEvents {
        // The array and the number 1 pass, then the string "x" is refused, so a well-formed text
        // still gives false.
        bool scalar(JsonKind kind, std::string_view, bool, std::size_t) { return kind != JsonKind::string; }
    } refuser;
    EXPECT_FALSE(scanStrictJson("[1,\"x\"]", refuser));
}

TEST(StrictJsonTest, NumbersAndStringsDecodeAsTheParserDecodesThem)
{
    struct NumberCase {
        const char* text;
        JsonNumber value;
    };
    // An integer without a minus is unsigned up to 18446744073709551615, and one with a minus is
    // signed, "-0" included. An integer beyond those ranges becomes a double, as does a number
    // with a fraction or an exponent, so "1e2" is 100.0 and not an integer 100.
    for (const NumberCase& c : {
             NumberCase{"0", std::uint64_t(0)},
             NumberCase{"-0", std::int64_t(0)},
             NumberCase{"18446744073709551615", std::uint64_t(18446744073709551615ULL)},
             NumberCase{"18446744073709551616", 18446744073709551616.0},
             NumberCase{"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
             NumberCase{"-9223372036854775809", -9223372036854775809.0},
             NumberCase{"1.5", 1.5},
             NumberCase{"1e2", 100.0},
             NumberCase{"-2E-1", -0.2},
         }) {
        SCOPED_TRACE(c.text);
        // Comparing variants also compares which alternative is held, so an unsigned 0 would not
        // pass for the signed 0 of "-0".
        EXPECT_EQ(numberValue(c.text), c.value);
        const jsontext::Json parsed = jsontext::Json::parse(c.text);
        EXPECT_EQ(parsed.is_number_unsigned(), std::holds_alternative<std::uint64_t>(c.value));
        EXPECT_EQ(parsed.is_number_float(), std::holds_alternative<double>(c.value));
    }
    for (const char* quoted :
         {R"("plain")", R"("\"\\\/\b\f\n\r\t")", R"("\u00e9\u4e2d")", R"("\ud83d\ude00!")", "\"\xe4\xb8\xad\\n\""}) {
        SCOPED_TRACE(quoted);
        EXPECT_EQ(decodedString(quoted), jsontext::Json::parse(quoted).get<std::string>());
    }
}

} // namespace
} // namespace zm::test
