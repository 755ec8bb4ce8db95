/*
 * Reads the stored settings leniently into a McpServerConfig, writes them back as JSON, and builds
 * the client configuration text. decodeMcpConfigWithPersistenceCheck parses the text and fromJson
 * picks out each key, with unusable values becoming defaults instead of errors. Every path ends in
 * the constructor, which repairs the token and the authentication flag. The port is taken there as
 * given, and validate throws for a bad one. Nothing here stores anything: a newly made token lasts
 * only if the caller saves the result.
 */
#include "domain/mcp/mcp_config.h"

#include "core/failure.h"
#include "core/json_text.h"

#include <QRandomGenerator>

#include <cmath>

namespace zm::mcp {

namespace {

// One tier's spellings. wire and valueName must be lower case, since the stored text is
// lower-cased before the comparison; label is UTF-8.
struct TierRow {
    McpPermissionTier tier;
    const char* wire;
    const char* valueName;
    const char* label;
};

// The rows follow the order of the enumerators because rowOf uses the enumerator's number as the
// index: fullAccess is 2 and must be the third row. A new tier needs its row at the matching
// place.
const TierRow kTiers[] = {
    {McpPermissionTier::readOnly, "read_only", "readonly", "仅只读"},
    {McpPermissionTier::readAppend, "read_append", "readappend", "查询 + 新增"},
    {McpPermissionTier::fullAccess, "full_access", "fullaccess", "完整读写"},
};

const TierRow& rowOf(McpPermissionTier tier) { return kTiers[static_cast<int>(tier)]; }

// The member `snake`, or `camel` where that is absent or null; null when both are.
Json memberOr(const Json& object, const char* snake, const char* camel)
{
    if (const Json* v = jsontext::presentMember(object, snake))
        return *v;
    if (camel)
        if (const Json* v = jsontext::presentMember(object, camel))
            return *v;
    return nullptr;
}

std::optional<qint64> parseDecimalInteger(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool isPort(qint64 port) { return port >= 1024 && port <= 65535; }

// The port from an integer, a real number or a text, and the default for anything else or outside
// 1024..65535. For example 8080, 8080.9 and " 8080 " all give 8080, while 80 gives 39179.
qint64 portOf(const Json& value)
{
    std::optional<qint64> port;
    if (value.is_number_integer()) {
        // An unsigned number above INT64_MAX does not fit qint64, so it is dropped before the
        // conversion.
        port = value.is_number_unsigned() && value.get<quint64>() > quint64(INT64_MAX)
            ? std::nullopt
            : std::optional(value.get<qint64>());
    } else if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // The range is checked on the double first, since converting a NaN, an infinity or a value
        // too large for qint64 is undefined behaviour.
        if (std::isfinite(d) && d >= 0 && d <= 65535)
            port = static_cast<qint64>(d);
    } else if (value.is_string()) {
        port = parseDecimalInteger(jsontext::stringOf(value).trimmed());
    }
    return port && isPort(*port) ? *port : kDefaultMcpPort;
}

QString generated(const McpTokenGenerator& generator) { return generator ? generator() : generateMcpAuthToken(); }

// The stored token of a document object, when it is a valid one.
std::optional<QString> storedTokenOf(const Json& object)
{
    // A non-null auth_token wins even when it is invalid: authToken is then not tried and the
    // result is none.
    const Json token = memberOr(object, "auth_token", "authToken");
    if (!token.is_string())
        return std::nullopt;
    const QString text = jsontext::stringOf(token);
    if (!isValidMcpStoredToken(text))
        return std::nullopt;
    return text.trimmed();
}

} // namespace

QString mcpPermissionTierWire(McpPermissionTier tier) { return QString::fromLatin1(rowOf(tier).wire); }

QString mcpPermissionTierLabel(McpPermissionTier tier) { return QString::fromUtf8(rowOf(tier).label); }

McpPermissionTier mcpPermissionTierFromWire(const Json& value)
{
    if (!value.is_string())
        return McpPermissionTier::readAppend;
    const QString wanted = jsontext::stringOf(value).trimmed().toLower();
    for (const TierRow& row : kTiers)
        if (wanted == QLatin1String(row.wire) || wanted == QLatin1String(row.valueName))
            return row.tier;
    return McpPermissionTier::readAppend;
}

QString generateMcpAuthToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator* source = QRandomGenerator::system();
    for (char& byte : bytes)
        byte = static_cast<char>(source->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

bool isValidMcpStoredToken(const QString& token)
{
    const QString trimmed = token.trimmed();
    if (trimmed.size() < 32 || trimmed.size() > 256)
        return false;
    for (QChar c : trimmed)
        if (c.unicode() < 33 || c.unicode() > 126)
            return false;
    return true;
}

QString maskMcpToken(const QString& token)
{
    const QString trimmed = token.trimmed();
    // The number of bullets is fixed, so the masked text does not show the token's length: a
    // 64-digit token appears as 22 characters.
    const QString bullets(12, QChar(0x2022));
    if (trimmed.size() <= 12)
        return bullets;
    return trimmed.left(6) + bullets + trimmed.right(4);
}

qint64 validateMcpPort(qint64 port)
{
    if (!isPort(port))
        throwValidation(QStringLiteral("端口号须在 1024 到 65535 之间"));
    return port;
}

qint64 parseAndValidateMcpPort(const QString& text)
{
    const std::optional<qint64> port = parseDecimalInteger(text.trimmed());
    if (!port)
        throwValidation(QStringLiteral("请输入 1024 至 65535 之间的整数端口号"));
    return validateMcpPort(*port);
}

// Repairs instead of rejecting: bindLan overrides a false requireAuth, and an invalid token gives
// way to a random one. copyWith and fromJson build through here, so both rules hold for their
// results too.
McpServerConfig::McpServerConfig(const QString& authToken, bool enabled, qint64 port, bool bindLan, bool requireAuth,
                                 McpPermissionTier permissionTier)
    : m_enabled(enabled), m_port(port), m_bindLan(bindLan), m_requireAuth(requireAuth || bindLan),
      m_authToken(isValidMcpStoredToken(authToken) ? authToken.trimmed() : generateMcpAuthToken()),
      m_permissionTier(permissionTier)
{}

McpServerConfig McpServerConfig::defaults() { return McpServerConfig(generateMcpAuthToken()); }

McpServerConfig McpServerConfig::copyWith(const McpServerConfigChange& change) const
{
    // An invalid token in the change yields a fresh one, not the current one. Authentication that
    // LAN binding switched on stays on: a later copy with bindLan false still requires it unless
    // that change also sets requireAuth to false.
    return McpServerConfig(change.authToken.value_or(m_authToken), change.enabled.value_or(m_enabled),
                           change.port.value_or(m_port), change.bindLan.value_or(m_bindLan),
                           change.requireAuth.value_or(m_requireAuth),
                           change.permissionTier.value_or(m_permissionTier));
}

void McpServerConfig::validate() const
{
    validateMcpPort(m_port);
    if (!isValidMcpStoredToken(m_authToken))
        throwValidation(QStringLiteral("MCP 访问令牌长度或格式无效"));
}

Json McpServerConfig::toJson() const
{
    Json json = Json::object();
    json["version"] = 1;
    json["enabled"] = m_enabled;
    json["port"] = m_port;
    json["bind_lan"] = m_bindLan;
    json["require_auth"] = m_requireAuth || m_bindLan;
    json["auth_token"] = jsontext::toStd(m_authToken);
    json["permission_tier"] = jsontext::toStd(mcpPermissionTierWire(m_permissionTier));
    return json;
}

McpServerConfig McpServerConfig::fromJson(const Json& object, const McpTokenGenerator& generator)
{
    if (!object.is_object())
        return McpServerConfig(generated(generator));
    const Json enabled = memberOr(object, "enabled", nullptr);
    const Json bindLan = memberOr(object, "bind_lan", "bindLan");
    const Json requireAuth = memberOr(object, "require_auth", "requireAuth");
    const std::optional<QString> token = storedTokenOf(object);
    // The generator runs only when no valid token is stored. Flags count only as real booleans:
    // the text "true" leaves enabled false, and a require_auth that is no boolean counts as true.
    return McpServerConfig(token ? *token : generated(generator), enabled.is_boolean() && enabled.get<bool>(),
                           portOf(memberOr(object, "port", nullptr)), bindLan.is_boolean() && bindLan.get<bool>(),
                           requireAuth.is_boolean() ? requireAuth.get<bool>() : true,
                           mcpPermissionTierFromWire(memberOr(object, "permission_tier", "permissionTier")));
}

std::pair<McpServerConfig, bool> decodeMcpConfigWithPersistenceCheck(const std::optional<QString>& text,
                                                                     const McpTokenGenerator& generator)
{
    if (jsontext::isBlank(text))
        return {McpServerConfig(generated(generator)), true};
    const std::optional<Json> parsed = jsontext::tryParse(*text);
    if (!parsed || !parsed->is_object())
        return {McpServerConfig(generated(generator)), true};
    // fromJson applies the same test, so the flag is true exactly when it had to generate a token
    // that the stored text lacks. A damaged port beside a valid token gives false: the default
    // port is used without asking for a rewrite.
    const bool needsPersist = !storedTokenOf(*parsed).has_value();
    return {McpServerConfig::fromJson(*parsed, generator), needsPersist};
}

QString mcpClientConfigType(McpClientConfigFormat format)
{
    switch (format) {
    case McpClientConfigFormat::http: return QStringLiteral("http");
    case McpClientConfigFormat::streamableHttp: return QStringLiteral("streamableHttp");
    case McpClientConfigFormat::streamableHttpHyphen: return QStringLiteral("streamable-http");
    }
    return QStringLiteral("http");
}

QString mcpClientConfigDescription(McpClientConfigFormat format)
{
    switch (format) {
    case McpClientConfigFormat::http: return QStringLiteral("标准 HTTP 客户端格式");
    case McpClientConfigFormat::streamableHttp: return QStringLiteral("驼峰 Streamable HTTP 格式");
    case McpClientConfigFormat::streamableHttpHyphen: return QStringLiteral("连字符兼容格式");
    }
    return {};
}

QString mcpClientConfigTitle(McpClientConfigFormat format)
{
    switch (format) {
    case McpClientConfigFormat::http: return QStringLiteral("通用 HTTP 客户端");
    case McpClientConfigFormat::streamableHttp: return QStringLiteral("Streamable HTTP 客户端");
    case McpClientConfigFormat::streamableHttpHyphen: return QStringLiteral("兼容旧版命名的客户端");
    }
    return {};
}

QString buildMcpClientConfigJson(const std::optional<QString>& token, const QString& url, McpClientConfigFormat format)
{
    const QString trimmedUrl = url.trimmed();
    if (trimmedUrl.isEmpty())
        throwValidation(QStringLiteral("MCP 服务地址不能为空"));
    Json entry = Json::object();
    entry["type"] = jsontext::toStd(mcpClientConfigType(format));
    entry["url"] = jsontext::toStd(trimmedUrl);
    // An absent token counts as blank, so token-> below has a value to read.
    if (!jsontext::isBlank(token)) {
        Json headers = Json::object();
        headers["Authorization"] = jsontext::toStd(QStringLiteral("Bearer ") + token->trimmed());
        entry["headers"] = headers;
    }
    Json servers = Json::object();
    servers["zorvelmoor"] = entry;
    Json document = Json::object();
    document["mcpServers"] = servers;
    return jsontext::fromStd(jsontext::dumpText(document, 2));
}

} // namespace zm::mcp
