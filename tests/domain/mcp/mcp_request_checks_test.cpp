/*
 * Tests the checks an HTTP request has to pass before its body matters: host, origin, token,
 * content type and protocol version, plus the address parsing beneath them. Each check is a
 * function of the headers alone or of the headers and an access mode, so a case is just a header
 * map and the expected verdict. The tables run the same headers under several modes, because the
 * answer depends on whether the server is open to the LAN and whether it asks for a token.
 */
#include "domain/mcp/mcp_request_checks.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

// The three modes used below. LAN without authentication has no constant here.
const McpAccessMode kLoopback{.bindLan = false, .requireAuth = true};
const McpAccessMode kLoopbackOpen{.bindLan = false, .requireAuth = false};
const McpAccessMode kLan{.bindLan = true, .requireAuth = true};

// Builds a header map from literals. The tests give names in lower case. Values are read as UTF-8,
// so the byte arrays made in the token test go through unchanged.
McpHeaders headers(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    McpHeaders out;
    for (const auto& [name, value] : pairs)
        out.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    return out;
}

TEST(McpRequestChecksTest, HostHeaderByMode)
{
    struct Case {
        const char* host;
        bool loopback;
        bool lan;
    };
    const std::vector<Case> cases{
        {"localhost:39179", true, true},
        {"LOCALHOST", true, true},
        {"127.0.0.1", true, true},
        {"127.1.2.3:80", true, true},
        {"[::1]:39179", true, true},
        {"[::ffff:127.0.0.1]", true, true},
        {"evil.example.com", false, false},
        {"my-pc.local", false, true},
        {"my-pc", false, true},
        {"-pc.local", false, false},
        {"192.168.1.20:39179", false, true},
        {"[fe80::1%25eth0]:1", false, true},
        {"[fe80::1%]:1", false, false},
        {"[::1]x", false, false},
        {"localhost:0", false, false},
        {"localhost:65536", false, false},
        {"a:b:c", false, false},
        {"u@localhost", false, false},
        {"localhost/x", false, false},
        {"localhost, evil", false, false},
        {"", false, false},
        {"010.0.0.1", false, false},
        {"300.0.0.1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(verifyMcpHostHeader(headers({{"host", c.host}}), kLoopback), c.loopback);
        EXPECT_EQ(verifyMcpHostHeader(headers({{"host", c.host}}), kLan), c.lan);
    }
    // A missing Host header is refused even in the wider mode.
    EXPECT_FALSE(verifyMcpHostHeader({}, kLan));
}

TEST(McpRequestChecksTest, OriginAndFetchSiteByMode)
{
    // Three verdicts on the same headers, from the strictest mode to the widest.
    struct Case {
        McpHeaders headers;
        bool open; // loopback, authentication off
        bool loopback;
        bool lan;
    };
    // With authentication off, only requests without browser marks pass: any Origin that isn't
    // blank, or a Sec-Fetch-Site of whatever value, is enough for a refusal. With authentication
    // on, loopback origins pass, and LAN mode adds private addresses. The word "null" is refused
    // in all modes and is not treated as a missing header. The vscode-webview origin passes for
    // its scheme, as its host is no loopback name.
    const std::vector<Case> cases{
        {headers({}), true, true, true},
        {headers({{"origin", "  "}}), true, true, true},
        {headers({{"origin", "null"}}), false, false, false},
        {headers({{"origin", "NULL"}}), false, false, false},
        {headers({{"origin", "http://localhost:5173"}}), false, true, true},
        {headers({{"origin", "https://127.0.0.1"}}), false, true, true},
        {headers({{"origin", "http://[::1]:3000"}}), false, true, true},
        {headers({{"origin", "http://192.168.1.20:8080"}}), false, false, true},
        {headers({{"origin", "http://[fe80::2]"}}), false, false, true},
        {headers({{"origin", "https://evil.example.com"}}), false, false, false},
        {headers({{"origin", "vscode-webview://abc"}}), false, true, true},
        {headers({{"origin", "ftp://localhost"}}), false, false, false},
        {headers({{"origin", "http://localhost, http://x"}}), false, false, false},
        {headers({{"origin", "localhost"}}), false, false, false},
        {headers({{"sec-fetch-site", "cross-site"}}), false, false, false},
        {headers({{"sec-fetch-site", " Cross-Site "}}), false, false, false},
        {headers({{"sec-fetch-site", "same-origin"}}), false, true, true},
        {headers({{"sec-fetch-site", "none"}}), false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers.value(QStringLiteral("origin")).toStdString() + " / "
                     + c.headers.value(QStringLiteral("sec-fetch-site")).toStdString());
        EXPECT_EQ(verifyMcpOriginHeader(c.headers, kLoopbackOpen), c.open);
        EXPECT_EQ(verifyMcpOriginHeader(c.headers, kLoopback), c.loopback);
        EXPECT_EQ(verifyMcpOriginHeader(c.headers, kLan), c.lan);
    }
}

// Extraction and comparison are tested apart first, then together through verifyMcpRequestAuth.
TEST(McpRequestChecksTest, TokenIsTakenFromEitherHeaderAndComparedExactly)
{
    const QString token = QStringLiteral("s3cret-token-s3cret-token-s3cret-token");
    EXPECT_EQ(extractMcpAuthToken(headers({{"authorization", "BEARER  abc "}})), QStringLiteral("abc"));
    EXPECT_EQ(extractMcpAuthToken(headers({{"authorization", "bearer abc"}})), QStringLiteral("abc"));
    // A Bearer header with nothing in it does not end the search; the second header is still
    // tried.
    EXPECT_EQ(extractMcpAuthToken(headers({{"authorization", "Bearer   "}, {"x-mcp-token", " xyz "}})),
              QStringLiteral("xyz"));
    // Another scheme yields no token, so its credentials are never compared with ours.
    EXPECT_EQ(extractMcpAuthToken(headers({{"authorization", "Basic abc"}})), std::nullopt);
    EXPECT_EQ(extractMcpAuthToken(headers({})), std::nullopt);

    auto passes = [&](const char* authorization, const McpAccessMode& mode) {
        return verifyMcpRequestAuth(headers({{"authorization", authorization}}), mode, token);
    };
    // Held in a variable because passes takes a raw pointer, which stays valid only as long as the
    // byte array does.
    const QByteArray right = "Bearer " + token.toUtf8();
    QByteArray lastByte = right;
    // Same length, different final character: a comparison that stopped early would let it
    // through. The next value is one character short and covers the length rule.
    lastByte[lastByte.size() - 1] = 'X';
    const QByteArray prefix = right.left(right.size() - 1);
    EXPECT_TRUE(passes(right.constData(), kLoopback));
    EXPECT_FALSE(passes(lastByte.constData(), kLoopback));
    EXPECT_FALSE(passes(prefix.constData(), kLan));
    EXPECT_FALSE(passes("", kLan));
    // With authentication switched off no token is needed, so an empty header passes.
    EXPECT_TRUE(passes("", kLoopbackOpen));

    EXPECT_TRUE(constantTimeTokenEquals(QStringLiteral("令牌"), QStringLiteral("令牌")));
    // Two empty strings count as different. Otherwise a server with no token set would accept a
    // request that sends none.
    EXPECT_FALSE(constantTimeTokenEquals(QString(), QString()));
    // A prefix must fail in both directions, whichever side is the shorter.
    EXPECT_FALSE(constantTimeTokenEquals(QStringLiteral("abc"), QStringLiteral("abcd")));
    EXPECT_FALSE(constantTimeTokenEquals(QStringLiteral("abcd"), QStringLiteral("abc")));
}

TEST(McpRequestChecksTest, ContentTypeAndProtocolVersion)
{
    struct Case {
        const char* contentType;
        bool passes;
    };
    // The media type is compared without case or outer spaces, and parameters after the semicolon
    // are ignored. A comma makes a list, which is refused even though its first entry is right.
    for (const Case& c : std::vector<Case>{{"application/json", true},
                                           {" Application/JSON ; charset=utf-8", true},
                                           {"application/json, text/plain", false},
                                           {"text/plain", false},
                                           {"", false}}) {
        SCOPED_TRACE(c.contentType);
        EXPECT_EQ(verifyMcpJsonContentType(headers({{"content-type", c.contentType}})), c.passes);
    }
    EXPECT_FALSE(verifyMcpJsonContentType({}));

    // A blank version header is treated like a missing one and passes, so clients that don't send
    // it can still connect.
    for (const char* version : {"2025-06-18", " 2025-03-26 ", "2024-11-05", ""})
        EXPECT_TRUE(verifyMcpProtocolVersionHeader(headers({{"mcp-protocol-version", version}}))) << version;
    // Unlike negotiation, this check has no fallback: an unknown version is refused, and so is a
    // list made up of supported ones.
    for (const char* version : {"2025-11-25", "2025-06-18, 2025-03-26", "latest"})
        EXPECT_FALSE(verifyMcpProtocolVersionHeader(headers({{"mcp-protocol-version", version}}))) << version;
    EXPECT_TRUE(verifyMcpProtocolVersionHeader({}));
}

TEST(McpRequestChecksTest, AddressLiterals)
{
    for (const char* ip : {"0.0.0.0", "255.255.255.255", "10.0.0.1"})
        EXPECT_TRUE(isValidIpv4Literal(QString::fromLatin1(ip))) << ip;
    // Covers leading zeros, which some parsers read as octal, too few or too many parts, a value
    // over 255, a letter, an empty part and a plus sign, which Qt's own number parsing would
    // accept.
    for (const char* ip : {"010.0.0.1", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.a", "1..3.4", "+1.2.3.4"})
        EXPECT_FALSE(isValidIpv4Literal(QString::fromLatin1(ip))) << ip;
    // The zone may follow a plain % or the URL form %25.
    for (const char* ip : {"::1", "fe80::1%eth0", "fe80::1%25eth0", "::ffff:127.0.0.1", "2001:db8::8:800:200c:417a"})
        EXPECT_TRUE(parseIpv6WithOptionalZone(QString::fromLatin1(ip))) << ip;
    // Plain IPv4 is refused here, as are an empty zone, a zone with a space, a digit that isn't
    // hex and a ninth group.
    for (const char* ip : {"", "1.2.3.4", "::1%", "::1%a b", "::g", "1:2:3:4:5:6:7:8:9"})
        EXPECT_FALSE(parseIpv6WithOptionalZone(QString::fromLatin1(ip))) << ip;
    EXPECT_TRUE(isLoopbackHostName(QStringLiteral("[::1]")));
    EXPECT_TRUE(isLoopbackHostName(QStringLiteral("::ffff:127.9.9.9")));
    EXPECT_FALSE(isLoopbackHostName(QStringLiteral("::ffff:10.0.0.1")));
    EXPECT_FALSE(isLoopbackHostName(QStringLiteral("::2")));
    // The whole name has to match; beginning with "localhost" is not enough.
    EXPECT_FALSE(isLoopbackHostName(QStringLiteral("localhost.evil")));
}

} // namespace
} // namespace zm::test
