// The local agent server's stored settings ("mcp_server_config") and the
// pure rules around them: the permission tier, the access token (generation,
// validity, masking), the port rules and the client configuration text the
// settings screen offers. The document read here holds the token itself; the
// service swaps the credential-store reference for it before reading and
// back after writing. Pure except token generation.
#pragma once

#include "core/json_text.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace zm::mcp {

inline constexpr qint64 kDefaultMcpPort = 39179;

// Which tools agents may call; the order is the order of growing rights.
enum class McpPermissionTier { readOnly, readAppend, fullAccess };

// "read_only", "read_append", "full_access".
QString mcpPermissionTierWire(McpPermissionTier tier);
// "仅只读", "查询 + 新增", "完整读写".
QString mcpPermissionTierLabel(McpPermissionTier tier);
// The tier a stored value names: a text trimmed and lower-cased that equals a
// wire name or a value name ("readonly", "readappend", "fullaccess");
// readAppend for anything else (no text, an unknown text).
McpPermissionTier mcpPermissionTierFromWire(const Json& value);

// A new token: 32 bytes of the system's secure random source as 64
// lower-case hexadecimal digits.
QString generateMcpAuthToken();
// Whether `token`, trimmed, is 32 to 256 UTF-16 units of printable ASCII
// without blanks (33..126).
bool isValidMcpStoredToken(const QString& token);
// The token for display: twelve "•" for one of 12 units or fewer (after
// trimming), else its first 6 units, twelve "•" and its last 4 units.
QString maskMcpToken(const QString& token);

// The port when it is 1024..65535; throws validation "端口号须在 1024 到 65535 之间".
qint64 validateMcpPort(qint64 port);
// The trimmed decimal text as a port; throws validation
// "请输入 1024 至 65535 之间的整数端口号" for a text that is no integer, else as
// validateMcpPort.
qint64 parseAndValidateMcpPort(const QString& text);

using McpTokenGenerator = std::function<QString()>;

struct McpServerConfigChange {
    std::optional<QString> authToken = std::nullopt;
    std::optional<bool> bindLan = std::nullopt;
    std::optional<bool> enabled = std::nullopt;
    std::optional<McpPermissionTier> permissionTier = std::nullopt;
    std::optional<qint64> port = std::nullopt;
    std::optional<bool> requireAuth = std::nullopt;
};

// The server's settings. Immutable: LAN binding always comes with
// authentication, and the token always satisfies isValidMcpStoredToken (an
// invalid or missing one is replaced by a fresh token). The port is checked
// by validate only.
class McpServerConfig {
public:
    explicit McpServerConfig(const QString& authToken, bool enabled = false, qint64 port = kDefaultMcpPort,
                             bool bindLan = false, bool requireAuth = true,
                             McpPermissionTier permissionTier = McpPermissionTier::readAppend);
    // The defaults with a fresh token.
    static McpServerConfig defaults();

    bool enabled() const { return m_enabled; }
    qint64 port() const { return m_port; }
    bool bindLan() const { return m_bindLan; }
    bool requireAuth() const { return m_requireAuth; }
    const QString& authToken() const { return m_authToken; }
    McpPermissionTier permissionTier() const { return m_permissionTier; }

    // The copy with the given fields; LAN binding (given or kept) forces
    // authentication on.
    McpServerConfig copyWith(const McpServerConfigChange& change) const;
    // Throws validation for a port outside 1024..65535 or
    // "MCP 访问令牌长度或格式无效" for a token that breaks the rule.
    void validate() const;
    // {"version":1,"enabled","port","bind_lan","require_auth","auth_token","permission_tier"}
    // with the token itself; "require_auth" true whenever "bind_lan" is.
    Json toJson() const;
    // Lenient reading of a document object: every damaged key falls back to
    // its default; a missing or invalid token is replaced by `generator`'s
    // result (a fresh token when none is given).
    static McpServerConfig fromJson(const Json& object, const McpTokenGenerator& generator = {});

    bool operator==(const McpServerConfig&) const = default;

private:
    bool m_enabled;
    qint64 m_port;
    bool m_bindLan;
    bool m_requireAuth;
    QString m_authToken;
    McpPermissionTier m_permissionTier;
};

// The configuration a stored text holds and whether the text must be
// rewritten: an absent, blank, non-JSON or non-object text gives the defaults
// with a fresh token and true; otherwise true exactly when the stored token
// is missing or invalid.
std::pair<McpServerConfig, bool> decodeMcpConfigWithPersistenceCheck(const std::optional<QString>& text,
                                                                     const McpTokenGenerator& generator = {});

// The shapes of client configuration text, in the order the screen offers.
enum class McpClientConfigFormat { http, streamableHttp, streamableHttpHyphen };
// "http", "streamableHttp", "streamable-http".
QString mcpClientConfigType(McpClientConfigFormat format);
// The description the screen shows for the format.
QString mcpClientConfigDescription(McpClientConfigFormat format);
// The short title the screen shows for the format.
QString mcpClientConfigTitle(McpClientConfigFormat format);

// The pretty-printed (two blanks per level) client configuration
// {"mcpServers":{"zorvelmoor":{"type","url"[,"headers":{"Authorization":"Bearer …"}]}}};
// no "headers" for an absent or blank token. Throws validation
// "MCP 服务地址不能为空" for a blank URL.
QString buildMcpClientConfigJson(const std::optional<QString>& token, const QString& url, McpClientConfigFormat format);

} // namespace zm::mcp
