// The integration hub's pure rules as tables: which tab a route opens and how
// the tab state follows a changing tab count; what the MCP tab shows for a
// configuration and a status (endpoints, facts, the token row, the masked
// snippet against the copied one) and its tools summary per tier; the
// friendly route names and the tester's result banner; the widget previews'
// money, tails and notices.
#include "features/integrations/integration_hub_notifier.h"
#include "features/integrations/integration_hub_rules.h"
#include "features/integrations/mcp_settings_view.h"
#include "features/integrations/url_scheme_docs.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::integrations;
using namespace zm::automation;
using mcp::McpPermissionTier;
using mcp::McpRuntimeStatus;
using mcp::McpServerConfig;

namespace {

// Sixty-four characters whose first six, 012345, and last four, cdef, differ, so the masking test
// can tell which end each visible part comes from. The snippet checks search for the whole string.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Builds the instant from local wall-clock time, because the request line in the facts shows local
// time. The expected text "2025-12-10 09:00" therefore holds in whatever time zone the test runs.
qint64 hubLocalMs(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min)).toMSecsSinceEpoch();
}

} // namespace

TEST(IntegrationHubRules, TheTabARouteOpens)
{
    // The tab is the raw text of the query, so rows can hold words, negative numbers and nothing
    // at all. The MCP and widget paths name their tab by themselves and need no query. Whatever
    // can't be used ends at tab 0.
    struct Case {
        const char* path;
        const char* tab;
        bool widgets;
        int expected;
    } cases[] = {
        {"/automation/url-scheme", "1", false, 1},  {"/automation/url-scheme", "5", false, 0},
        {"/automation/url-scheme", "-1", false, 0}, {"/automation/url-scheme", "x", false, 0},
        {"/automation/url-scheme", "", false, 0},   {"/automation/mcp", "", false, 1},
        {"/automation/widgets", "", false, 0},      {"/automation/url-scheme", "2", false, 0},
        {"/automation/widgets", "", true, 2},       {"/automation/url-scheme", "2", true, 2},
    };
    for (const Case& c : cases) {
        // Two steps are tested as one: the request is read from path and text, then held against
        // the number of tabs. Without widgets there are two tabs, so "2" is out of range and gives
        // 0; with widgets there are three, and the same "2" gives 2.
        const int count = integrationHubTabCount(c.widgets);
        EXPECT_EQ(hubTabOf(requestedHubTab(QString::fromUtf8(c.path), QString::fromUtf8(c.tab)), count), c.expected)
            << c.path << "?tab=" << c.tab << " widgets " << c.widgets;
    }
}

TEST(IntegrationHubRules, TheSelectedTabFollowsRequestsAndSurvivesACountChange)
{
    IntegrationHubNotifier hub;
    // The request is made before start, so the hub must keep it and open on tab 1 at once, not on
    // the first tab.
    hub.setRequestedTab(1);
    hub.start();
    EXPECT_EQ(hub.tabCount(), 2);
    EXPECT_EQ(hub.currentTab(), 1);
    EXPECT_FALSE(hub.showWidgetSync());

    // Widgets appear: the selected tab stays; the user goes to the widget tab.
    hub.setSupportsWidgets(true);
    EXPECT_EQ(hub.tabCount(), 3);
    EXPECT_EQ(hub.currentTab(), 1);
    // Index 2 exists only while widgets are supported, and the sync action shows only with that
    // tab selected. The next step relies on this selection to take the current tab away.
    hub.selectTab(2);
    EXPECT_TRUE(hub.showWidgetSync());

    // Widgets go: the tab no longer exists, so the first one is selected.
    hub.setSupportsWidgets(false);
    EXPECT_EQ(hub.currentTab(), 0);
    EXPECT_FALSE(hub.showWidgetSync());

    // A new request selects anew (out of range: the first); the same
    // request again changes nothing.
    hub.setRequestedTab(7);
    EXPECT_EQ(hub.currentTab(), 0);
    hub.setRequestedTab(1);
    EXPECT_EQ(hub.currentTab(), 1);
    // The user leaves the requested tab and then the same request arrives again. The hub has to
    // compare it with the last request, not with the current tab; otherwise a repeated request
    // would pull the user back to tab 1.
    hub.selectTab(0);
    hub.setRequestedTab(1);
    EXPECT_EQ(hub.currentTab(), 0);
    // Widgets are off here, so the valid indexes are 0 and 1, and the selection must stay among
    // them.
    hub.selectTab(5);
    EXPECT_EQ(hub.currentTab(), 0);
}

