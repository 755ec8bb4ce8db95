// The integration hub's view models over a real ledger file and the real
// agent server on free loopback ports (the clock fixed at 2025-12-10 09:00):
// the MCP tab's changes (one at a time, fresh command ids, the port rules, a
// port held by another socket, the server's own error, the token reset that
// really replaces the token, a failing reset), the link tester's runs (a
// second run books a second record, a failing widget push never shows as an
// error, the refusals) and the widget tab's sync and pin outcomes over stub
// widget hosts.
#include "features/integrations/desktop_widgets_notifier.h"
#include "features/integrations/mcp_settings_notifier.h"
#include "features/integrations/url_scheme_notifier.h"

#include "data/automation/app_widget_bridge.h"
#include "data/db/preferences.h"
#include "data/mcp/mcp_http_test_client.h"
#include "platform/credential_store.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/integrations/integrations_public.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::integrations;
using namespace zm::automation;

namespace {

// Built from a date and time with no zone, so it is nine in the morning by the local clock of
// whatever machine runs the tests, and the calendar day stays the tenth everywhere.
const qint64 kHubNowMs = QDateTime(QDate(2025, 12, 10), QTime(9, 0)).toMSecsSinceEpoch();

// Port 0 lets the system pick a port that is free at this moment. The probe closes when the
// function returns, which frees the number for the test to bind; nothing reserves it in between.
quint16 hubFreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The status of a ping POSTed to the server on `port` with `token`.
int pingStatus(quint16 port, const QString& token)
{
    // Goes over a real socket, so the status comes from the listener itself and not from what the
    // service object reports about its state.
    RawHttpClient client(QHostAddress::LocalHost, port);
    const QByteArray body = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    client.send("POST /mcp HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-type: application/json\r\nauthorization: Bearer "
                + token.toUtf8() + "\r\ncontent-length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    const auto answer = client.next();
    // No answer gives 0, which is no HTTP status, so a comparison with 200 or 401 fails plainly
    // instead of dereferencing an empty optional.
    return answer ? answer->status : 0;
}

// A widget host whose capability, answers and counts a test chooses.
class StubWidgetBridge : public InMemoryAppWidgetBridge {
public:
    // With no counts passed, the host reports that no widget is placed.
    StubWidgetBridge(settings::Capability capability, bool acceptPins, WidgetCounts counts = {})
        : InMemoryAppWidgetBridge(std::move(capability)), m_accept(acceptPins), m_placed(std::move(counts))
    {}
    // Counts the push and lets the in-memory base handle the payload, but answers with the counts
    // the test chose, so a sync and a plain read of the counts agree.
    WidgetCounts updateSnapshot(const WidgetSnapshotPayload& payload) override
    {
        ++pushes;
        InMemoryAppWidgetBridge::updateSnapshot(payload);
        return m_placed;
    }
    WidgetCounts getActiveWidgetCounts() const override { return m_placed; }
    // The kind is ignored: the host takes or declines each pin request according to the
    // constructor's flag.
    bool requestPinWidget(DesktopWidgetKind) override { return m_accept; }
    int pushes = 0;

private:
    bool m_accept;
    WidgetCounts m_placed;
};

// A widget host that shows widgets but fails every push.
class BrokenWidgetBridge : public InMemoryAppWidgetBridge {
public:
    // The count goes up before the throw, so a failed push is still counted as an attempt.
    WidgetCounts updateSnapshot(const WidgetSnapshotPayload&) override
    {
        ++pushes;
        throw std::runtime_error("the widget host went away");
    }
    int pushes = 0;
};

// Joins one ledger file, one provider container and the three view models. A test attaches just
// the view models it needs, after any provider override it wants them to see. The server and the
// widget host live in the container, so a test can reach them behind a view model's back.
class IntegrationHubNotifiersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildLedger(database, [](LedgerBuilder& b) { b.account(QStringLiteral("现金"), 10000); });
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        // Database, credential store and lock check go in before any view model is attached, so
        // the first provider read already finds them.
        fw::ScreenInputs::injectDatabase(scope->container(), database);
        // Keeps the access token in memory, away from the credential store of the machine that
        // runs the tests.
        scope->container()->setState(backupCredentialStoreProvider, std::shared_ptr<platform::CredentialStore>(store));
        // The app lock's check: never locked.
        scope->container()->setState(
            appLockCheckProvider,
            automation::WidgetSnapshotService::LockCheck([]() -> QCoro::Task<bool> { co_return false; }));
    }
    // Takes things down from the outside in: view models leave the container, the server is
    // disposed, running work drains, then the container goes and the database closes last. Closing
    // the database sooner would pull it from under work still in flight.
    void TearDown() override
    {
        mcp.setContainer(nullptr);
        links.setContainer(nullptr);
        widgets.setContainer(nullptr);
        // Reading the provider would create the service, so tests that never touched the server
        // skip this step.
        if (scope->container()->exists(mcpServerServiceProvider.id()))
            await(server()->dispose());
        settle();
        scope.reset();
        // Objects handed to deleteLater wait for an event loop; this runs their deletion now,
        // while the database they may refer to is still open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        await(database->close());
    }
    // Waits in the order the effects travel: first the view models' own work, then the delivery of
    // the database's change notices, then the providers those notices woke. Checking the container
    // first could find it idle before a notice had reached it.
    void settle()
    {
        waitUntil([this] { return !mcp.busy() && !links.running() && !widgets.syncing(); }, 10000);
        await(database->waitUntilDelivered());
        waitUntil([this] { return scope->container()->isIdle(); }, 5000);
    }
    // Reads the same provider the MCP tab depends on, so a test that stops or disposes this
    // service acts on the one the tab shows.
    McpServerServicePtr server() { return await(scope->container()->read(mcpServerServiceProvider)); }
    // Stores the server's document on `port` (stopped) and attaches the tab.
    void openMcpTabOn(quint16 port)
    {
        // The fixed id lets savedConfigs() leave this write out. It comes before the tab is
        // attached, so the tab loads with the chosen port already stored.
        await(server()->setPort(port, QStringLiteral("seed-port")));
        mcp.setContainer(scope->container());
        settle();
        // A fatal assertion needs a function returning void and leaves just this helper, not the
        // test that called it.
        ASSERT_TRUE(mcp.loaded());
    }
    // Runs a query that yields a single number. The result starts at -1, so a query without a row
    // can't be mistaken for a count of 0.
    qint64 count(const QString& sql)
    {
        return await(database->read([sql](db::Connection& c) {
            qint64 out = -1;
            c.forEachRow(sql, {}, [&](const db::RowCursor& row) { out = row.integer(0); });
            return out;
        }));
    }
    // Counts the write commands in the ledger apart from the seeded port. Tests take the number
    // before acting and compare the difference, so commands from other setup don't matter.
    qint64 savedConfigs()
    {
        return count(QStringLiteral("SELECT count(*) FROM zm_write_command WHERE command_id NOT IN ('seed-port')"));
    }
    // Takes the token from the configuration the service holds in memory, which must be loaded by
    // then: the pointer is used unchecked.
    QString storedToken() { return server()->cachedConfig()->authToken(); }

