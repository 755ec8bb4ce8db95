// The integration hub in the assembled application at 1280×800 and 600×900:
// the routes and their tabs, the refresh action of the widget tab, Escape on
// a centred modal and on a page; the MCP tab with the real server on a free
// loopback port (switches, both sheets, the pickers, the copies read back
// from the clipboard, the token reset, the confirmation before the token
// check goes off); the link tester acting for real; the widget tab with the
// desktop override off on a platform with home-screen widgets.
//
// With ZM_SCREENSHOT_DIR set, the test also saves screenshots there.
#include "screens/screen_app.h"

#include "data/mcp/mcp_http_test_client.h"
#include "features/integrations/integrations_public.h"
#include "features/framework/router.h"
#include "features/framework/shell_messages.h"

#include <QClipboard>
#include <QTcpServer>

using namespace zm;
using zm::screens::shownOnScreen;

namespace {

// Port 0 asks the system for an unused port. The probe has to be gone before the server under test
// binds the number, and returning from here destroys it and closes its socket.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The slots are thin: they start the application at a size and hand over to the flow methods,
// which act through the window and then compare the page with the service, the clipboard or the
// database. By default a failed check in a helper returns from that helper alone, so the caller
// carries on with the test already marked as failed.
class IntegrationHubScreenTest : public screens::ScreenTest {
    Q_OBJECT

    QString suffix() const { return QStringLiteral("-%1x%2").arg(m_window->width()).arg(m_window->height()); }
    // Reads the text of the message shown now, so compare it right after the action that should
    // have raised it; a later action may replace it.
    QString lastMessage() { return m_parts.root->messages()->text(); }
    QString clipboard() { return QGuiApplication::clipboard()->text(); }
    fw::Router* router() { return m_parts.scope->router(); }

