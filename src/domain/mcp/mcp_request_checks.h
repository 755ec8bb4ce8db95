// The header checks every request to the agent endpoint passes before any
// body byte is read: the token, the Host authority, the Origin and
// sec-fetch-site, the content type and the protocol-version header. Header
// names are lower case; a header sent twice arrives joined with ", " and so
// fails every check that refuses a ",". Pure.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace zm::mcp {

using McpHeaders = QHash<QString, QString>;

// What the checks need of the configuration.
struct McpAccessMode {
    bool bindLan = false;
    bool requireAuth = true;
};

// Whether `provided` equals `expected` byte for byte (UTF-8), in time that
// depends only on the longer length. An empty `expected` never matches.
bool constantTimeTokenEquals(const QString& expected, const QString& provided);
// The token of a request: the rest of a "Bearer <token>" authorization (the
// scheme in any case), else the "x-mcp-token" header, both trimmed; none when
// both are empty.
std::optional<QString> extractMcpAuthToken(const McpHeaders& headers);
// Whether the request may pass: always when neither LAN nor authentication
// is on, else when it carries the token.
bool verifyMcpRequestAuth(const McpHeaders& headers, const McpAccessMode& mode, const QString& authToken);

// A Host value split into its lower-cased host (brackets kept for IPv6) and
// port; none for a value the authority rules refuse.
struct McpHostAuthority {
    QString host;
    std::optional<int> port;
};
std::optional<McpHostAuthority> parseMcpHostAuthority(const QString& value);
// Four dot-separated decimal parts 0..255 of 1 to 3 digits, no leading zero.
bool isValidIpv4Literal(const QString& text);
// The 16 bytes of an IPv6 address with an optional zone ("fe80::1%eth0",
// "%25" read as "%"); none for anything else.
std::optional<std::array<quint8, 16>> parseIpv6WithOptionalZone(const QString& text);
// "localhost", an IPv4 literal of 127.x.y.z, ::1 or ::ffff:127.x.y.z (brackets allowed).
bool isLoopbackHostName(const QString& host);

bool verifyMcpHostHeader(const McpHeaders& headers, const McpAccessMode& mode);
bool verifyMcpOriginHeader(const McpHeaders& headers, const McpAccessMode& mode);
bool verifyMcpJsonContentType(const McpHeaders& headers);
bool verifyMcpProtocolVersionHeader(const McpHeaders& headers);

} // namespace zm::mcp