    // Declared before the database because the database's initializer asks it for a path, and
    // destroyed after it because members go in reverse order.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database =
        db::openDatabaseFile(dir.file(QStringLiteral("hub.sqlite")), db::DatabaseOptions{[] { return kHubNowMs; }, {}});
    // Kept under its concrete type here; SetUp hands the container the same object as a plain
    // CredentialStore.
    std::shared_ptr<platform::InMemoryCredentialStore> store = std::make_shared<platform::InMemoryCredentialStore>();
    std::unique_ptr<fw::AppScope> scope;
    McpSettingsNotifier mcp;
    UrlSchemeNotifier links;
    DesktopWidgetsNotifier widgets;
};

} // namespace

TEST_F(IntegrationHubNotifiersTest, TheEnableSwitchRunsOneChangeAtATimeEachUnderAFreshId)
{
    const quint16 port = hubFreePort();
    openMcpTabOn(port);
    EXPECT_EQ(mcp.badgeText(), QStringLiteral("已停止"));
    // Taken after the seed, so the expectations below measure just this test's changes.
    const qint64 before = savedConfigs();

    // Two taps before the first change ends: the second is ignored.
    mcp.setServerEnabled(true);
    // The call returns while the change is still running, which is what makes the second tap below
    // overlap the first.
    EXPECT_TRUE(mcp.busy());
    EXPECT_EQ(mcp.lastPayloadText(), QStringLiteral(R"(["mcp-ui","enable",0,true])"));
    mcp.setServerEnabled(false);
    settle();
    // The payload still ends in true, so the refused tap never got as far as composing a command;
    // the single saved command confirms it.
    EXPECT_EQ(mcp.lastPayloadText(), QStringLiteral(R"(["mcp-ui","enable",0,true])"));
    EXPECT_EQ(savedConfigs(), before + 1);
    EXPECT_TRUE(mcp.running());
    EXPECT_EQ(mcp.badgeText(), QStringLiteral("运行中"));
    EXPECT_EQ(mcp.endpointLines(), QStringList{QStringLiteral("http://127.0.0.1:%1/mcp").arg(port)});
    EXPECT_EQ(server()->listeningPort(), port);

    // The next change takes the next sequence number and a new id.
    mcp.choosePermissionTier(QStringLiteral("full_access"));
    // The number is 1, not 2: the ignored tap used up no sequence number.
    EXPECT_EQ(mcp.lastPayloadText(), QStringLiteral(R"(["mcp-ui","tier",1,"full_access"])"));
    settle();
    EXPECT_EQ(savedConfigs(), before + 2);
    // Two changes plus the seeded port, which savedConfigs() leaves out, so the distinct ids come
    // to before + 3. A reused id would make the total smaller.
    EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT command_id) FROM zm_write_command")), before + 2 + 1);
    EXPECT_TRUE(mcp.fullAccess());
    EXPECT_EQ(mcp.toolsHeadline(), QStringLiteral("当前档位开放能力 · 已启用 20 / 20 项"));
    EXPECT_EQ(mcp.toolLineOpen(), (QList<bool>{true, true, true}));

    // The tier in force again changes nothing.
    mcp.choosePermissionTier(QStringLiteral("full_access"));
    // Checked without settling: a real change would be busy at this point, as the enable switch
    // was above.
    EXPECT_FALSE(mcp.busy());
}