    // The account is seeded before the start so that the application opens onto existing data. A
    // width under 1000 also turns the desktop override off: the 600 run gets the narrow layout,
    // while the 1280 run keeps whatever the start chose.
    void startAt(int width, int height)
    {
        screens::seedApplicationDatabase([](test::LedgerBuilder& b) { b.account(QStringLiteral("现金"), 100000); });
        QVERIFY(start(width, height));
        if (width < 1000) {
            m_parts.adaptive->setDesktopOverride(false);
            QVERIFY(waitSettled());
        }
    }
    // Pushes the location on top of the current route, which is what lets closeHub() return by
    // popping. Building the page may take a while, hence the 10 seconds.
    void openHub(const QString& location)
    {
        router()->push(location);
        QTRY_VERIFY_WITH_TIMEOUT(item("external_integration_hub_page"), 10000);
        QVERIFY(waitSettled());
    }
    // Waits until the page item is really gone. Otherwise the next openHub() could find the old
    // page, take it for the new one and check the wrong tab.
    void closeHub()
    {
        router()->pop();
        QVERIFY(waitSettled());
        QTRY_VERIFY(!item("external_integration_hub_page"));
    }
    // Index of the selected tab: 0 is the link page, 1 the MCP settings and 2 the widgets where
    // that tab exists. The hub must be open, since the tabs item is used without a null check.
    int shownTab() { return item("ext_hub_tabs")->property("value").toInt(); }
    // Read from the application's own container, so the checks see the service that the page's
    // switches act on, not a second one.
    McpServerServicePtr server() { return run(m_parts.scope->container()->read(mcpServerServiceProvider)); }
    // Looks the token up again on each call. A flow that needs the value from before a reset has
    // to keep its own copy.
    QString token() { return server()->cachedConfig()->authToken(); }
    // Sends one hand-written HTTP request and returns the status, or 0 when no answer comes, which
    // matches neither 200 nor 401. An empty bearer still sends the authorization header, with
    // nothing after "Bearer ".
    int ping(quint16 port, const QString& bearer)
    {
        test::RawHttpClient client(QHostAddress::LocalHost, port);
        const QByteArray body = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
        client.send("POST /mcp HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-type: application/json\r\nauthorization: Bearer "
                    + bearer.toUtf8() + "\r\ncontent-length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        const auto answer = client.next();
        return answer ? answer->status : 0;
    }
    // A missing row gives an empty string, so a comparison with the expected value fails with a
    // readable message instead of crashing on null.
    QString valueOf(const char* row)
    {
        QQuickItem* it = item(row);
        return it ? it->property("valueText").toString() : QString();
    }
    // Counts by the remark that template 4 carries, so records booked with another remark do not
    // disturb the number.
    qint64 records() { return scalar(QStringLiteral("SELECT count(*) FROM record WHERE remark = '瑞幸咖啡'")); }

    // ---- the flows, each at the window's size ----
    void walkTheTabs()
    {
        // Here the hub has two tabs, so the valid indexes are 0 and 1. Anything else falls back to
        // 0 and is not clamped to the nearest: tab=5 opens tab 0, not tab 1. The widgets route and
        // tab=2 fall back the same way because their tab is not offered.
        const std::pair<const char*, int> cases[] = {
            {"/automation/url-scheme?tab=1", 1},
            {"/automation/url-scheme?tab=5", 0},
            {"/automation/url-scheme?tab=-1", 0},
            {"/automation/url-scheme?tab=x", 0},
            {"/automation/mcp", 1},
            {"/automation/widgets", 0},
            {"/automation/url-scheme?tab=2", 0},
        };
        for (const auto& [location, tab] : cases) {
            openHub(QString::fromUtf8(location));
            QCOMPARE(shownTab(), tab);
            QVERIFY2(shownOnScreen(item(tab == 1 ? "mcp_settings_page" : "url_scheme_page")), location);
            QVERIFY(!item("widget_sync_button"));
            QVERIFY(!item("ext_hub_tab_widgets"));
            // Leaving the hub between rounds makes the next location open a new page, so its tab
            // comes from the route and not from the selection left behind.
            closeHub();
        }
    }

    // One long sequence in which later steps rely on earlier ones: the port is saved while the
    // server is stopped, the requests need it running, and the tokenless request needs the check
    // turned off. Keep the order when adding steps.
    void runTheMcpTab()
    {
        const quint16 port = freeLoopbackPort();
        openHub(QStringLiteral("/automation/mcp"));
        m_scrollBeforeClick = true;
        QCOMPARE(textOf("mcp_status_badge"), QStringLiteral("已停止"));
        QVERIFY(textOf("mcp_status_facts").contains(QStringLiteral("累计调用：0 次")));

        // The port sheet: refusals stay in the sheet, a free port is taken.
        click("mcp_port_tile");
        QTRY_VERIFY(item("mcp_port_input"));
        // 1023 and 65536 lie just outside the accepted range of 1024 to 65535. "8080a" is not an
        // integer at all and gets its own message.
        const std::pair<const char*, const char*> refusals[] = {
            {"1023", "端口号须在 1024 到 65535 之间"},
            {"65536", "端口号须在 1024 到 65535 之间"},
            {"8080a", "请输入 1024 至 65535 之间的整数端口号"},
        };
        for (const auto& [text, refusal] : refusals) {
            replaceText("mcp_port_input", QString::fromUtf8(text));
            click("mcp_port_save_button");
            QCOMPARE(textOf("mcp_port_error"), QString::fromUtf8(refusal));
            QVERIFY(item("mcp_port_input"));
        }
        saveShot(QStringLiteral("hub-mcp-port-sheet") + suffix());
        replaceText("mcp_port_input", QString::number(port));
        click("mcp_port_save_button");
        QTRY_VERIFY(!item("mcp_port_input"));
        QVERIFY(waitSettled());
        // The row behind the sheet must show the saved port too, not just the closed sheet.
        QCOMPARE(valueOf("mcp_port_tile"), QString::number(port));

        // On: listening on that port.
        click("mcp_enable_switch");
        QVERIFY(waitSettled());
        QTRY_COMPARE(textOf("mcp_status_badge"), QStringLiteral("运行中"));
        QCOMPARE(textOf("mcp_endpoint_0"), QStringLiteral("http://127.0.0.1:%1/mcp").arg(port));
        // The badge and the address are only text; the service's own port and a real request show
        // that something is listening.
        QCOMPARE(server()->listeningPort(), port);
        QCOMPARE(ping(port, token()), 200);
        QVERIFY(waitSettled());
        // The ping above is the one call counted, taking the total from 0 to 1. Another request
        // added before this line would change the expected number.
        QTRY_VERIFY(textOf("mcp_status_facts").contains(QStringLiteral("累计调用：1 次")));

        // The tier picker.
        QCOMPARE(valueOf("mcp_permission_tier_segmented"), QStringLiteral("查询 + 新增"));
        QCOMPARE(textOf("mcp_tools_headline"), QStringLiteral("当前档位开放能力 · 已启用 12 / 20 项"));
        QCOMPARE(textOf("mcp_tools_badge_2"), QStringLiteral("未开放"));
        // Full access opens the remaining 8 tools, from 12 to 20 of 20, so the badge with index 2
        // changes from closed to open and the warning appears.
        pickOption("mcp_permission_tier_segmented", QStringLiteral("mcp_permission_tier_option_full_access"));
        QVERIFY(waitSettled());
        QCOMPARE(valueOf("mcp_permission_tier_segmented"), QStringLiteral("完整读写"));
        QVERIFY(shownOnScreen(item("mcp_full_access_warning")));
        QCOMPARE(textOf("mcp_tools_headline"), QStringLiteral("当前档位开放能力 · 已启用 20 / 20 项"));
        QCOMPARE(textOf("mcp_tools_badge_2"), QStringLiteral("已开放"));

        // The client format picker and the copies: the snippet shown is
        // masked, the one copied holds the token.
        pickOption("mcp_client_format_select", QStringLiteral("mcp_client_format_option_streamableHttp"));
        const QString shown = textOf("mcp_client_config_snippet");
        QVERIFY(shown.contains(QStringLiteral("\"type\": \"streamableHttp\"")));
        QVERIFY(!shown.contains(token()));
        click("mcp_copy_client_config_button");
        // The closing quote is part of the expected text, so a token with anything appended to it
        // would not match.
        QVERIFY(clipboard().contains(QStringLiteral("\"Authorization\": \"Bearer ") + token() + QLatin1Char('"')));
        QVERIFY(clipboard().contains(QStringLiteral("http://127.0.0.1:%1/mcp").arg(port)));
        QCOMPARE(lastMessage(), QStringLiteral("已复制 MCP 客户端配置 JSON"));
        click("mcp_endpoint_copy_0");
        QCOMPARE(clipboard(), QStringLiteral("http://127.0.0.1:%1/mcp").arg(port));
        QCOMPARE(lastMessage(), QStringLiteral("已复制 MCP 接口地址"));
        scrollTo("mcp_status_card");
        // The page scrolls: its cards end before the scroll bar begins.
        {
            QQuickItem* card = item("mcp_status_card");
            QQuickItem* bar = screens::findItem(m_window, QStringLiteral("mcp_settings_scroll_bar"));
            QVERIFY(card && bar);
            // Both edges are converted to scene coordinates, because an item's own x counts from
            // its parent and the two could not be compared directly.
            const qreal cardRight = card->mapToScene(QPointF(card->width(), 0)).x();
            const qreal barLeft = bar->mapToScene(QPointF(0, 0)).x();
            QVERIFY2(cardRight <= barLeft, qPrintable(QStringLiteral("%1 > %2").arg(cardRight).arg(barLeft)));
        }
        saveShot(QStringLiteral("hub-mcp") + suffix());

        // The token sheet: masked until revealed, copied whole, reset for real.
        const QString old = token();
        click("mcp_token_tile");
        QTRY_VERIFY(item("mcp_token_value_text"));
        // The mask keeps the first 6 and the last 4 characters around 12 bullets (U+2022), so it
        // is 22 characters long whatever the token's length.
        QCOMPARE(textOf("mcp_token_value_text"), old.left(6) + QString(12, QChar(0x2022)) + old.right(4));
        // Clears the message left by the copies above so that it does not show in the screenshot.
        m_parts.root->messages()->clearAll();
        saveShot(QStringLiteral("hub-mcp-token-sheet") + suffix());
        click("mcp_token_visibility_button");
        QCOMPARE(textOf("mcp_token_value_text"), old);
        click("mcp_token_copy_button");
        QCOMPARE(clipboard(), old);
        QCOMPARE(lastMessage(), QStringLiteral("已复制 访问令牌"));
        click("mcp_token_regenerate_button");
        QTRY_VERIFY(item("mcp_token_regenerate_confirm_button"));
        click("mcp_token_regenerate_confirm_button");
        QVERIFY(waitSettled());
        QTRY_VERIFY(token() != old);
        QCOMPARE(lastMessage(), QStringLiteral("已生成新的 MCP 访问令牌"));
        QCOMPARE(textOf("mcp_token_value_text"), token());
        // The server keeps running through the reset: it refuses the old token with 401 and
        // accepts the new one without being switched off and on.
        QCOMPARE(ping(port, old), 401);
        QCOMPARE(ping(port, token()), 200);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item("mcp_token_value_text"));
        QVERIFY(waitSettled());
        // The row outside the sheet has to follow the reset as well, with the same 6 + 12 + 4
        // mask.
        QCOMPARE(valueOf("mcp_token_tile"), token().left(6) + QString(12, QChar(0x2022)) + token().right(4));

        // Turning the token check off asks first; declining changes nothing.
        click("mcp_require_auth_switch");
        QTRY_VERIFY(item("zorvel-confirm-cancel"));
        QCOMPARE(textOf("zorvel-confirm-title"), QStringLiteral("关闭访问令牌鉴权？"));
        click("zorvel-confirm-cancel");
        QVERIFY(waitSettled());
        QVERIFY(server()->cachedConfig()->requireAuth());
        // The click alone must not leave the switch off: after declining, the control has to agree
        // with the configuration, which still requires the token.
        QVERIFY(item("mcp_require_auth_switch")->property("checked").toBool());
        click("mcp_require_auth_switch");
        confirmAsk();
        QVERIFY(waitSettled());
        QTRY_VERIFY(!server()->cachedConfig()->requireAuth());
        // With the check off there is no token to manage or send, so the row goes away and the
        // client snippet loses its headers.
        QVERIFY(!item("mcp_token_tile"));
        QVERIFY(!textOf("mcp_client_config_snippet").contains(QStringLiteral("headers")));
        QCOMPARE(ping(port, QString()), 200);

        // Off: nothing listens.
        click("mcp_enable_switch");
        QVERIFY(waitSettled());
        QTRY_COMPARE(textOf("mcp_status_badge"), QStringLiteral("已停止"));
        // Port 0 stands for no listener. The cast gives QCOMPARE two operands of the same type.
        QCOMPARE(server()->listeningPort(), quint16(0));
        m_scrollBeforeClick = false;
    }

