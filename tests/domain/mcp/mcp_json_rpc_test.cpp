/*
 * Covers two separate things: the JSON-RPC layer, and the ranking of LAN addresses. For JSON-RPC
 * the tests follow a message from the nesting scan on raw text, through validation of the parsed
 * object, to the result shapes and the size-limited encoder. Validation ends in one of three ways,
 * held in a variant: a ready error reply, an accepted request, or an instruction to stay silent.
 * Replies are compared as compact text, so member order counts as part of the result.
 */
#include "domain/mcp/mcp_json_rpc.h"
#include "domain/mcp/mcp_lan.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

// Puts balanced brackets around inner, so the greatest depth outside inner equals levels.
QString nested(int levels, const QString& inner = QString())
{
    return QString(levels, u'[') + inner + QString(levels, u']');
}

TEST(McpJsonRpcTest, NestingScanCountsOnlyBracketsOutsideStrings)
{
    // 64 levels are the last accepted depth. The scan works on raw text, so it can turn a document
    // away before a parser recurses into it.
    EXPECT_EQ(validateMcpJsonNestingDepth(nested(64)), std::nullopt);
    const std::optional<McpJsonFormatError> deep = validateMcpJsonNestingDepth(nested(65));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->message, QStringLiteral("JSON nesting depth exceeds maximum of 64"));
    // The offset counts from zero: the first 64 brackets take positions 0 to 63, and the one that
    // breaks the limit stands at 64.
    EXPECT_EQ(deep->offset, 64);
    // Brackets in strings, also after an escaped quote, do not count.
    EXPECT_EQ(validateMcpJsonNestingDepth(nested(64, QStringLiteral("\"[[{\\\"[[\\\\\""))), std::nullopt);
    // The key ends in an escaped backslash, so the quote after it really closes the string. A scan
    // that took that quote as escaped would believe itself still inside the string and miss the
    // brackets. Seen properly, one brace plus 64 brackets make 65 levels.
    EXPECT_TRUE(validateMcpJsonNestingDepth(QStringLiteral("{\"a\\\\\":") + nested(64) + u'}'));
    // Closers never take the depth below zero.
    EXPECT_EQ(validateMcpJsonNestingDepth(QString(10, u']') + nested(64)), std::nullopt);
}

JsonRpcValidationResult validate(const char* text) { return validateJsonRpcObject(Json::parse(text)); }

// In the result variant a plain Json is the finished error reply. The placeholder text makes a
// wrongly accepted message show up as a readable mismatch.
QString errorOf(const JsonRpcValidationResult& result)
{
    if (const Json* error = std::get_if<Json>(&result))
        return jsontext::dump(*error);
    return QStringLiteral("<not an error>");
}

TEST(McpJsonRpcTest, ValidationTable)
{
    struct Case {
        const char* message;
        const char* error; // compact error, or nullptr for an accepted request
    };
    // The id is judged first, because the reply has to carry it: an id of a wrong type is answered
    // with null, a usable one is echoed even if the rest is wrong. A message without a version
    // gets an error although it has no id. The version must be the string "2.0", not a number.
    // Array params are legal JSON-RPC but not usable here and give -32602, while a plain string
    // gives -32600.
    const std::vector<Case> cases{
        {"[]",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: expected JSON object"}})"},
        {R"({"jsonrpc":"2.0","id":true,"method":"ping"})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: id must be string, number, or null"}})"},
        {R"({"jsonrpc":"2.0","id":{},"method":"ping"})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: id must be string, number, or null"}})"},
        {R"({"id":7,"method":"ping"})",
         R"({"jsonrpc":"2.0","id":7,"error":{"code":-32600,"message":"Invalid Request: jsonrpc must be \"2.0\""}})"},
        {R"({"method":"ping"})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: jsonrpc must be \"2.0\""}})"},
        {R"({"jsonrpc":2.0,"id":"a","method":"ping"})",
         R"({"jsonrpc":"2.0","id":"a","error":{"code":-32600,"message":"Invalid Request: jsonrpc must be \"2.0\""}})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"  "})",
         R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"Invalid Request: method must be a non-empty string"}})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"ping","params":[1,2]})",
         R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Invalid params: MCP methods require named object params"}})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"ping","params":"x"})",
         R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"Invalid Request: params must be an object"}})"},
        {R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", nullptr},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping","params":null})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const JsonRpcValidationResult result = validate(c.message);
        if (c.error)
            EXPECT_EQ(errorOf(result), QString::fromUtf8(c.error));
        else
            EXPECT_TRUE(std::holds_alternative<ValidatedJsonRpcRequest>(result));
    }
    // The same array params without an id draw no reply at all, since a notification must not be
    // answered.
    EXPECT_TRUE(std::holds_alternative<JsonRpcIgnore>(validate(R"({"jsonrpc":"2.0","method":"x","params":[1,2]})")));

    // The fractional id comes back as the number 1.5, not rounded or turned into text. The method
    // name is trimmed, and missing params become an empty object, so handlers need no null check.
    const auto request =
        std::get<ValidatedJsonRpcRequest>(validate(R"({"jsonrpc":"2.0","id":1.5,"method":" tools/list "})"));
    EXPECT_EQ(jsontext::dump(request.id), QStringLiteral("1.5"));
    EXPECT_EQ(request.method, QStringLiteral("tools/list"));
    EXPECT_FALSE(request.isNotification);
    EXPECT_TRUE(request.params.is_object() && request.params.empty());
    // An id that is present but null still asks for an answer. Only a missing id makes a
    // notification, so the two cases must not be merged.
    const auto nullId = std::get<ValidatedJsonRpcRequest>(validate(R"({"jsonrpc":"2.0","id":null,"method":"ping"})"));
    EXPECT_FALSE(nullId.isNotification);
    EXPECT_TRUE(nullId.id.is_null());
    EXPECT_TRUE(std::get<ValidatedJsonRpcRequest>(validate(R"({"jsonrpc":"2.0","method":"ping"})")).isNotification);
}