TEST_F(IntegrationHubNotifiersTest, AChangeTellsOnlyThePartsOfThePageItChanged)
{
    openMcpTabOn(hubFreePort());
    // The spies start after the tab has loaded, so signals from the first load aren't counted.
    QSignalSpy load(&mcp, &McpSettingsNotifier::loadChanged);
    QSignalSpy status(&mcp, &McpSettingsNotifier::statusChanged);
    QSignalSpy settings(&mcp, &McpSettingsNotifier::settingsChanged);
    QSignalSpy token(&mcp, &McpSettingsNotifier::tokenChanged);
    QSignalSpy tier(&mcp, &McpSettingsNotifier::tierChanged);
    QSignalSpy snippet(&mcp, &McpSettingsNotifier::snippetChanged);
    QSignalSpy endpoints(&mcp, &McpSettingsNotifier::endpointsChanged);

    // Switching the server on: the switch and the status card, nothing else.
    mcp.setServerEnabled(true);
    settle();
    ASSERT_TRUE(mcp.running());
    // At least one, not exactly one: starting the listener may pass through more than one state,
    // and each may be announced.
    EXPECT_GE(settings.count(), 1);
    EXPECT_GE(status.count(), 1);
    EXPECT_EQ(load.count(), 0);
    EXPECT_EQ(token.count(), 0);
    EXPECT_EQ(tier.count(), 0);
    EXPECT_EQ(snippet.count(), 0);
    EXPECT_EQ(endpoints.count(), 0);

    // The tier: its own part alone.
    settings.clear();
    status.clear();
    mcp.choosePermissionTier(QStringLiteral("read_only"));
    settle();
    EXPECT_EQ(mcp.tierWire(), QStringLiteral("read_only"));
    // Exactly one signal also shows that read_only differs from the tier the server started with,
    // since choosing the tier in force changes nothing.
    EXPECT_EQ(tier.count(), 1);
    EXPECT_EQ(settings.count(), 0);
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(snippet.count(), 0);

    // View state: the format redraws the snippet, revealing the token its sheet.
    tier.clear();
    // Neither call is followed by a wait: format and reveal are state of the view alone, so their
    // signals arrive before the calls return.
    mcp.chooseClientFormat(int(mcp::McpClientConfigFormat::streamableHttp));
    mcp.revealToken(true);
    EXPECT_EQ(snippet.count(), 1);
    EXPECT_EQ(token.count(), 1);
    EXPECT_EQ(tier.count() + settings.count() + status.count(), 0);
}