TEST(McpSettingsViewRules, WhatTheTabShowsForAConfigurationAndAStatus)
{
    // The port equals the one in the configurations of the running rows, and the count and time
    // feed the second and third facts. Rows without a request time expect only two facts.
    McpRuntimeStatus running;
    running.isRunning = true;
    running.port = 39179;
    running.requestCount = 3;
    running.lastRequestAtMs = hubLocalMs(2025, 12, 10, 9, 0);

    // The order of the addresses matters: the first one is the fallback when the chosen address is
    // not in the list, and the endpoint lines keep the same order after the loopback line.
    McpRuntimeStatus lanListed = running;
    lanListed.lanIps = QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")};

    // One row joins the inputs (configuration, optional status, optional chosen address) with what
    // the tab must show. An absent status stands for nothing reported yet and must read as stopped
    // with zero calls. The five flags at the end are, in order, the note about missing addresses,
    // the refresh row, the address picker, the token row and the retry action.
    struct Case {
        const char* name;
        McpServerConfig config;
        std::optional<McpRuntimeStatus> status;
        std::optional<QString> chosen;
        const char* badge;
        QStringList facts;
        QStringList endpoints;
        const char* clientEndpoint;
        bool noLanNote;
        bool refreshRow;
        bool lanIpRow;
        // Also used as the expectation for the snippets: where the token row shows, clients need
        // the authorization header, and where it is hidden, neither snippet may have a headers
        // block.
        bool tokenRow;
        // Expected only where the server is enabled and a status says it is not running. A server
        // that is switched off, or one that runs, offers no retry.
        bool retry;
    } cases[] = {
        {"stand-by before any status",
         McpServerConfig(kToken, false, 40001),
         std::nullopt,
         std::nullopt,
         "已停止",
         {QStringLiteral("监听范围：127.0.0.1:40001"), QStringLiteral("累计调用：0 次")},
         {QStringLiteral("http://127.0.0.1:40001/mcp")},
         "http://127.0.0.1:40001/mcp",
         false,
         false,
         false,
         true,
         false},
        {"running with three requests",
         McpServerConfig(kToken, true, 39179),
         running,
         std::nullopt,
         "运行中",
         {QStringLiteral("监听范围：127.0.0.1:39179"), QStringLiteral("累计调用：3 次"),
          QStringLiteral("最近请求：2025-12-10 09:00")},
         {QStringLiteral("http://127.0.0.1:39179/mcp")},
         "http://127.0.0.1:39179/mcp",
         false,
         false,
         false,
         true,
         false},
        {"LAN on without addresses",
         McpServerConfig(kToken, true, 39179, true, true),
         running,
         std::nullopt,
         "运行中",
         {QStringLiteral("监听范围：0.0.0.0:39179"), QStringLiteral("累计调用：3 次"),
          QStringLiteral("最近请求：2025-12-10 09:00")},
         {QStringLiteral("http://127.0.0.1:39179/mcp")},
         "http://127.0.0.1:39179/mcp",
         true,
         true,
         false,
         true,
         false},
        {"a chosen address no longer listed falls back to the first",
         McpServerConfig(kToken, true, 39179, true, true),
         lanListed,
         QStringLiteral("172.16.0.9"),
         "运行中",
         {QStringLiteral("监听范围：0.0.0.0:39179"), QStringLiteral("累计调用：3 次"),
          QStringLiteral("最近请求：2025-12-10 09:00")},
         {QStringLiteral("http://127.0.0.1:39179/mcp"), QStringLiteral("http://192.168.1.20:39179/mcp"),
          QStringLiteral("http://10.0.0.5:39179/mcp")},
         "http://192.168.1.20:39179/mcp",
         false,
         false,
         true,
         true,
         false},
        {"a chosen address still listed",
         McpServerConfig(kToken, true, 39179, true, true),
         lanListed,
         QStringLiteral("10.0.0.5"),
         "运行中",
         {QStringLiteral("监听范围：0.0.0.0:39179"), QStringLiteral("累计调用：3 次"),
          QStringLiteral("最近请求：2025-12-10 09:00")},
         {QStringLiteral("http://127.0.0.1:39179/mcp"), QStringLiteral("http://192.168.1.20:39179/mcp"),
          QStringLiteral("http://10.0.0.5:39179/mcp")},
         "http://10.0.0.5:39179/mcp",
         false,
         false,
         true,
         true,
         false},
        {"LAN and auth off",
         McpServerConfig(kToken, false, 39179, false, false),
         std::nullopt,
         std::nullopt,
         "已停止",
         {QStringLiteral("监听范围：127.0.0.1:39179"), QStringLiteral("累计调用：0 次")},
         {QStringLiteral("http://127.0.0.1:39179/mcp")},
         "http://127.0.0.1:39179/mcp",
         false,
         false,
         false,
         false,
         false},
        {"enabled and not running",
         McpServerConfig(kToken, true, 40002),
         McpRuntimeStatus{},
         std::nullopt,
         "已停止",
         {QStringLiteral("监听范围：127.0.0.1:40002"), QStringLiteral("累计调用：0 次")},
         {QStringLiteral("http://127.0.0.1:40002/mcp")},
         "http://127.0.0.1:40002/mcp",
         false,
         false,
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const McpSettingsView v = deriveMcpSettingsView(c.config, c.status, c.chosen, mcp::McpClientConfigFormat::http);
        EXPECT_EQ(v.badgeText, QString::fromUtf8(c.badge));
        EXPECT_EQ(v.facts, c.facts);
        EXPECT_EQ(v.endpointLines, c.endpoints);
        EXPECT_EQ(v.clientEndpoint, QString::fromUtf8(c.clientEndpoint));
        EXPECT_EQ(v.showNoLanAddressNote, c.noLanNote);
        EXPECT_EQ(v.showRefreshLanIpsRow, c.refreshRow);
        EXPECT_EQ(v.showLanIpRow, c.lanIpRow);
        EXPECT_EQ(v.showTokenRow, c.tokenRow);
        EXPECT_EQ(v.showRetryBind, c.retry);
        // The token never shows in the snippet on screen; only the copied one
        // carries it, and only when clients need it.
        EXPECT_FALSE(v.shownSnippet.contains(kToken));
        // The snippet must name the client endpoint, not merely some endpoint of the list, so that
        // what the user pastes follows the address picked.
        EXPECT_TRUE(v.shownSnippet.contains(QString::fromUtf8(c.clientEndpoint)));
        EXPECT_EQ(v.copiedSnippet.contains(kToken), c.tokenRow);
        EXPECT_EQ(v.copiedSnippet.contains(QStringLiteral("\"headers\"")), c.tokenRow);
        // The masked snippet has the headers block exactly when the copied one has it. The two may
        // differ in the token text, but not in whether a header is needed.
        EXPECT_EQ(v.shownSnippet.contains(QStringLiteral("\"headers\"")), c.tokenRow);
        if (c.tokenRow)
            EXPECT_TRUE(v.shownSnippet.contains(QStringLiteral("Bearer ") + mcp::maskMcpToken(kToken)));
    }
}

TEST(McpSettingsViewRules, TheStatusErrorAndTheSwitchTexts)
{
    // Only the error text is set, so this status also stands for a server that failed to bind its
    // port.
    McpRuntimeStatus failed;
    failed.lastError = QStringLiteral("端口 40003 启动失败，请尝试更换端口");
    // LAN access is on, which forces the token check: the switch must show on and be locked, and
    // its subtitle must give the reason instead of the usual description. The other client format
    // is used here to see its type reach the snippet.
    const McpSettingsView lan = deriveMcpSettingsView(McpServerConfig(kToken, true, 40003, true, true), failed,
                                                      std::nullopt, mcp::McpClientConfigFormat::streamableHttp);
    EXPECT_EQ(lan.statusError, *failed.lastError);
    EXPECT_TRUE(lan.requireAuthShownOn);
    EXPECT_TRUE(lan.requireAuthLocked);
    EXPECT_EQ(lan.bindLanSubtitle, QStringLiteral("已监听全部网卡，同一局域网内的电脑或手机智能体可远程连接"));
    EXPECT_EQ(lan.requireAuthSubtitle, QStringLiteral("开启局域网接入时强制启用访问令牌鉴权"));
    EXPECT_TRUE(lan.shownSnippet.contains(QStringLiteral("\"type\": \"streamableHttp\"")));

    // The counterpart with LAN and the token check both off. The switch then shows the stored
    // value and can be changed, and an absent status gives an empty error text.
    const McpSettingsView local = deriveMcpSettingsView(McpServerConfig(kToken, false, 40003, false, false),
                                                        std::nullopt, std::nullopt, mcp::McpClientConfigFormat::http);
    EXPECT_TRUE(local.statusError.isEmpty());
    EXPECT_FALSE(local.requireAuthShownOn);
    EXPECT_FALSE(local.requireAuthLocked);
    EXPECT_EQ(local.bindLanSubtitle, QStringLiteral("仅监听本机回环地址，外部网络无法访问"));
    EXPECT_EQ(local.requireAuthSubtitle, QStringLiteral("校验请求头中的访问令牌，防止未授权程序调用"));
}

TEST(McpSettingsViewRules, MaskedTokens)
{
    // Twelve characters are hidden completely, since showing six at the start and four at the end
    // would leave just two unknown. The long token gets the same twelve bullets, so the mask does
    // not tell how many characters it replaces.
    EXPECT_EQ(mcp::maskMcpToken(QStringLiteral("abcdefghijkl")), QString(12, QChar(0x2022)));
    EXPECT_EQ(mcp::maskMcpToken(kToken),
              QStringLiteral("012345") + QString(12, QChar(0x2022)) + QStringLiteral("cdef"));
}

TEST(McpSettingsViewRules, TheToolsSummaryPerTier)
{
    // Each tier includes the one below it, and the headline adds up the open groups: 7 for
    // reading, 7 + 5 = 12 with appending, 12 + 8 = 20 with full access.
    struct Case {
        McpPermissionTier tier;
        const char* headline;
        bool read, append, full;
    } cases[] = {
        {McpPermissionTier::readOnly, "当前档位开放能力 · 已启用 7 / 20 项", true, false, false},
        {McpPermissionTier::readAppend, "当前档位开放能力 · 已启用 12 / 20 项", true, true, false},
        {McpPermissionTier::fullAccess, "当前档位开放能力 · 已启用 20 / 20 项", true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mcpToolsHeadline(c.tier), QString::fromUtf8(c.headline));
        // Every tier lists the same three groups with the same counts; only the open flags change.
        // A closed group stays visible, so the user can see what a higher tier would add.
        const QList<McpToolsSummaryLine> lines = mcpToolsSummaryLines(c.tier);
        // Must stop the test on a mismatch, because the lines below index the list directly.
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0].title, QStringLiteral("只读查询"));
        EXPECT_EQ(lines[0].count, 7);
        EXPECT_EQ(lines[1].title, QStringLiteral("新增与待确认账单"));
        EXPECT_EQ(lines[1].count, 5);
        EXPECT_EQ(lines[2].title, QStringLiteral("修改与删除"));
        EXPECT_EQ(lines[2].count, 8);
        EXPECT_EQ(lines[0].open, c.read);
        EXPECT_EQ(lines[1].open, c.append);
        EXPECT_EQ(lines[2].open, c.full);
    }
}