TEST(McpJsonRpcTest, ProtocolVersionNegotiation)
{
    // An unknown or absent version gets the server's fallback, not an error. A supported one is
    // returned as asked, after trimming.
    EXPECT_EQ(negotiateMcpProtocolVersion(QStringLiteral("1999-01-01")), QStringLiteral("2025-03-26"));
    EXPECT_EQ(negotiateMcpProtocolVersion(std::nullopt), QStringLiteral("2025-03-26"));
    EXPECT_EQ(negotiateMcpProtocolVersion(QStringLiteral(" 2024-11-05 ")), QStringLiteral("2024-11-05"));
    EXPECT_EQ(negotiateMcpProtocolVersion(QStringLiteral("2025-06-18")), QStringLiteral("2025-06-18"));
}

// The innermost empty object is itself a level, so the loop starts at 1 and wraps levels - 1
// times: three levels give {"k":{"k":{}}}.
Json nestedArguments(int levels)
{
    Json value = Json::object();
    for (int i = 1; i < levels; ++i)
        value = Json::object({{"k", value}});
    return value;
}

TEST(McpJsonRpcTest, CanonicalFormSortsKeysAtEveryDepthAndBoundsNesting)
{
    // Both texts hold the same data with members in a different order, also inside the array
    // element. Equal canonical text is what allows two calls to be compared as the same call.
    const Json a = Json::parse(R"({"name":"出差","kind":"tag","x":{"b":[{"z":1,"a":2}],"a":null}})");
    const Json b = Json::parse(R"({"x":{"a":null,"b":[{"a":2,"z":1}]},"kind":"tag","name":"出差"})");
    EXPECT_EQ(jsontext::dump(canonicalizeMcpJsonValue(a)), jsontext::dump(canonicalizeMcpJsonValue(b)));
    EXPECT_EQ(jsontext::dump(canonicalizeMcpJsonValue(a)),
              QStringLiteral(R"({"kind":"tag","name":"出差","x":{"a":null,"b":[{"a":2,"z":1}]}})"));
    // UTF-16 order: U+FF5E sorts after U+1F600 (a surrogate pair starts with 0xD83D).
    const Json keys = Json::parse(R"({"～":1,"😀":2})");
    // Sorting by UTF-8 bytes would give the opposite order, as the first key starts with 0xEF and
    // the emoji with 0xF0. Changing the comparison would therefore change the canonical text.
    EXPECT_EQ(jsontext::dump(canonicalizeMcpJsonValue(keys)), QStringLiteral(R"({"😀":2,"～":1})"));

    // The limit is the one used by the text scan, but it is enforced again on values and reported
    // as a validation failure.
    EXPECT_NO_THROW(canonicalizeMcpJsonValue(nestedArguments(64)));
    EXPECT_FAILURE(canonicalizeMcpJsonValue(nestedArguments(65)), validation,
                   "JSON 参数嵌套层级超过上限（最多 64 层）");
}