TEST_F(IntegrationHubNotifiersTest, ThePortSheetsRulesAndAPortHeldByAnotherSocket)
{
    const quint16 port = hubFreePort();
    openMcpTabOn(port);
    mcp.setServerEnabled(true);
    settle();
    ASSERT_TRUE(mcp.running());

    // The first two miss the range by one on either side; the last two aren't whole numbers at all
    // and get the other message.
    const std::pair<const char*, const char*> refusals[] = {
        {"1023", "端口号须在 1024 到 65535 之间"},
        {"65536", "端口号须在 1024 到 65535 之间"},
        {"8080a", "请输入 1024 至 65535 之间的整数端口号"},
        {"", "请输入 1024 至 65535 之间的整数端口号"},
    };
    for (const auto& [text, refusal] : refusals)
        EXPECT_EQ(mcp.portError(QString::fromUtf8(text)), QString::fromUtf8(refusal)) << text;
    // Spaces around the number are dropped, both when checking the text and when converting it.
    EXPECT_EQ(mcp.portError(QStringLiteral(" 40000 ")), QString());
    EXPECT_EQ(mcp.portOf(QStringLiteral(" 40000 ")), 40000);

    // The port in force: no change, no command id.
    const QString payload = mcp.lastPayloadText();
    mcp.submitPort(port);
    EXPECT_FALSE(mcp.busy());
    EXPECT_EQ(mcp.lastPayloadText(), payload);

    // A port another socket holds: the binder's refusal in the banner, the
    // old port still serving, nothing stored.
    QTcpServer holder;
    // Listening on every interface makes the port unavailable to the server whichever address it
    // binds.
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    const quint16 taken = holder.serverPort();
    mcp.submitPort(taken);
    settle();
    // Just the beginning is compared, because what follows the colon is the reason given for the
    // failed bind and varies with the system.
    EXPECT_TRUE(mcp.bannerText().startsWith(QStringLiteral("端口 %1 绑定失败（可能已被其他程序占用）：").arg(taken)))
        << mcp.bannerText().toStdString();
    EXPECT_EQ(server()->listeningPort(), port);
    EXPECT_EQ(mcp.configuredPort(), port);
    // A real request answered with 200 shows that the old listener survived the failed move and
    // still accepts the token.
    EXPECT_EQ(pingStatus(port, storedToken()), 200);
    // Reads the preference straight from the database, past the service's cached copy, to show
    // that the refused port wasn't saved.
    const std::optional<QString> stored =
        await(database->read([](db::Connection& c) { return db::readPreference(c, db::prefs::mcpServerConfig); }));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains(QStringLiteral("\"port\":%1").arg(port)));

    // The next change clears the banner when it succeeds.
    mcp.setBindLanEnabled(false);
    mcp.choosePermissionTier(QStringLiteral("read_only"));
    settle();
    EXPECT_TRUE(mcp.bannerText().isEmpty()) << mcp.bannerText().toStdString();
}

TEST_F(IntegrationHubNotifiersTest, TheServersOwnBindErrorShowsWithoutAChange)
{
    const quint16 port = hubFreePort();
    openMcpTabOn(port);
    mcp.setServerEnabled(true);
    settle();
    // Frees the port so the holder can take it. The stored configuration still has the server
    // enabled, which is why the sync below tries to bind again.
    await(server()->stop());
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port));
    // Called on the service, not on the tab, so the tab can learn of the failure through the
    // server's status alone.
    await(server()->syncWithStoredConfig());
    settle();
    EXPECT_FALSE(mcp.running());
    EXPECT_TRUE(mcp.showRetryBind());
    EXPECT_FALSE(mcp.bannerText().isEmpty());
    // The tab ran no failing change of its own here, so the banner falls back to the server's last
    // error word for word.
    EXPECT_EQ(mcp.bannerText(), server()->status().lastError.value_or(QString()));

    // Once the port is free, "重新启动监听" brings the listener back.
    holder.close();
    mcp.retryBind();
    settle();
    EXPECT_TRUE(mcp.running());
    EXPECT_FALSE(mcp.showRetryBind());
}

