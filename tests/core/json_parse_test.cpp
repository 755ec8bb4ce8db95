/*
 * Checks parseJsonText with Json::parse as the oracle, so no expected trees are written out.
 * Accepted texts must give the same value and the same dump, and refused texts must throw a Json
 * exception with the same message.
 */
#include "core/json_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zm::jsontext::json_parse_test {
namespace {

// The parser takes a begin and an end pointer, so the length comes from the string and not from a
// terminating NUL.
Json parsed(const std::string& text) { return parseJsonText(text.data(), text.data() + text.size()); }

// Equal values, member order and number kinds included.
void expectSameAsStandardParse(const std::string& text)
{
    SCOPED_TRACE(text);
    const Json standard = Json::parse(text);
    const Json ours = parsed(text);
    EXPECT_EQ(ours, standard);
    // Equality in nlohmann treats 1 and 1.0 as equal; the dump tells them apart and shows the
    // member order too.
    EXPECT_EQ(ours.dump(), standard.dump());
    // Signed and unsigned integers dump alike, so only the type shows that "-0" is read as a
    // signed 0. This looks at the top-level value alone.
    EXPECT_EQ(ours.type(), standard.type());
}

TEST(JsonParseTest, DecodesEveryTextAsTheStandardParserDoes)
{
    const std::vector<std::string> texts{
        "{}",
        "[]",
        "null",
        " true ",
        "-0",
        "12",
        "-9223372036854775808",
        "18446744073709551615",
        "1.5e3",
        "\"\\u4e2d\\u6587 \\ud83d\\ude00 \\\"q\\\" \\n\"",
        R"({"z":1,"a":{"y":[1,2,{"x":null}],"b":[]},"m":"文本"})",
        // A key given twice keeps its first place and its last value, also
        // when the values are containers.
        R"({"a":1,"b":2,"a":{"c":[3]},"b":[4,{"d":5,"d":6}]})",
        R"({"":0,"":1})",
        R"([{"record_id":"r1","money_minor":100,"extra_info":"{\"curr\":{}}"},{"record_id":"r2","money_minor":-1.25}])",
        "[[[[[[[[[[1]]]]]]]]]]",
    };
    for (const std::string& text : texts)
        expectSameAsStandardParse(text);
}

TEST(JsonParseTest, RefusesWhatTheStandardParserRefusesWithItsError)
{
    const std::vector<std::string> texts{"",    "{",           "[1,]",       "{\"a\" 1}", "nul",
                                         "1 2", "\"\\ud800\"", "{\"a\":1}x", "[1e999]"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string standard;
        try {
            const Json accepted = Json::parse(text);
            ADD_FAILURE() << "the standard parser accepted " << accepted.dump();
        } catch (const Json::exception& error) {
            // The base exception class is caught because the refusals differ in kind: "[1e999]"
            // follows the grammar but overflows a double, which nlohmann reports as out of range
            // and not as a parse error.
            standard = error.what();
        }
        ASSERT_FALSE(standard.empty());
        try {
            const Json accepted = parsed(text);
            ADD_FAILURE() << "accepted as " << accepted.dump();
        } catch (const Json::exception& error) {
            EXPECT_EQ(std::string(error.what()), standard);
        }
    }
}

} // namespace
} // namespace zm::jsontext::json_parse_test