    // Expects a database without records from template 4, which holds because the application data
    // is cleared after each test row. It closes the hub at the end so that the next flow can open
    // its own.
    void runTheLinkTester()
    {
        openHub(QStringLiteral("/automation/url-scheme"));
        // What the host answers about links here, not a promise for every
        // platform.
        QTRY_VERIFY2(textOf("url_scheme_support_text").startsWith(QStringLiteral("本机：")),
                     qPrintable(textOf("url_scheme_support_text")));
        QVERIFY(!textOf("url_scheme_support_text").contains(QStringLiteral("Android")));
        saveShot(QStringLiteral("hub-url-scheme") + suffix());
        m_scrollBeforeClick = true;
        // Template 4 is in the field at first; each run books a record.
        QCOMPARE(textOf("url_scheme_test_input"),
                 QStringLiteral("zorvelmoor://addbill?type=0&money=18.50&category=餐饮&remark=瑞幸咖啡"));
        click("url_scheme_execute_button");
        QVERIFY(waitSettled());
        QTRY_COMPARE(textOf("url_scheme_result_headline"), QStringLiteral("已成功记入账单"));
        QCOMPARE(textOf("url_scheme_result_book"), QStringLiteral("所属账本：日常账本"));
        // A booked record is a finished result, so no button to another page is offered, unlike
        // the drafts and home links further down.
        QVERIFY(!item("url_scheme_open_route_button"));
        QCOMPARE(records(), qint64(1));
        saveShot(QStringLiteral("hub-url-scheme-result") + suffix());
        click("url_scheme_execute_button");
        QVERIFY(waitSettled());
        // Running the same link again books a second record; equal links are not merged, so the
        // count goes from 1 to 2.
        QTRY_COMPARE(records(), qint64(2));

        // A refusal, then a template that clears it.
        replaceText("url_scheme_test_input", QStringLiteral("https://x"));
        click("url_scheme_execute_button");
        QVERIFY(waitSettled());
        QCOMPARE(textOf("url_scheme_result_error"), QStringLiteral("不支持的协议头：https（仅支持 zorvelmoor://）"));
        QVERIFY(!item("url_scheme_result_success"));
        replaceText("url_scheme_test_input", QStringLiteral("zorvelmoor://foo"));
        click("url_scheme_execute_button");
        QVERIFY(waitSettled());
        // The scheme is right this time and the action is unknown, which is a different refusal
        // from the foreign scheme above.
        QCOMPARE(textOf("url_scheme_result_error"), QStringLiteral("不支持的 URL 动作：foo"));
        // Filling in a template replaces the text and also removes the previous error, without
        // running the link.
        click("url_template_fill_5");
        QVERIFY(waitSettled());
        QCOMPARE(textOf("url_scheme_test_input"),
                 QStringLiteral("zorvelmoor://addbill?type=2&money=1000.00&fee=1.00"
                                "&asset1=储蓄卡&asset2=信用卡&remark=信用卡还款"));
        QVERIFY(!item("url_scheme_result_error"));
        replaceText("url_scheme_test_input", QString());
        click("url_scheme_execute_button");
        QVERIFY(waitSettled());
        QCOMPARE(textOf("url_scheme_result_error"), QStringLiteral("URL 链接不能为空"));

        // The copies: the field's trimmed text, a template's link.
        replaceText("url_scheme_test_input", QStringLiteral("  zorvelmoor://drafts  "));
        click("url_scheme_copy_current_button");
        QCOMPARE(clipboard(), QStringLiteral("zorvelmoor://drafts"));
        QCOMPARE(lastMessage(), QStringLiteral("已复制当前调试链接"));
        click("url_template_copy_1");
        QCOMPARE(clipboard(), QStringLiteral("zorvelmoor://calendar"));
        QCOMPARE(lastMessage(), QStringLiteral("已复制协议链接"));

        // "zorvelmoor://drafts" offers the drafts; the home link goes home.
        click("url_scheme_execute_button");
        QVERIFY(waitSettled());
        QCOMPARE(textOf("url_scheme_open_route_button"), QStringLiteral("查看待确认账单"));
        click("url_template_fill_0");
        click("url_scheme_execute_button");
        QVERIFY(waitSettled());
        // Running a link that leads to a page only reports the target. The move itself waits for
        // the button, which theHomeLinkGoesToTheHomeBranch() presses.
        QCOMPARE(textOf("url_scheme_result_headline"), QStringLiteral("链接解析成功，可前往「账单明细」"));
        QCOMPARE(textOf("url_scheme_open_route_button"), QStringLiteral("前往目标页面"));
        m_scrollBeforeClick = false;
        closeHub();
    }