TEST_F(IntegrationHubNotifiersTest, TheTokenIsShownMaskedCopiedWholeAndReallyReset)
{
    const quint16 port = hubFreePort();
    openMcpTabOn(port);
    mcp.setServerEnabled(true);
    settle();
    const QString old = storedToken();
    ASSERT_EQ(old.size(), 64);
    // Six leading characters, twelve bullets and the last four: the 64 characters of the token
    // show as 22.
    EXPECT_EQ(mcp.maskedToken(), old.left(6) + QString(12, QChar(0x2022)) + old.right(4));
    EXPECT_EQ(mcp.tokenSheetText(), mcp.maskedToken());
    // The page's snippet carries the masked token while the text for the clipboard carries the
    // whole one, so swapping the two would either show the token or copy a configuration that
    // can't log in.
    EXPECT_FALSE(mcp.shownSnippet().contains(old));
    EXPECT_TRUE(mcp.shownSnippet().contains(QStringLiteral("Bearer ") + mcp.maskedToken()));
    EXPECT_TRUE(mcp.clientConfigText().contains(QStringLiteral("Bearer ") + old));
    mcp.revealToken(true);
    EXPECT_EQ(mcp.tokenSheetText(), old);
    // Hides the token again, so the reset starts from the masked view.
    mcp.revealToken(false);

    QSignalSpy notices(&mcp, &McpSettingsNotifier::notice);
    mcp.regenerateToken();
    settle();
    const QString fresh = storedToken();
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh.size(), 64);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("已生成新的 MCP 访问令牌"));
    EXPECT_EQ(mcp.maskedToken(), fresh.left(6) + QString(12, QChar(0x2022)) + fresh.right(4));
    EXPECT_TRUE(mcp.clientConfigText().contains(fresh));
    // The server itself has switched tokens: the old one is turned away and the new one accepted
    // with no restart by the test.
    EXPECT_EQ(pingStatus(port, old), 401);
    EXPECT_EQ(pingStatus(port, fresh), 200);
    // Number 1 follows the enable change, which took 0; revealing and hiding the token took none.
    // The rest of the payload isn't compared.
    EXPECT_TRUE(mcp.lastPayloadText().startsWith(QStringLiteral(R"(["mcp-ui","regen-token",1,)")));

    // Neither token is in the database files.
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        QFile file(dir.file(QStringLiteral("hub.sqlite")) + suffix);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(old.toUtf8())) << suffix.toStdString();
        EXPECT_FALSE(bytes.contains(fresh.toUtf8())) << suffix.toStdString();
    }
}

TEST_F(IntegrationHubNotifiersTest, AFailingResetShowsInTheBannerAndNoNotice)
{
    openMcpTabOn(hubFreePort());
    // Read before the service is disposed, as storedToken() relies on its cached configuration.
    const QString old = storedToken();
    // The container keeps handing out the disposed service, so the reset reaches it and fails
    // there. TearDown disposes it a second time, so dispose() has to bear being called twice.
    await(server()->dispose());
    QSignalSpy notices(&mcp, &McpSettingsNotifier::notice);
    mcp.regenerateToken();
    settle();
    EXPECT_EQ(mcp.bannerText(), QStringLiteral("MCP 服务已销毁"));
    EXPECT_EQ(notices.size(), 0);
    // The tab keeps showing the old token, because the failed reset replaced nothing.
    EXPECT_EQ(mcp.maskedToken(), old.left(6) + QString(12, QChar(0x2022)) + old.right(4));
}