TEST(McpSettingsViewRules, TheCommandPayload)
{
    // The dumped text is compared as a whole, which fixes the order of the parts and the JSON type
    // of the last one: a boolean stays bare, while a tier name is quoted.
    EXPECT_EQ(jsontext::dump(mcpUiPayload(QStringLiteral("enable"), 0, true)),
              QStringLiteral(R"(["mcp-ui","enable",0,true])"));
    EXPECT_EQ(jsontext::dump(mcpUiPayload(QStringLiteral("tier"), 1, "full_access")),
              QStringLiteral(R"(["mcp-ui","tier",1,"full_access"])"));
    EXPECT_EQ(jsontext::dump(urlTestPayload(2, QStringLiteral("zorvelmoor://home"))),
              QStringLiteral(R"(["url-test",2,"zorvelmoor://home"])"));
}

TEST(UrlSchemeDocsRules, FriendlyRouteLabels)
{
    // No route and a blank one share the general label, and an unknown path gets another. The
    // query is ignored when matching, as with /stats?year=2026&month=11, except that tab=drafts
    // turns the auto-bill page into the drafts list. Paths with an id, such as /assets/12, match
    // by their shape.
    const std::pair<std::optional<QString>, const char*> cases[] = {
        {std::nullopt, "应用页面"},
        {QStringLiteral("  "), "应用页面"},
        {QStringLiteral("/"), "账单明细"},
        {QStringLiteral("/calendar"), "收支日历"},
        {QStringLiteral("/stats?year=2026&month=11"), "统计总览"},
        {QStringLiteral("/automation/auto-bill?tab=drafts"), "待确认账单"},
        {QStringLiteral("/automation/auto-bill"), "智能记账"},
        {QStringLiteral("/assets/12"), "账户详情"},
        {QStringLiteral("/deposits?assetId=3"), "定期存款"},
        {QStringLiteral("/debts/4"), "借贷详情"},
        {QStringLiteral("/record/new?type=0"), "记一笔"},
        {QStringLiteral("/x"), "目标页面"},
    };
    for (const auto& [route, label] : cases)
        EXPECT_EQ(friendlyTargetRouteLabel(route), QString::fromUtf8(label))
            << route.value_or(QStringLiteral("none")).toStdString();
    EXPECT_TRUE(isShellTopLevelRoute(QStringLiteral("/")));
    EXPECT_TRUE(isShellTopLevelRoute(QStringLiteral("/stats?year=2026")));
    // Having a friendly label does not make a route top level: /calendar has one in the table
    // above and is still refused here.
    EXPECT_FALSE(isShellTopLevelRoute(QStringLiteral("/calendar")));
    // The sizes are fixed on purpose: adding or removing a documented template or parameter has to
    // be repeated here.
    EXPECT_EQ(urlSchemeTemplates().size(), 11);
    EXPECT_EQ(urlSchemeParameterDocs().size(), 17);
    EXPECT_EQ(defaultTestUri(),
              QStringLiteral("zorvelmoor://addbill?type=0&money=18.50&category=餐饮&remark=瑞幸咖啡"));
}

TEST(UrlSchemeDocsRules, TheResultBanner)
{
    // The inputs are the outcome of a run: a bill recorded, a draft added, or neither, in which
    // case the link was only parsed. A draft opens the drafts list even though no route is given,
    // and a parsed link without a route gets the general label and no button.
    struct Case {
        bool record, draft;
        std::optional<QString> route;
        std::optional<QString> book;
        const char* headline;
        const char* bookLine;
        const char* openLabel; // none: no button
        const char* openRoute;
    } cases[] = {
        {true, false, std::nullopt, QStringLiteral("日常账本"), "已成功记入账单", "所属账本：日常账本", nullptr, ""},
        {true, false, std::nullopt, QStringLiteral(" "), "已成功记入账单", "", nullptr, ""},
        {false, true, std::nullopt, std::nullopt, "已识别并加入待确认账单", "", "查看待确认账单",
         "/automation/auto-bill?tab=drafts"},
        {false, false, QStringLiteral("/"), std::nullopt, "链接解析成功，可前往「账单明细」", "", "前往目标页面", "/"},
        {false, false, QStringLiteral("/automation/auto-bill?tab=drafts"), std::nullopt,
         "链接解析成功，可前往「待确认账单」", "", "查看待确认账单", "/automation/auto-bill?tab=drafts"},
        {false, false, std::nullopt, std::nullopt, "链接解析成功，可前往「应用页面」", "", nullptr, ""},
    };
    for (const Case& c : cases) {
        // A book name of spaces counts as none, so the line is left out instead of showing a bare
        // prefix.
        const UrlRunBanner b = urlRunBannerOf(c.record, c.draft, c.route, c.book);
        EXPECT_EQ(b.headline, QString::fromUtf8(c.headline));
        EXPECT_EQ(b.bookLine, QString::fromUtf8(c.bookLine));
        EXPECT_EQ(b.showOpenButton, c.openLabel != nullptr) << c.headline;
        // Label and route are compared only where a button is expected; the empty route in the
        // other rows is a filler.
        if (c.openLabel) {
            EXPECT_EQ(b.openLabel, QString::fromUtf8(c.openLabel));
            EXPECT_EQ(b.openRoute, QString::fromUtf8(c.openRoute));
        }
    }
}

TEST(WidgetPreviewRules, MoneyTailsAndPendingDrafts)
{
    // The hidden amount passes through without a currency sign, and a minus goes in front of the
    // sign, not between sign and digits.
    const std::pair<const char*, const char*> money[] = {{"****", "****"}, {"-12.00", "-¥12.00"}, {"8.50", "¥8.50"}};
    for (const auto& [in, out] : money)
        EXPECT_EQ(formatWidgetMoney(QString::fromUtf8(in)), QString::fromUtf8(out));

    WidgetSnapshotPayload noBudget = WidgetSnapshotPayload::empty(false, 0);
    // Amounts are in minor units with two decimals, so -1200 reads -12.00.
    noBudget.periodBalanceMinor = -1200;
    EXPECT_EQ(monthSummaryTail(noBudget), QStringLiteral("结余 -¥12.00"));
    WidgetSnapshotPayload budget = noBudget;
    // The balance of -1200 is still in the payload, so this shows that a remaining budget takes
    // precedence over it: 850 reads 8.50 and the balance is not mentioned.
    budget.budgetRemainingMinor = BigInt(850);
    EXPECT_EQ(monthSummaryTail(budget), QStringLiteral("预算剩余 ¥8.50"));
    // An empty payload made with hidden amounts must show asterisks, not a zero that looks like a
    // real balance.
    WidgetSnapshotPayload hidden = WidgetSnapshotPayload::empty(true, 0);
    EXPECT_EQ(monthSummaryTail(hidden), QStringLiteral("结余 ****"));

    EXPECT_EQ(smartQuickPendingText(0), QStringLiteral("无待确认"));
    EXPECT_EQ(smartQuickPendingText(3), QStringLiteral("待确认 3"));
    // The limit is inclusive at 360. A negative width takes the one-row form as well, although it
    // is below the limit.
    EXPECT_FALSE(monthBarUsesOneRow(359));
    EXPECT_TRUE(monthBarUsesOneRow(360));
    EXPECT_TRUE(monthBarUsesOneRow(-1));
}

TEST(WidgetPreviewRules, SyncAndPinNotices)
{
    EXPECT_EQ(widgetSyncNotice(false, false), QStringLiteral("已刷新小组件实时预览数据"));
    EXPECT_EQ(widgetSyncNotice(true, false), QStringLiteral("已同步最新账本数据到桌面小组件"));
    // The platform is recognised from its label here, as the flag is false. The next check shows
    // the flag alone is enough, even with an empty label.
    EXPECT_EQ(widgetSyncNotice(true, isServiceCardPlatform(false, QStringLiteral("HarmonyOS 服务卡片"))),
              QStringLiteral("已同步最新账本数据到桌面服务卡片"));
    EXPECT_TRUE(isServiceCardPlatform(true, QString()));
    EXPECT_FALSE(isServiceCardPlatform(false, QStringLiteral("系统桌面")));
    // The name of the widget appears only when a pin request was started. When pinning isn't
    // possible the user gets manual instructions, and the second argument picks those for service
    // cards.
    EXPECT_EQ(widgetPinNotice(true, false, QStringLiteral("快捷记账")),
              QStringLiteral("已发起“快捷记账”添加请求，请在系统弹窗中确认"));
    EXPECT_EQ(widgetPinNotice(false, false, QStringLiteral("快捷记账")),
              QStringLiteral("当前桌面环境不支持直接固定，请长按手机桌面空白处手动添加“Brisaleth”小组件"));
    EXPECT_EQ(widgetPinNotice(false, true, QStringLiteral("快捷记账")),
              QStringLiteral("请返回桌面双指捏合或长按“Brisaleth”图标 → 服务卡片，手动添加万能卡片"));
}

} // namespace zm::test
