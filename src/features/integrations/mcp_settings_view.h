// What the MCP tab of the integration hub shows, derived from the stored
// server configuration and the server's runtime status: the status to show
// (with the stand-by fallback before the first status), the port, the
// endpoints, the network address in use, the token clients need, the status
// card's texts, the two configuration snippets (the shown one masks the
// token, only the copied one holds it), and the tools summary of a tier.
// Also the payload of the tab's command ids. Pure.
#pragma once

#include "core/json_text.h"
#include "data/mcp/mcp_server_service.h"
#include "domain/mcp/mcp_config.h"
#include "domain/mcp/mcp_tool_catalogue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::integrations {

struct McpSettingsView {
    mcp::McpRuntimeStatus status;
    bool running = false;
    qint64 shownPort = 0;
    QString localEndpoint; // http://127.0.0.1:<port>/mcp
    std::optional<QString> networkAddress;
    QString clientEndpoint;
    std::optional<QString> tokenForClients;

    QString badgeText; // "运行中" / "已停止"
    // The local endpoint, then with LAN access one line per listed address.
    QStringList endpointLines;
    bool showNoLanAddressNote = false;
    bool showRetryBind = false;
    // "监听范围：…", "累计调用：n 次" and, after a request, "最近请求：…".
    QStringList facts;
    // The banner's text without a failure of the screen's own: the status's
    // last error, or empty.
    QString statusError;

    bool showLanIpRow = false;
    bool showRefreshLanIpsRow = false;
    bool showTokenRow = false;
    QString maskedToken;
    // The switch of "启用访问令牌鉴权": shown on while LAN access is on, and
    // then locked.
    bool requireAuthShownOn = false;
    bool requireAuthLocked = false;
    QString bindLanSubtitle;
    QString requireAuthSubtitle;

    // The snippet shown (masked token) and the one copied (real token).
    QString shownSnippet;
    QString copiedSnippet;

    bool operator==(const McpSettingsView&) const = default;
};

// The view of `config` with the latest `status` (none before the first:
// the stand-by status on the configured port), the address the user chose
// (kept only while still listed) and the chosen client format. Last request
// times are shown in local time as yyyy-MM-dd HH:mm.
McpSettingsView deriveMcpSettingsView(const mcp::McpServerConfig& config,
                                      const std::optional<mcp::McpRuntimeStatus>& status,
                                      const std::optional<QString>& chosenAddress, mcp::McpClientConfigFormat format);

// One line of the tools summary: a tool tier's title, how many catalogue
// tools it has, whether the tier shown opens it, and what it covers.
struct McpToolsSummaryLine {
    mcp::McpToolTier toolTier;
    QString title;
    int count = 0;
    bool open = false;
    QString summary;
};
// "当前档位开放能力 · 已启用 n / 20 项" (20 is fixed text).
QString mcpToolsHeadline(mcp::McpPermissionTier tier);
// The read, append and full lines for `tier`.
QList<McpToolsSummaryLine> mcpToolsSummaryLines(mcp::McpPermissionTier tier);
// The explanation of a tier in its picker.
QString mcpPermissionTierSubtitle(mcp::McpPermissionTier tier);

// The payload of one change's command id: ["mcp-ui", action, sequence, value].
Json mcpUiPayload(const QString& action, qint64 sequence, const Json& value);

} // namespace zm::integrations