TEST_F(IntegrationHubNotifiersTest, TheTesterBooksEachRunAndShowsItsBook)
{
    links.setContainer(scope->container());
    settle();
    EXPECT_EQ(links.uriText(), defaultTestUri());
    links.execute();
    // The link is put between the quotes as it stands, so this comparison holds as long as the
    // default link has no character that JSON would escape.
    EXPECT_EQ(links.lastPayloadText(),
              QStringLiteral(R"(["url-test",0,")") + defaultTestUri() + QStringLiteral(R"("])"));
    settle();
    EXPECT_EQ(links.errorText(), QString());
    EXPECT_EQ(links.resultHeadline(), QStringLiteral("已成功记入账单"));
    EXPECT_EQ(links.resultBookLine(), QStringLiteral("所属账本：日常账本"));
    EXPECT_FALSE(links.showOpenButton());

    // The same text runs again, but as a new run: if it reused the first command's id it could be
    // taken for a repeat and book nothing.
    links.execute();
    settle();
    EXPECT_EQ(links.resultHeadline(), QStringLiteral("已成功记入账单"));
    // Two rows of 1850 minor units, 18.50 each, show that equal content isn't merged into one
    // record.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM record WHERE remark = '瑞幸咖啡' AND money_minor = 1850")), 2);
}

TEST_F(IntegrationHubNotifiersTest, AFailingWidgetPushNeverTurnsABookedRunIntoAnError)
{
    const auto bridge = std::make_shared<BrokenWidgetBridge>();
    // Replaced before the tester is attached, so its runs find the failing host from the start.
    scope->container()->setState(appWidgetBridgeProvider, std::shared_ptr<AppWidgetBridge>(bridge));
    links.setContainer(scope->container());
    settle();
    links.execute();
    settle();
    EXPECT_EQ(links.resultHeadline(), QStringLiteral("已成功记入账单"));
    EXPECT_EQ(links.errorText(), QString());
    // One row shows that the failed push neither undid the booking nor caused it to be tried
    // again.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM record WHERE remark = '瑞幸咖啡'")), 1);
}

TEST_F(IntegrationHubNotifiersTest, TheTestersRoutesDraftsAndRefusals)
{
    links.setContainer(scope->container());
    settle();
    // One row for each link. A null headline marks a refusal, where the result fields are not
    // compared; otherwise the error must be empty.
    struct Case {
        const char* link;
        const char* headline; // none: a refusal
        const char* error;
        const char* openLabel;
        const char* openRoute;
        bool branch;
    } cases[] = {
        {"zorvelmoor://home", "链接解析成功，可前往「账单明细」", "", "前往目标页面", "/", true},
        {"zorvelmoor://drafts", "链接解析成功，可前往「待确认账单」", "", "查看待确认账单",
         "/automation/auto-bill?tab=drafts", false},
        {"zorvelmoor://smartbill?text=瑞幸咖啡18.50元微信&mode=draft", "已识别并加入待确认账单", "", "查看待确认账单",
         "/automation/auto-bill?tab=drafts", false},
        {"https://x", nullptr, "不支持的协议头：https（仅支持 zorvelmoor://）", "", "", false},
        {"   ", nullptr, "URL 链接不能为空", "", "", false},
        {"zorvelmoor://foo", nullptr, "不支持的 URL 动作：foo", "", "", false},
    };
    // One view model runs all the rows in turn, so each also checks that the previous row's result
    // or error is gone, as when the refused https link follows a successful draft.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        links.setUriText(QString::fromUtf8(c.link));
        links.execute();
        settle();
        EXPECT_EQ(links.errorText(), QString::fromUtf8(c.error));
        EXPECT_EQ(links.hasResult(), c.headline != nullptr);
        if (!c.headline)
            continue;
        EXPECT_EQ(links.resultHeadline(), QString::fromUtf8(c.headline));
        EXPECT_TRUE(links.showOpenButton());
        EXPECT_EQ(links.openLabel(), QString::fromUtf8(c.openLabel));
        EXPECT_EQ(links.openRoute(), QString::fromUtf8(c.openRoute));
        EXPECT_EQ(links.openGoesToBranch(), c.branch);
    }
    // Of the six links, just the one with mode=draft makes a draft; the drafts link merely leads
    // to the page that lists them.
    EXPECT_EQ(await(scope->container()->read(capture::autoBillDraftsProvider)).size(), 1);

    // "填入调试" replaces the text and clears the error.
    links.fillTemplate(5);
    EXPECT_EQ(links.uriText(), urlSchemeTemplates().at(5).link);
    EXPECT_EQ(links.errorText(), QString());
    EXPECT_FALSE(links.hasResult());
}

