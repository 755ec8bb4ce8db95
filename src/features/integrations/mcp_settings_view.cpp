/*
 * Turns the server configuration, an optional runtime status and the user's chosen address into
 * plain display values, keeping no state of its own. The main derivation settles the status and
 * port first, builds the endpoints from that port, then picks the token, and last feeds endpoint
 * and token into the two snippets, so its steps can't be freely reordered. The tier functions work
 * separately, from the permission tier and the tool catalogue alone.
 */
#include "features/integrations/mcp_settings_view.h"

#include "data/mcp/mcp_tool.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::integrations {

namespace {

QString endpointOf(const QString& host, qint64 port)
{
    return QStringLiteral("http://") + host + QLatin1Char(':') + QString::number(port) + QStringLiteral("/mcp");
}

mcp::McpRuntimeStatus standByStatus(const mcp::McpServerConfig& config)
{
    mcp::McpRuntimeStatus s;
    s.port = config.port();
    return s;
}

} // namespace

McpSettingsView deriveMcpSettingsView(const mcp::McpServerConfig& config,
                                      const std::optional<mcp::McpRuntimeStatus>& status,
                                      const std::optional<QString>& chosenAddress, mcp::McpClientConfigFormat format)
{
    McpSettingsView v;
    v.status = status.value_or(standByStatus(config));
    v.running = v.status.isRunning;
    // A running server's own port wins over the configured one. With 8000 configured and a running
    // status on 8001, every endpoint below shows 8001; once stopped, they show 8000 whatever port
    // the status still holds.
    v.shownPort = v.running ? v.status.port : config.port();
    v.localEndpoint = endpointOf(QStringLiteral("127.0.0.1"), v.shownPort);
    const QStringList& ips = v.status.lanIps;
    // An empty list leaves the address unset, which also keeps constFirst() off an empty list.
    // With A and B listed, a chosen B is kept, while a chosen C that is no longer listed falls
    // back to A. This runs without LAN access too, so users of the address must check bindLan()
    // themselves.
    if (!ips.isEmpty())
        v.networkAddress = chosenAddress && ips.contains(*chosenAddress) ? *chosenAddress : ips.constFirst();
    v.clientEndpoint =
        config.bindLan() && v.networkAddress ? endpointOf(*v.networkAddress, v.shownPort) : v.localEndpoint;
    // Left unset, both snippets are built without a token. LAN access alone is enough to set it,
    // even when the stored requireAuth is off.
    if (config.bindLan() || config.requireAuth())
        v.tokenForClients = config.authToken();

    v.badgeText = v.running ? QStringLiteral("运行中") : QStringLiteral("已停止");
    v.endpointLines << v.localEndpoint;
    if (config.bindLan()) {
        for (const QString& ip : ips)
            v.endpointLines << endpointOf(ip, v.shownPort);
    }
    v.showNoLanAddressNote = config.bindLan() && ips.isEmpty();
    v.showRetryBind = config.enabled() && !v.running;
    v.facts << QStringLiteral("监听范围：")
            + (config.bindLan() ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1")) + QLatin1Char(':')
            + QString::number(v.shownPort);
    v.facts << QStringLiteral("累计调用：") + QString::number(v.status.requestCount) + QStringLiteral(" 次");
    if (v.status.lastRequestAtMs)
        v.facts << QStringLiteral("最近请求：")
                + ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(*v.status.lastRequestAtMs));
    v.statusError = v.status.lastError.value_or(QString());

    v.showLanIpRow = config.bindLan() && !ips.isEmpty();
    v.showRefreshLanIpsRow = config.bindLan() && ips.isEmpty();
    v.showTokenRow = config.bindLan() || config.requireAuth();
    v.maskedToken = mcp::maskMcpToken(config.authToken());
    // The stored requireAuth is only overridden for display, so the switch shows the stored choice
    // again once LAN access is off.
    v.requireAuthShownOn = config.bindLan() || config.requireAuth();
    v.requireAuthLocked = config.bindLan();
    v.bindLanSubtitle = config.bindLan() ? QStringLiteral("已监听全部网卡，同一局域网内的电脑或手机智能体可远程连接")
                                         : QStringLiteral("仅监听本机回环地址，外部网络无法访问");
    v.requireAuthSubtitle = config.bindLan() ? QStringLiteral("开启局域网接入时强制启用访问令牌鉴权")
                                             : QStringLiteral("校验请求头中的访问令牌，防止未授权程序调用");

    // A missing token stays missing instead of becoming a masked empty text, so the shown and
    // copied snippets agree on whether there is a token.
    const std::optional<QString> maskedForClients =
        v.tokenForClients ? std::optional<QString>(mcp::maskMcpToken(*v.tokenForClients)) : std::nullopt;
    v.shownSnippet = mcp::buildMcpClientConfigJson(maskedForClients, v.clientEndpoint, format);
    v.copiedSnippet = mcp::buildMcpClientConfigJson(v.tokenForClients, v.clientEndpoint, format);
    return v;
}

QString mcpToolsHeadline(mcp::McpPermissionTier tier)
{
    return QStringLiteral("当前档位开放能力 · 已启用 ") + QString::number(mcp::mcpToolsForPermissionTier(tier).size())
        + QStringLiteral(" / 20 项");
}

QList<McpToolsSummaryLine> mcpToolsSummaryLines(mcp::McpPermissionTier tier)
{
    QList<McpToolsSummaryLine> lines = {
        {mcp::McpToolTier::read, QStringLiteral("只读查询"), 0, false,
         QStringLiteral("查询账本、账户余额、分类标签、账单明细、统计报表与数据体检结果")},
        {mcp::McpToolTier::append, QStringLiteral("新增与待确认账单"), 0, false,
         QStringLiteral("新建收支与转账记录，解析口语或通知文本并暂存待确认账单")},
        {mcp::McpToolTier::full, QStringLiteral("修改与删除"), 0, false,
         QStringLiteral("编辑或删除既有账单、确认待确认账单、维护分类标签与财务计划")},
    };
    for (McpToolsSummaryLine& line : lines) {
        // The count ignores the permission tier: a line the tier doesn't open still shows how many
        // tools it would add.
        for (const mcp::McpToolSpec& spec : mcp::mcpToolCatalogue())
            line.count += spec.tier == line.toolTier ? 1 : 0;
        line.open = mcp::mcpTierAllows(tier, line.toolTier);
    }
    return lines;
}

QString mcpPermissionTierSubtitle(mcp::McpPermissionTier tier)
{
    switch (tier) {
    case mcp::McpPermissionTier::readOnly:
        return QStringLiteral("仅开放账本、账户、流水、预算与统计只读查询，拦截全部写入与删改工具。");
    case mcp::McpPermissionTier::readAppend:
        return QStringLiteral("开放只读查询及新建账单、待确认账单、便签、心愿、分类/标签，禁止修改或删除已有数据。");
    case mcp::McpPermissionTier::fullAccess:
        return QStringLiteral("开放全部查询、新增、改单、退款、报销、预算配置与删单能力，请仅授权可信智能体。");
    }
    // Reached only by a value outside the listed tiers. With no default branch, compilers can warn
    // when a new tier has no text.
    return {};
}

Json mcpUiPayload(const QString& action, qint64 sequence, const Json& value)
{
    return Json::array({"mcp-ui", jsontext::toStd(action), sequence, value});
}

} // namespace zm::integrations