TEST(McpJsonRpcTest, ResultShapes)
{
    EXPECT_EQ(jsontext::dump(buildJsonRpcResult("a", Json::object())),
              QStringLiteral(R"({"jsonrpc":"2.0","id":"a","result":{}})"));
    // The payload travels as JSON text inside a string, so its quotes appear escaped in the outer
    // document and the receiver has to parse twice. An error result carries its message as plain
    // text.
    EXPECT_EQ(jsontext::dump(mcpToolSuccessResult(Json::object({{"b", 1}}))),
              QStringLiteral(R"({"isError":false,"content":[{"type":"text","text":"{\"b\":1}"}]})"));
    EXPECT_EQ(jsontext::dump(mcpToolErrorResult(QStringLiteral("坏"))),
              QStringLiteral(R"({"isError":true,"content":[{"type":"text","text":"坏"}]})"));
}

TEST(McpLanTest, RankingTable)
{
    struct ScoreCase {
        const char* name;
        const char* ip;
        int score;
    };
    for (const ScoreCase& c : std::vector<ScoreCase>{{"foo0", "192.168.1.5", 10},
                                                     {"enp3s0", "10.0.0.2", 1},
                                                     {"wlp2s0", "192.168.0.9", 0},
                                                     {"eth0", "172.16.0.1", 2},
                                                     {"eth0", "172.15.0.1", 3},
                                                     {"docker0", "172.17.0.1", 32},
                                                     {"virbr0", "192.168.122.1", 30},
                                                     {"zt0abc", "10.147.17.1", 31},
                                                     {"rmnet0", "10.1.1.1", 21},
                                                     {"en0", "100.64.0.1", 33},
                                                     {"x", "198.18.0.1", 33},
                                                     {"en0", "192.168.56.1", 30}}) {
        SCOPED_TRACE(std::string(c.name) + " " + c.ip);
        EXPECT_EQ(lanCandidateScore({QString::fromLatin1(c.name), QString::fromLatin1(c.ip)}), c.score);
    }

    // The first five are usable. The others must vanish: link-local, an octet with a leading zero,
    // loopback, the unspecified address and a blank one.
    const QList<LanInterfaceAddress> candidates{
        {QStringLiteral("foo0"), QStringLiteral("192.168.1.5")},
        {QStringLiteral("utun3"), QStringLiteral("192.168.1.7")},
        {QStringLiteral("enp3s0"), QStringLiteral("10.0.0.2")},
        {QStringLiteral("en0"), QStringLiteral("192.168.1.8")},
        {QStringLiteral("docker0"), QStringLiteral("192.168.1.5")}, // same address, higher score: dropped
        {QStringLiteral("en1"), QStringLiteral("169.254.1.1")},
        {QStringLiteral("en1"), QStringLiteral("010.0.0.1")},
        {QStringLiteral("lo"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("en1"), QStringLiteral("0.0.0.0")},
        {QStringLiteral("en1"), QStringLiteral(" ")},
    };
    // The winners score 0, 1 and 10, and the tunnel comes last. The address shared by foo0 and
    // docker0 appears once, at the place earned by foo0.
    EXPECT_EQ(rankAndSortLanInterfaces(candidates),
              QStringList({QStringLiteral("192.168.1.8"), QStringLiteral("10.0.0.2"), QStringLiteral("192.168.1.5"),
                           QStringLiteral("192.168.1.7")}));
    // The lower score of one address wins wherever it comes.
    EXPECT_EQ(rankAndSortLanInterfaces({{QStringLiteral("tap0"), QStringLiteral("10.0.0.3")},
                                        {QStringLiteral("eth1"), QStringLiteral("10.0.0.3")},
                                        {QStringLiteral("eth2"), QStringLiteral("10.0.0.2")}}),
              QStringList({QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3")}));
}

} // namespace
} // namespace zm::test

namespace zm::test {
using namespace zm::mcp;
namespace {

TEST(McpJsonRpcTest, BoundedEncoderStopsPastTheLimit)
{
    const Json value = Json::array({std::string(100, 'x')}); // ["xxx…"]: 104 bytes
    // The limit is inclusive: 100 letters, two quotes and two brackets make 104 bytes, which just
    // fit. One byte less yields no value at all, never a cut-off document.
    EXPECT_EQ(encodeMcpJsonUtf8Bounded(value, 104)->size(), 104);
    EXPECT_EQ(encodeMcpJsonUtf8Bounded(value, 103), std::nullopt);
    // Text outside ASCII is written as UTF-8, not as escapes, so its size counts in bytes and not
    // in characters.
    EXPECT_EQ(*encodeMcpJsonUtf8Bounded(Json::object({{"a", "出差"}})), QByteArray(R"({"a":"出差"})"));
}

} // namespace
} // namespace zm::test