TEST_F(IntegrationHubNotifiersTest, TheWidgetTabOverTheDesktopsHostOnlyRefreshesPreviews)
{
    const auto bridge = createAppWidgetBridge();
    scope->container()->setState(appWidgetBridgeProvider, bridge);
    widgets.setContainer(scope->container());
    settle();
    ASSERT_TRUE(widgets.loaded());
    EXPECT_FALSE(widgets.available());
    EXPECT_EQ(widgets.capabilityMessage(), kDesktopWidgetsUnsupportedMessage);
    // Four zeros, one for each position the tab shows: an unsupported host still gives a full list
    // and not an empty one.
    EXPECT_EQ(widgets.placedCounts(), (QList<int>{0, 0, 0, 0}));
    EXPECT_EQ(widgets.pendingText(), QStringLiteral("无待确认"));
    // The amount after the currency sign comes from the ledger, so just the fixed beginning is
    // compared.
    EXPECT_TRUE(widgets.summaryTail().startsWith(QStringLiteral("结余 ¥")));

    QSignalSpy notices(&widgets, &DesktopWidgetsNotifier::notice);
    // Syncing works without widget support, but the notice then speaks of the previews instead of
    // the desktop.
    widgets.syncSnapshot();
    settle();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("已刷新小组件实时预览数据"));
}

TEST_F(IntegrationHubNotifiersTest, TheWidgetTabOverAHostWithWidgets)
{
    struct Case {
        const char* message;
        bool accept;
        const char* synced;
        const char* pinned;
    } cases[] = {
        {"系统桌面", true, "已同步最新账本数据到桌面小组件", "已发起“月度横条”添加请求，请在系统弹窗中确认"},
        {"HarmonyOS 服务卡片", true, "已同步最新账本数据到桌面服务卡片",
         "已发起“月度横条”添加请求，请在系统弹窗中确认"},
        {"系统桌面", false, "已同步最新账本数据到桌面小组件",
         "当前桌面环境不支持直接固定，请长按手机桌面空白处手动添加“Brisaleth”小组件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto bridge =
            std::make_shared<StubWidgetBridge>(settings::Capability::available(QString::fromUtf8(c.message)), c.accept,
                                               WidgetCounts{{DesktopWidgetKind::monthBar, 2}});
        // Replaced while the tab is detached, so each round attaches to its own host with its own
        // push count.
        scope->container()->setState(appWidgetBridgeProvider, std::shared_ptr<AppWidgetBridge>(bridge));
        widgets.setContainer(scope->container());
        settle();
        EXPECT_TRUE(widgets.available());
        // The two month bars land in the third position: the list follows a fixed order of kinds
        // and fills the absent ones with 0.
        EXPECT_EQ(widgets.placedCounts(), (QList<int>{0, 0, 2, 0}));

        QSignalSpy notices(&widgets, &DesktopWidgetsNotifier::notice);
        // A second sync while one runs does nothing.
        const int pushesBefore = bridge->pushes;
        widgets.syncSnapshot();
        // Still running when the call returns, so the next call is a true overlap; one push in
        // total shows it was dropped.
        EXPECT_TRUE(widgets.syncing());
        widgets.syncSnapshot();
        settle();
        EXPECT_EQ(bridge->pushes, pushesBefore + 1);
        widgets.pinWidget(int(DesktopWidgetKind::monthBar));
        settle();
        // settle() watches syncing but not a pin request in progress, so the second notice is
        // awaited on its own.
        waitUntil([&] { return notices.size() == 2; }, 5000);
        ASSERT_EQ(notices.size(), 2);
        EXPECT_EQ(notices[0][0].toString(), QString::fromUtf8(c.synced));
        EXPECT_EQ(notices[1][0].toString(), QString::fromUtf8(c.pinned));
        // Detaches before the next round replaces the host, so the tab reads the new one when it
        // is attached again.
        widgets.setContainer(nullptr);
    }
}

} // namespace zm::test