    // Template 7 adds a bill to the drafts instead of booking it, and its button then leads to the
    // page that lists them.
    void openTheDraftsFromATemplate()
    {
        openHub(QStringLiteral("/automation/url-scheme"));
        m_scrollBeforeClick = true;
        click("url_template_fill_7");
        click("url_scheme_execute_button");
        QVERIFY(waitSettled());
        QTRY_COMPARE(textOf("url_scheme_result_headline"), QStringLiteral("已识别并加入待确认账单"));
        QCOMPARE(textOf("url_scheme_open_route_button"), QStringLiteral("查看待确认账单"));
        click("url_scheme_open_route_button");
        QTRY_VERIFY_WITH_TIMEOUT(item("auto_bill_page"), 10000);
        QVERIFY(waitSettled());
        // The page opens on tab 1, not on its first tab.
        QCOMPARE(item("auto_bill_tabs")->property("value").toInt(), 1);
        m_scrollBeforeClick = false;
    }

private slots:
    void initTestCase() { screens::clearApplicationData(); }
    // Runs after each data row too. The application is closed before its data is removed, so that
    // it is not still using the files, and the next row starts from nothing.
    void cleanup()
    {
        close();
        screens::clearApplicationData();
    }

    // The two widths lie on either side of the 1000 limit in startAt(), so one row runs with the
    // desktop override off. The column names must match those given to QFETCH in the tests that
    // share this table.
    void theRoutesOpenTheirTabs_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("desktop") << 1280 << 800;
        QTest::newRow("narrow") << 600 << 900;
    }
    void theRoutesOpenTheirTabs()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        startAt(width, height);
        walkTheTabs();
    }

    void escapeClosesTheCentredModalOnly()
    {
        startAt(1280, 800);
        // At 860 by 740 the modal is smaller than the 1280 by 800 window, so it floats over the
        // page below.
        router()->pushDesktopModal(QStringLiteral("/automation/url-scheme?tab=1"), 860, 740);
        QTRY_VERIFY_WITH_TIMEOUT(item("external_integration_hub_page"), 10000);
        QVERIFY(waitSettled());
        QCOMPARE(shownTab(), 1);
        QTest::keyClick(m_window, Qt::Key_Escape);
        // An empty root stack means that the modal's route is gone, not merely hidden.
        QTRY_COMPARE(router()->rootStack()->rowCount(), 0);
        QVERIFY(waitSettled());

        // On the more hub's workspace the page is no modal: Escape leaves it.
        router()->go(QStringLiteral("/workspace?target=%2Fautomation%2Fmcp"));
        QTRY_VERIFY_WITH_TIMEOUT(item("mcp_settings_page"), 10000);
        QVERIFY(waitSettled());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(waitSettled());
        // Escape had nothing to close here, so the page must still be visible after the window has
        // settled.
        QVERIFY(shownOnScreen(item("mcp_settings_page")));
    }

    // Qt Test finds a test's rows by the slot name plus "_data", so a test that shares the table
    // needs a forwarding slot of its own.
    void theMcpTab_data() { theRoutesOpenTheirTabs_data(); }
    void theMcpTab()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        startAt(width, height);
        runTheMcpTab();
    }

    void theLinkTester_data() { theRoutesOpenTheirTabs_data(); }
    void theLinkTester()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        startAt(width, height);
        runTheLinkTester();
        openTheDraftsFromATemplate();
    }

    // Starts from the statistics route so that ending on the home branch is a real change. The
    // empty root stack shows that the button also removed the hub, without closeHub().
    void theHomeLinkGoesToTheHomeBranch()
    {
        startAt(1280, 800);
        router()->go(QStringLiteral("/stats"));
        QVERIFY(waitSettled());
        openHub(QStringLiteral("/automation/url-scheme"));
        m_scrollBeforeClick = true;
        click("url_template_fill_0");
        click("url_scheme_execute_button");
        QVERIFY(waitSettled());
        QTRY_COMPARE(textOf("url_scheme_open_route_button"), QStringLiteral("前往目标页面"));
        click("url_scheme_open_route_button");
        QVERIFY(waitSettled());
        QTRY_COMPARE(router()->currentBranch(), fw::ShellBranch::home);
        QCOMPARE(router()->rootStack()->rowCount(), 0);
        m_scrollBeforeClick = false;
    }

    void theWidgetTabWhereWidgetsExist_data() { theRoutesOpenTheirTabs_data(); }
    void theWidgetTabWhereWidgetsExist()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        startAt(width, height);
        // The widget tab needs both the platform and the override off. startAt() turns the
        // override off only for the narrow row, so it is set again here for the 1280 one.
        m_parts.adaptive->setPlatform(QStringLiteral("android"));
        m_parts.adaptive->setDesktopOverride(false);
        QVERIFY(waitSettled());

        openHub(QStringLiteral("/automation/widgets"));
        // The same location opened tab 0 in walkTheTabs(); with the third tab present it now
        // selects index 2.
        QCOMPARE(shownTab(), 2);
        QVERIFY(shownOnScreen(item("desktop_widgets_page")));
        QVERIFY(shownOnScreen(item("widget_capability_banner")));
        QCOMPARE(textOf("widget_capability_message"), automation::kDesktopWidgetsUnsupportedMessage);
        // The tab is offered, yet this host cannot pin widgets: the four kinds keep a disabled
        // button that says so, and none is marked as placed.
        for (const char* kind : {"quick_add", "month_summary", "month_bar", "smart_quick"}) {
            QQuickItem* pin = item(qPrintable(QStringLiteral("widget_pin_") + QString::fromUtf8(kind)));
            QVERIFY2(pin, kind);
            QCOMPARE(pin->property("text").toString(), QStringLiteral("当前平台不支持"));
            QVERIFY(!pin->isEnabled());
            QVERIFY(!item(qPrintable(QStringLiteral("widget_placed_") + QString::fromUtf8(kind))));
        }
        QCOMPARE(textOf("widget_smart_quick_pending"), QStringLiteral("无待确认"));
        saveShot(QStringLiteral("hub-widgets") + suffix());

        // The refresh action syncs; it is disabled while the sync runs.
        QQuickItem* sync = item("widget_sync_button");
        QVERIFY(shownOnScreen(sync));
        // The spy has to exist before the click, or it would miss the change to disabled and count
        // one signal instead of two.
        QSignalSpy enabled(sync, SIGNAL(enabledChanged()));
        click("widget_sync_button");
        QVERIFY(waitSettled());
        QCOMPARE(lastMessage(), QStringLiteral("已刷新小组件实时预览数据"));
        QCOMPARE(enabled.size(), 2); // off while syncing, on again
        QVERIFY(sync->isEnabled());

        // Another tab removes it; a count change keeps the tab selected.
        click("ext_hub_tab_mcp");
        QVERIFY(waitSettled());
        QVERIFY(!item("widget_sync_button"));
        // Turning the override on takes the tabs from three to two, and turning it off brings the
        // third back. Index 1 is valid in both cases, so the selection must stay on the MCP tab.
        m_parts.adaptive->setDesktopOverride(true);
        QVERIFY(waitSettled());
        QVERIFY(!item("ext_hub_tab_widgets"));
        QCOMPARE(shownTab(), 1);
        m_parts.adaptive->setDesktopOverride(false);
        QVERIFY(waitSettled());
        QVERIFY(item("ext_hub_tab_widgets"));
        QCOMPARE(shownTab(), 1);
    }
};

} // namespace

ZM_SCREEN_TEST_MAIN(IntegrationHubScreenTest)
#include "integration_hub_screen_test.moc"
