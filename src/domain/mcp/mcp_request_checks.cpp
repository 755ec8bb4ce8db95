/*
 * Decides from the headers and the access mode alone whether a request may go on. The verify
 * functions are independent of one another and keep no state, so a request is acceptable only when
 * the caller has asked them all. They share the parsers below: the Host check splits the authority
 * and then classifies the host, while the Origin check lets QUrl do the splitting and reuses the
 * same loopback and address tests. The strictest origin rules apply when neither LAN nor
 * authentication is on, because no token is asked for in that mode.
 */
#include "domain/mcp/mcp_request_checks.h"

#include "domain/mcp/mcp_json_rpc.h"

#include <QRegularExpression>
#include <QUrl>

#include <arpa/inet.h>

#include <cstring>

namespace zm::mcp {

namespace {

// An absent header and a blank one both come back as an empty string, so callers cannot tell them
// apart.
QString headerOf(const McpHeaders& headers, const char* name)
{
    return headers.value(QString::fromLatin1(name)).trimmed();
}

bool neitherLanNorAuth(const McpAccessMode& mode) { return !mode.bindLan && !mode.requireAuth; }

std::optional<int> authorityPortOf(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Digits are checked before toInt because toInt would also take a sign or surrounding spaces;
    // "+80" is refused here, while "0080" gives 80.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

bool isIpv6Host(const QString& host)
{
    QString inner = host;
    if (inner.size() > 2 && inner.startsWith(u'[') && inner.endsWith(u']'))
        inner = inner.mid(1, inner.size() - 2);
    return parseIpv6WithOptionalZone(inner).has_value();
}

} // namespace

bool constantTimeTokenEquals(const QString& expected, const QString& provided)
{
    const QByteArray a = expected.toUtf8();
    const QByteArray b = provided.toUtf8();
    if (a.isEmpty())
        return false;
    const qsizetype length = std::max(a.size(), b.size());
    // Starting from the XOR of the lengths keeps texts of different length unequal even when the
    // padding zeros match: lengths 3 and 4 already give 7. The loop has no early exit, so the
    // position of the first mismatch does not show in the running time.
    quint64 difference = quint64(a.size()) ^ quint64(b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const quint8 x = i < a.size() ? quint8(a[i]) : 0;
        const quint8 y = i < b.size() ? quint8(b[i]) : 0;
        difference |= quint64(x ^ y);
    }
    return difference == 0;
}

std::optional<QString> extractMcpAuthToken(const McpHeaders& headers)
{
    static const QRegularExpression bearer(QStringLiteral("^bearer\\s+(.+)$"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    const QString authorization = headerOf(headers, "authorization");
    const QRegularExpressionMatch match = bearer.match(authorization);
    // An authorization header of another scheme, or "Bearer" with nothing after it, is not a
    // refusal; the search goes on with x-mcp-token.
    if (match.hasMatch()) {
        const QString token = match.captured(1).trimmed();
        if (!token.isEmpty())
            return token;
    }
    const QString alternative = headerOf(headers, "x-mcp-token");
    if (!alternative.isEmpty())
        return alternative;
    return std::nullopt;
}

// Turning on LAN binding alone already demands the token, even with requireAuth off. With an empty
// authToken no request passes in those modes, since constantTimeTokenEquals refuses an empty
// expected value.
bool verifyMcpRequestAuth(const McpHeaders& headers, const McpAccessMode& mode, const QString& authToken)
{
    if (neitherLanNorAuth(mode))
        return true;
    const std::optional<QString> token = extractMcpAuthToken(headers);
    return token && constantTimeTokenEquals(authToken, *token);
}

std::optional<McpHostAuthority> parseMcpHostAuthority(const QString& value)
{
    const QString text = value.trimmed();
    if (text.isEmpty() || text.contains(u'/') || text.contains(u'@'))
        return std::nullopt;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        // Covers both a missing bracket (-1) and an empty pair "[]" (1).
        if (close < 2)
            return std::nullopt;
        if (!parseIpv6WithOptionalZone(text.mid(1, close - 1)))
            return std::nullopt;
        // For "[::1]:8080" close is 4: the host becomes "[::1]" and the port text starts at index
        // 6. A colon with no valid port after it fails the whole value instead of counting as no
        // port.
        McpHostAuthority authority{text.left(close + 1).toLower(), std::nullopt};
        if (close + 1 == text.size())
            return authority;
        if (text[close + 1] != u':')
            return std::nullopt;
        authority.port = authorityPortOf(text.mid(close + 2));
        if (!authority.port)
            return std::nullopt;
        return authority;
    }
    const qsizetype colons = text.count(u':');
    if (colons == 0)
        return McpHostAuthority{text.toLower(), std::nullopt};
    // An IPv6 address without brackets ends up here, because its last group could not be told from
    // a port.
    if (colons > 1)
        return std::nullopt;
    const qsizetype colon = text.indexOf(u':');
    const QString host = text.left(colon);
    const std::optional<int> port = authorityPortOf(text.mid(colon + 1));
    if (host.isEmpty() || !port)
        return std::nullopt;
    return McpHostAuthority{host.toLower(), port};
}

bool isValidIpv4Literal(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(u'0')))
            return false;
        for (QChar c : part)
            if (c < u'0' || c > u'9')
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

std::optional<std::array<quint8, 16>> parseIpv6WithOptionalZone(const QString& text)
{
    QString address = text;
    const qsizetype percent = text.indexOf(u'%');
    if (percent >= 0) {
        address = text.left(percent);
        QString zone = text.mid(percent + 1);
        // Turns the URL form "%25eth0" into "eth0". A zone of just "25" becomes empty and is
        // refused. The zone is only checked for its characters and does not reach the returned
        // bytes, so addresses differing only in zone parse alike.
        if (zone.startsWith(QLatin1String("25")))
            zone = zone.mid(2);
        static const QRegularExpression zoneRule(QStringLiteral("^[0-9a-zA-Z._~-]+$"));
        if (zone.isEmpty() || !zoneRule.match(zone).hasMatch())
            return std::nullopt;
    }
    if (address.isEmpty() || !address.contains(u':'))
        return std::nullopt;
    // toLatin1 cannot represent every character and would replace some, so anything beyond ASCII
    // is refused before the conversion.
    for (QChar c : address)
        if (c.unicode() > 127)
            return std::nullopt;
    std::array<quint8, 16> bytes{};
    const QByteArray latin = address.toLatin1();
    in6_addr parsed{};
    if (inet_pton(AF_INET6, latin.constData(), &parsed) != 1)
        return std::nullopt;
    std::memcpy(bytes.data(), &parsed, 16);
    return bytes;
}

bool isLoopbackHostName(const QString& hostText)
{
    const QString host = hostText.toLower();
    if (host == QLatin1String("localhost"))
        return true;
    if (isValidIpv4Literal(host))
        return host.startsWith(QLatin1String("127."));
    QString inner = host;
    if (inner.size() > 2 && inner.startsWith(u'[') && inner.endsWith(u']'))
        inner = inner.mid(1, inner.size() - 2);
    const std::optional<std::array<quint8, 16>> bytes = parseIpv6WithOptionalZone(inner);
    if (!bytes)
        return false;
    bool zeroTen = true;
    for (int i = 0; i < 10; ++i)
        zeroTen = zeroTen && (*bytes)[i] == 0;
    if (!zeroTen)
        return false;
    const bool isOne = (*bytes)[10] == 0 && (*bytes)[11] == 0 && (*bytes)[12] == 0 && (*bytes)[13] == 0
        && (*bytes)[14] == 0 && (*bytes)[15] == 1;
    const bool isMapped = (*bytes)[10] == 255 && (*bytes)[11] == 255 && (*bytes)[12] == 127;
    return isOne || isMapped;
}

// A missing Host is refused in every mode, unlike a missing Origin. The port must parse when
// present, but its number plays no part in the decision.
bool verifyMcpHostHeader(const McpHeaders& headers, const McpAccessMode& mode)
{
    const auto it = headers.constFind(QStringLiteral("host"));
    if (it == headers.constEnd() || it->contains(u','))
        return false;
    const std::optional<McpHostAuthority> authority = parseMcpHostAuthority(*it);
    if (!authority)
        return false;
    if (isLoopbackHostName(authority->host))
        return true;
    if (!mode.bindLan)
        return false;
    if (isValidIpv4Literal(authority->host) || authority->host.startsWith(u'['))
        return true;
    // Accepts one label of up to 63 characters, optionally followed by ".local": "nas" and
    // "nas.local" pass, "nas.example.com" does not. Lower-case classes suffice because
    // parseMcpHostAuthority has lowered the host.
    static const QRegularExpression label(QStringLiteral("^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?(?:\\.local)?$"));
    return label.match(authority->host).hasMatch();
}

bool verifyMcpOriginHeader(const McpHeaders& headers, const McpAccessMode& mode)
{
    const QString fetchSite = headerOf(headers, "sec-fetch-site").toLower();
    if (fetchSite == QLatin1String("cross-site"))
        return false;
    // Without LAN and authentication the mere presence of sec-fetch-site is refused, whatever its
    // value, and further down so is any Origin. Clients that send neither header pass.
    if (neitherLanNorAuth(mode) && !fetchSite.isEmpty())
        return false;
    const QString origin = headerOf(headers, "origin");
    if (origin.isEmpty())
        return true;
    if (origin.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 || origin.contains(u',')
        || neitherLanNorAuth(mode))
        return false;
    const QUrl url(origin, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || scheme.isEmpty())
        return false;
    if (scheme == QLatin1String("vscode-webview") || scheme == QLatin1String("app") || scheme == QLatin1String("tauri"))
        return true;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const QString host = url.host().toLower();
    if (isLoopbackHostName(host))
        return true;
    if (!mode.bindLan)
        return false;
    return isValidIpv4Literal(host) || isIpv6Host(host);
}

bool verifyMcpJsonContentType(const McpHeaders& headers)
{
    const QString type = headerOf(headers, "content-type");
    if (type.isEmpty() || type.contains(u','))
        return false;
    // Parameters after the first ";" are ignored, so "Application/JSON; charset=utf-8" passes.
    return type.section(u';', 0, 0).trimmed().toLower() == QLatin1String("application/json");
}

// A request without the header passes; one that is sent must equal a supported version exactly.
bool verifyMcpProtocolVersionHeader(const McpHeaders& headers)
{
    const QString version = headerOf(headers, "mcp-protocol-version");
    if (version.isEmpty())
        return true;
    if (version.contains(u','))
        return false;
    return kMcpSupportedProtocolVersions.contains(version);
}

} // namespace zm::mcp
