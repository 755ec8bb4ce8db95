/*
 * Drives the MCP dispatcher end to end over the fixture's database, from JSON-RPC framing down to
 * rows in the tables. Raw bodies go through dispatch() and are compared as text, while call()
 * wraps tool arguments in a tools/call message and returns the decoded payload or its error. Both
 * run under the readAppend tier unless a test passes another. The write tests check the answer
 * together with the tag and zm_write_command tables, and the orientation tests read a small seeded
 * ledger under changing preferences. Expected times and periods follow from the fixture's clock,
 * which moves only when a test moves it.
 */
#include "data/mcp/mcp_tool_fixture.h"

#include "data/command/command_journal.h"
#include "data/db/database.h"
#include "data/db/preferences.h"
#include "domain/ledger/account_codes.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace zm::test {
using namespace zm::mcp;
namespace {

class McpDispatcherTest : public McpToolFixture {};

// nested(2) gives "[[]]", so the argument is the exact nesting depth of the text.
QString nested(int levels) { return QString(levels, u'[') + QString(levels, u']'); }

// A batch of `count` valid requests with ids from 0 to count - 1, so only its size can be at
// fault.
QString pings(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral(R"({"jsonrpc":"2.0","id":%1,"method":"ping"})").arg(i);
    return u'[' + list.join(u',') + u']';
}

// Answers are compared as whole strings, so member order and exact wording are part of what is
// checked.
TEST_F(McpDispatcherTest, JsonRpcTable)
{
    struct Case {
        QString body;
        QString answer;
    };
    // The rows sit on both sides of a limit or rule. Depth 64 still parses, so the outer array is
    // a batch whose one item is not an object, and the error comes back inside an array; depth 65
    // fails as a whole with a single object. An explicit null id is a request and gets an answer,
    // while a missing id makes a notification, which stays unanswered even when its params are
    // wrong. A refused tool call is a result with isError, but an unknown tool name is a JSON-RPC
    // error.
    const std::vector<Case> cases{
        {nested(64), // a batch of one array
         R"([{"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: expected JSON object"}}])"},
        {nested(65),
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: JSON nesting depth exceeds maximum of 64"}})"},
        {QStringLiteral("[]"),
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: empty batch"}})"},
        {pings(21),
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: batch size (21) exceeds maximum of 20"}})"},
        {QStringLiteral(R"({"jsonrpc":"2.0","id":true,"method":"ping"})"),
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: id must be string, number, or null"}})"},
        {QStringLiteral(R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})"), R"({"jsonrpc":"2.0","id":1.5,"result":{}})"},
        {QStringLiteral(R"({"jsonrpc":"2.0","id":null,"method":"ping"})"),
         R"({"jsonrpc":"2.0","id":null,"result":{}})"},
        {QStringLiteral(R"({"jsonrpc":"2.0","id":3,"method":"ping","params":[1,2]})"),
         R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"Invalid params: MCP methods require named object params"}})"},
        {QStringLiteral(R"({"jsonrpc":"2.0","method":"ping","params":[1,2]})"), QStringLiteral("<none>")},
        {QStringLiteral(R"({"method":"ping"})"),
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: jsonrpc must be \"2.0\""}})"},
        {QStringLiteral(R"({"jsonrpc":"2.0","id":4,"method":"tools/List"})"),
         R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"Method not found: tools/List"}})"},
        {QStringLiteral(R"({"jsonrpc":"2.0","id":5,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})"),
         R"({"jsonrpc":"2.0","id":5,"result":{"protocolVersion":"2025-03-26","capabilities":{"tools":{"listChanged":false},"resources":{}},"serverInfo":{"name":"zorvelmoor-mcp","version":"1.2.2"}}})"},
        {QStringLiteral(
             R"({"jsonrpc":"2.0","id":6,"method":"initialize","params":{"protocolVersion":" 2024-11-05 "}})"),
         R"({"jsonrpc":"2.0","id":6,"result":{"protocolVersion":"2024-11-05","capabilities":{"tools":{"listChanged":false},"resources":{}},"serverInfo":{"name":"zorvelmoor-mcp","version":"1.2.2"}}})"},
        {QStringLiteral(
             R"([{"jsonrpc":"2.0","method":"notifications/initialized"},{"jsonrpc":"2.0","method":"tools/call","params":{"name":"delete_record"}}])"),
         QStringLiteral("<none>")},
        {QStringLiteral(R"([{"jsonrpc":"2.0","id":"a","method":"ping"},{"jsonrpc":"2.0","method":"ping"}])"),
         R"([{"jsonrpc":"2.0","id":"a","result":{}}])"},
        {QStringLiteral(R"({"jsonrpc":"2.0","id":7,"method":"resources/templates/list"})"),
         R"({"jsonrpc":"2.0","id":7,"result":{"resourceTemplates":[]}})"},
        {QStringLiteral(R"({"jsonrpc":"2.0","id":8,"method":"resources/read","params":{"uri":" "}})"),
         R"({"jsonrpc":"2.0","id":8,"error":{"code":-32602,"message":"Invalid params: uri is required"}})"},
        {QStringLiteral(R"({"jsonrpc":"2.0","id":9,"method":"resources/read","params":{"uri":"zorvelmoor://x"}})"),
         R"({"jsonrpc":"2.0","id":9,"error":{"code":-32602,"message":"Unknown resource URI: zorvelmoor://x"}})"},
        {QStringLiteral(
             R"({"jsonrpc":"2.0","id":10,"method":"resources/read","params":{"uri":"zorvelmoor://books "}})"),
         R"({"jsonrpc":"2.0","id":10,"result":{"contents":[{"uri":"zorvelmoor://books","mimeType":"application/json","text":"{\"active_book_id\":1,\"books\":[{\"id\":1,\"name\":\"日常账本\",\"start_day\":1,\"is_active\":true}]}"}]}})"},
        {QStringLiteral(
             R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":"delete_record","arguments":{"record_id":"r1"}}})"),
         R"({"jsonrpc":"2.0","id":11,"result":{"isError":true,"content":[{"type":"text","text":"权限拒绝：工具 \"delete_record\" 需要「完整读写」权限，当前服务权限档位为「查询 + 新增」。如需执行该操作，请在Brisaleth「MCP 服务」页面调高权限档位。"}]}})"},
        {QStringLiteral(
             R"({"jsonrpc":"2.0","id":12,"method":"tools/call","params":{"name":"get_overview","arguments":[]}})"),
         R"({"jsonrpc":"2.0","id":12,"error":{"code":-32602,"message":"Invalid params: arguments must be an object"}})"},
        {QStringLiteral(R"({"jsonrpc":"2.0","id":13,"method":"tools/call","params":{"name":"Get_Overview"}})"),
         R"({"jsonrpc":"2.0","id":13,"error":{"code":-32602,"message":"Unknown tool: Get_Overview"}})"},
        {QStringLiteral(R"({"jsonrpc":"2.0","id":14,"method":"tools/call","params":{"name":" "}})"),
         R"({"jsonrpc":"2.0","id":14,"error":{"code":-32602,"message":"Invalid params: tool name is required"}})"},
    };
    for (const Case& c : cases) {
        // Cut to 120 characters because some bodies, such as the batch of 21 pings, would flood
        // the failure output.
        SCOPED_TRACE(c.body.left(120).toStdString());
        EXPECT_EQ(dispatch(c.body), c.answer);
    }
    // Only the start is compared here, since the rest of the message gives the details of the
    // parse failure.
    EXPECT_TRUE(dispatch(QStringLiteral("{"))
                    .startsWith(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: )"));
}

TEST_F(McpDispatcherTest, ToolsListFollowsTheTierAndResourcesListIsFixed)
{
    const QString list = QStringLiteral(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    // The same request is sent three times and only the tier differs, so the counts match those of
    // the catalogue itself.
    for (const auto& [tier, count] :
         {std::pair{McpPermissionTier::readOnly, 7}, std::pair{McpPermissionTier::readAppend, 12},
          std::pair{McpPermissionTier::fullAccess, 20}}) {
        const Json answer = Json::parse(dispatch(list, tier).toStdString());
        EXPECT_EQ(answer["result"]["tools"].size(), size_t(count));
    }
    const Json resources =
        Json::parse(dispatch(QStringLiteral(R"({"jsonrpc":"2.0","id":1,"method":"resources/list"})")).toStdString());
    ASSERT_EQ(resources["result"]["resources"].size(), 3u);
    // Compares the second entry as text, which fixes both the position of the books resource and
    // the order of its members.
    EXPECT_EQ(
        jsontext::dump(resources["result"]["resources"][1]),
        QStringLiteral(
            R"({"uri":"zorvelmoor://books","name":"账本列表","description":"全部账本及其月起始日配置与当前激活状态","mimeType":"application/json"})"));
}

// ---- the write path ----------------------------------------------------------------------------

Json tagArgs(const char* name, const char* commandId)
{
    // Builds the keys in the order kind, name, command_id; the replay test depends on this when it
    // sends them in a different order.
    return Json::object({{"kind", "tag"}, {"name", name}, {"command_id", commandId}});
}

TEST_F(McpDispatcherTest, IdentifiedWriteIsJournalledAndReplayed)
{
    const Json first = call(QStringLiteral("create_category_or_tag"), tagArgs("出差", "k1"));
    // Stops here on failure, because every later comparison uses this first answer.
    ASSERT_TRUE(first.contains("tag_id")) << first.dump();
    EXPECT_EQ(first["name"], "出差");
    // The key is left out for a new tag rather than set to false.
    EXPECT_FALSE(first.contains("already_existed"));
    // The same call, and the same arguments in another key order, replay.
    EXPECT_EQ(call(QStringLiteral("create_category_or_tag"), tagArgs("出差", "k1")), first);
    const Json reordered = Json::object({{"command_id", "k1"}, {"name", "出差"}, {"kind", "tag"}});
    EXPECT_EQ(call(QStringLiteral("create_category_or_tag"), reordered), first);
    // Three calls have succeeded by now, but only the first one inserted a row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tag WHERE name = '出差'")), 1);
    // The journal key is the caller's command_id behind the prefix "mcp-ext:".
    const std::optional<db::WriteCommand> row =
        await(database->read([](db::Connection& c) { return findWriteCommand(c, QStringLiteral("mcp-ext:k1")); }));
    ASSERT_TRUE(row);
    // A fixed digest catches a change in how the arguments are hashed, which the replays above
    // could miss because both sides of the comparison would change together.
    EXPECT_EQ(row->payloadHash, QStringLiteral("cb468bc9b8cf3c27abe713c2fdc7b33428eee34708c9b41c4d3b582b71f009e1"));
    // resultId holds the whole answer as JSON text, not just the id of the tag; that is what a
    // replay can return unchanged.
    EXPECT_EQ(Json::parse(row->resultId.toStdString()), first);
    EXPECT_EQ(row->committedAt, kMcpFixtureStartMs);

    // The same id with other arguments, or under another tool, is refused.
    EXPECT_EQ(call(QStringLiteral("create_category_or_tag"), tagArgs("出游", "k1"))["error"],
              "同一提交标识的内容发生变化");
    // The refusal comes before the write, so the second name leaves no tag behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tag WHERE name = '出游'")), 0);

    // A replay whose tag was deleted since creates it again and stores the new result.
    exec(QStringLiteral("DELETE FROM tag WHERE name = '出差'"));
    // Moves the clock so that the commit time checked below can tell the new journal entry from
    // the first one.
    now += 10000;
    const Json again = call(QStringLiteral("create_category_or_tag"), tagArgs("出差", "k1"));
    ASSERT_TRUE(again.contains("tag_id"));
    EXPECT_NE(again["tag_id"], first["tag_id"]);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tag WHERE name = '出差'")), 1);
    // count() returns the first column of the row it reads, so here it fetches a timestamp instead
    // of counting. The value shows that the row for k1 now carries the time of the second
    // creation.
    EXPECT_EQ(count(QStringLiteral("SELECT committed_at FROM zm_write_command WHERE command_id = 'mcp-ext:k1'")),
              kMcpFixtureStartMs + 10000);
    // The catalogue's own command ran under an inner id, never the caller's.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zm_write_command WHERE command_id LIKE 'mcp-in:%'")), 2);
}

TEST_F(McpDispatcherTest, CommandIdAndNestingAreCheckedBeforeAnyWrite)
{
    // Returns `containers` arrays inside each other: deep(1) is [] and deep(3) is [[[]]].
    // Json::array is spelled out so that each step really adds a level.
    const auto deep = [](int containers) {
        Json value = Json::array();
        for (int i = 1; i < containers; ++i)
            value = Json::array({value});
        return value;
    };
    struct Case {
        Json commandId;
        // Null means that no extra argument is sent.
        Json extra;
        std::string error; // empty: succeeds
    };
    // The arguments object counts as a level of its own: deep(64) makes 65 and is refused,
    // deep(63) makes 64 and passes. The message and params objects around it are not counted, or
    // the second would fail too.
    const std::vector<Case> cases{
        {Json(std::string(129, 'a')), nullptr, "参数 command_id 长度不能超过 128 字符"},
        {Json(5), nullptr, "参数 command_id 必须为字符串"},
        {Json("a\nb"), nullptr, "参数 command_id 包含不允许的控制字符或双向排版字符"},
        {Json("n1"), deep(64), "JSON 参数嵌套层级超过上限（最多 64 层）"},
        {Json("n2"), deep(63), ""},
        {Json("   "), nullptr, ""}, // blanks: no id, so no journal row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandId.dump());
        // All cases use one tag name, so a single query at the end can tell whether a refused call
        // wrote anything.
        Json args = Json::object({{"kind", "tag"}, {"name", "差旅"}, {"command_id", c.commandId}});
        if (!c.extra.is_null())
            args["x"] = c.extra;
        const Json answer = call(QStringLiteral("create_category_or_tag"), args);
        if (c.error.empty())
            EXPECT_TRUE(answer.contains("tag_id")) << answer.dump();
        else
            EXPECT_EQ(answer.value("error", ""), c.error);
    }
    // Two cases succeed, but the blank id comes after "n2" and is answered with the tag that
    // already exists.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tag WHERE name = '差旅'")), 1);
    // The one row belongs to "n2": the refused calls left none, and a blank command_id is treated
    // as absent.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zm_write_command WHERE command_id LIKE 'mcp-ext:%'")), 1);
}

TEST_F(McpDispatcherTest, WriteWaitingBehindABackupFailsAfterTheWait)
{
    bool backupDone = false;
    // A QCoro task starts running when it is created, so the backup already holds the lock when
    // the write below is sent. Keeping the task in a variable lets both overlap.
    QCoro::Task<int> backup = database->runBackupOrExternalWriteExclusive<int>([&backupDone]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(600));
        backupDone = true;
        co_return 1;
    });
    // The fixture gives the dispatcher a wait of 100 ms, well short of the 600 ms the backup
    // takes, so the write gives up first.
    EXPECT_EQ(call(QStringLiteral("create_category_or_tag"), tagArgs("出差", "b1"))["error"],
              "当前正在执行云同步或备份恢复，请稍后重试");
    // Shows that the error came from the wait running out and not from a backup that had already
    // finished.
    EXPECT_FALSE(backupDone);
    // The backup has to be finished before the test goes on: it holds the lock and writes to a
    // local variable through a reference.
    EXPECT_EQ(await(std::move(backup)), 1);
    // The failed write left no tag, and it did not use up the id "b1" either: the retry below
    // sends the same id and succeeds.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tag WHERE name = '出差'")), 0);
    // Once the lock is free the same call goes through.
    EXPECT_TRUE(call(QStringLiteral("create_category_or_tag"), tagArgs("出差", "b1")).contains("tag_id"));
}

TEST_F(McpDispatcherTest, BatchPastTwoMebibytesIsCutAndKeepsEarlierWrites)
{
    // Each books answer carries the 40,000-character name (120 KB of UTF-8).
    exec(QStringLiteral("UPDATE account_book SET name = ?1 WHERE id = 1"), {QString(40000, QChar(0x8D26))});
    // The write goes first so that it is done before the answers grow past the limit.
    QStringList messages{QStringLiteral(
        R"({"jsonrpc":"2.0","id":0,"method":"tools/call","params":{"name":"create_category_or_tag","arguments":{"kind":"tag","name":"出差","command_id":"batch-1"}}})")};
    // Nineteen reads and the write make 20 messages, exactly the largest batch allowed, so only
    // the size of the answer can fail. 19 x 120,000 bytes is 2,280,000, above the 2,097,152 of two
    // mebibytes.
    for (int i = 1; i < 20; ++i)
        messages << QStringLiteral(
                        R"({"jsonrpc":"2.0","id":%1,"method":"resources/read","params":{"uri":"zorvelmoor://books"}})")
                        .arg(i);
    // The whole batch is answered by one error object with a null id, so the client gets none of
    // the single results, not even that of the write.
    EXPECT_EQ(
        dispatch(u'[' + messages.join(u',') + u']'),
        QStringLiteral(
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32003,"message":"批量响应数据超出安全体积上限，请减少单批请求数或调小分页条数"}})"));
    // The tag stays although its answer was lost. The command_id lets a client send the write
    // again without creating a second one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tag WHERE name = '出差'")), 1);
    // Ten of them stay under the limit.
    const Json answer = Json::parse(dispatch(u'[' + messages.mid(0, 10).join(u',') + u']').toStdString());
    // Nine reads come to about 1,080,000 bytes. The write is sent again with the same command_id
    // and still counts as one of the ten answers.
    EXPECT_EQ(answer.size(), 10u);
}

// ---- orientation and privacy --------------------------------------------------------------------

struct SeededLedger {
    // Row ids of the seeded accounts and, in secondBook, of the second book; they are not amounts.
    qint64 cash = 0;
    qint64 card = 0;
    qint64 loan = 0;
    qint64 settled = 0;
    qint64 hidden = 0;
    qint64 secondBook = 0;
};

class McpOrientationTest : public McpDispatcherTest {
public:
    // Call once per test, before reading anything. Accounts are created in the order cash, card,
    // loan, settled, hidden, and tests that list expected ids in ascending order rely on that.
    SeededLedger seed()
    {
        SeededLedger s = buildLedger(database, [](LedgerBuilder& b) {
            SeededLedger out;
            out.cash = b.account(QStringLiteral("现金"), 10000);
            // Amounts are in minor units, so this limit reads as 5000.00 in the answers.
            out.card = b.creditCard(QStringLiteral("信用卡"), LedgerCardBilling{.limitMinor = 500000});
            out.loan = b.account(QStringLiteral("借给小王"), 3000);
            out.settled = b.account(QStringLiteral("旧卡"), 0);
            b.accountStatus(out.settled, ledger::kAccountSettled);
            out.hidden = b.account(QStringLiteral("私房钱"), 777);
            b.accountStatus(out.hidden, ledger::kAccountHidden);
            // The second argument is the start day, later in the month than the fixture's date, so
            // this book's current period began the month before.
            out.secondBook = b.book(QStringLiteral("旅行"), 10);
            // One hour before the fixture's clock, and the income two hours before, so both fall
            // on 5 January, inside the current period of book 1.
            b.expense(out.cash, 2550, kMcpFixtureStartMs - 3600000);
            b.income(out.cash, 10000, kMcpFixtureStartMs - 7200000);
            return out;
        });
        // Turns the plain account into a loan account directly in the table. The effective flag is
        // cleared on purpose: the assets test expects the loan to count towards net worth all the
        // same.
        exec(QStringLiteral("UPDATE asset SET type = ?1, sub_type = 0, is_effective_asset = 0 WHERE id = ?2"),
             {ledger::kLoanAccountType, s.loan});
        return s;
    }
    // The ids, ascending (the list's own order is the accounts' sort order).
    static std::vector<qint64> ids(const Json& accounts)
    {
        std::vector<qint64> out;
        for (const Json& a : accounts)
            out.push_back(a["id"].get<qint64>());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Gives null for an id that is not listed. Comparing one of its members then fails, but
    // contains() is merely false, so check a value first when testing that a key is absent.
    static Json byId(const Json& accounts, qint64 id)
    {
        for (const Json& a : accounts) {
            if (a["id"] == id)
                return a;
        }
        return Json();
    }
};

TEST_F(McpOrientationTest, AssetsResourceAndOverviewFollowTheMaskAndTheBanner)
{
    const SeededLedger s = seed();
    Json assets = resource(QStringLiteral("zorvelmoor://assets"));
    EXPECT_EQ(assets["money_hidden"], false);
    // The settled and the hidden account are both left out of the list.
    EXPECT_EQ(ids(assets["accounts"]), (std::vector<qint64>{s.cash, s.card, s.loan}));
    // Cash 100.00 + 100.00 - 25.50, and the 30.00 lent.
    EXPECT_EQ(assets["overview"]["net_worth_minor"], "20450");
    // The card has a limit but nothing spent on it, so it adds no liability.
    EXPECT_EQ(assets["overview"]["total_liabilities_decimal"], "0.00");
    EXPECT_EQ(byId(assets["accounts"], s.cash)["decimal"], "174.50");
    EXPECT_EQ(byId(assets["accounts"], s.cash)["kind"], "funding");
    EXPECT_EQ(byId(assets["accounts"], s.card)["kind"], "credit");
    EXPECT_EQ(byId(assets["accounts"], s.card)["credit_limit_decimal"], "5000.00");
    EXPECT_EQ(byId(assets["accounts"], s.loan)["kind"], "debt_lend");
    EXPECT_EQ(byId(assets["accounts"], s.loan)["counted_in_net_worth"], true);
    Json overview = call(QStringLiteral("get_overview"), Json::object());
    // The overview leaves the key out while nothing is masked, whereas the assets resource above
    // always gives it a value in this test.
    EXPECT_FALSE(overview.contains("money_hidden"));
    EXPECT_EQ(overview["current_period"]["expense_decimal"], "25.50");
    // Income 10000 minus expense 2550. Opening balances are no part of the period's balance.
    EXPECT_EQ(overview["current_period"]["balance_minor"], "7450");
    EXPECT_EQ(overview["current_period"]["income_count"], 1);
    EXPECT_EQ(overview["pending_draft_count"], 0);

    // Hidden asset money masks every account; a card keeps its credit keys.
    preference(db::prefs::appSettings, QStringLiteral(R"({"hideAssetMoney":true})"));
    assets = resource(QStringLiteral("zorvelmoor://assets"));
    EXPECT_EQ(assets["money_hidden"], true);
    for (const Json& account : assets["accounts"]) {
        EXPECT_EQ(account["money_hidden"], true);
        // A masked amount is null in minor units and "***" in decimal, so a client cannot take it
        // for a real zero.
        EXPECT_TRUE(account["balance_minor"].is_null());
        EXPECT_EQ(account["balance_decimal"], "***");
    }
    // Searches for one unbroken piece of text, which checks that the four credit keys are present,
    // masked and next to each other in this order.
    EXPECT_EQ(
        jsontext::dump(byId(assets["accounts"], s.card))
            .contains(
                R"("credit_limit_minor":null,"credit_limit_decimal":"***","uncredited_installment_minor":null,"uncredited_installment_decimal":"***")"),
        true);
    EXPECT_EQ(assets["overview"]["net_worth_decimal"], "***");
    overview = call(QStringLiteral("get_overview"), Json::object());
    EXPECT_EQ(overview["money_hidden"], true);
    EXPECT_EQ(overview["asset_overview"]["money_hidden"], true);
    EXPECT_EQ(overview["current_period"]["expense_decimal"], "25.50"); // totals are never masked

    // The banner off withholds the summary.
    preference(db::prefs::appSettings, QStringLiteral(R"({"showHomeAssetSummaryBanner":false})"));
    overview = call(QStringLiteral("get_overview"), Json::object());
    EXPECT_TRUE(overview["asset_overview"].is_null());
    EXPECT_EQ(overview["asset_summary_hidden"], true);
    assets = resource(QStringLiteral("zorvelmoor://assets"));
    EXPECT_TRUE(assets["overview"].is_null());
    EXPECT_EQ(assets["asset_summary_hidden"], true);
    // Writing the setting replaced the whole text, so hideAssetMoney is gone and the accounts show
    // their amounts again, even with the summary withheld.
    EXPECT_EQ(assets["money_hidden"], false);

    // One account on the hidden-amount list masks only itself and the summary.
    preference(db::prefs::appSettings, QStringLiteral("{"));
    // The settings text written just before is cut off after its first brace. The card's visible
    // amount below shows that such text does not turn masking on.
    preference(db::prefs::assetListDisplay, QStringLiteral(R"({"hiddenAmountAssetIds":[%1]})").arg(s.cash));
    assets = resource(QStringLiteral("zorvelmoor://assets"));
    // The flag at the top is already set when a single account is masked; look at each account to
    // see which one.
    EXPECT_EQ(assets["money_hidden"], true);
    EXPECT_EQ(byId(assets["accounts"], s.cash)["decimal"], "***");
    EXPECT_EQ(byId(assets["accounts"], s.card)["decimal"], "0.00");
    // The key is absent, not false, on an account that is shown. The check above has already
    // proved that the card was found.
    EXPECT_FALSE(byId(assets["accounts"], s.card).contains("money_hidden"));
}

TEST_F(McpOrientationTest, PeriodStartsInThePreviousMonthBeforeTheStartDay)
{
    const SeededLedger s = seed();
    // The book can be chosen by name here; the catalogue test below passes its id instead.
    const Json overview = call(QStringLiteral("get_overview"), Json::object({{"book", "旅行"}}));
    EXPECT_EQ(overview["selected_book"],
              Json::parse(QStringLiteral(R"({"id":%1,"name":"旅行","start_day":10})").arg(s.secondBook).toStdString()));
    // Asking about another book does not switch the active one.
    EXPECT_EQ(overview["active_book_id"], 1);
    // The clock stands at 5 January and the start day is 10, so the period opened on 10 December.
    // It is named after the month it starts in and ends the day before the next start day.
    EXPECT_EQ(overview["current_period"]["section"], "2025-12");
    EXPECT_EQ(overview["current_period"]["start_date"], "2025-12-10");
    EXPECT_EQ(overview["current_period"]["end_date"], "2026-01-09");
    // The seeded expense lies within these dates but belongs to book 1, so zero shows that the
    // totals are limited to the selected book.
    EXPECT_EQ(overview["current_period"]["expense_count"], 0);
    // An unknown name is an error and does not fall back to the active book.
    EXPECT_EQ(call(QStringLiteral("get_overview"), Json::object({{"book", "无此账本"}}))["error"],
              "找不到账本：无此账本");
}

TEST_F(McpOrientationTest, CatalogListsBookAccountsAndHiddenItemsByTier)
{
    const SeededLedger s = seed();
    // Hides one of the categories the database already has, so that both listings below can be
    // checked for it.
    exec(QStringLiteral("UPDATE record_category SET is_hide = 1 WHERE name = '零食'"));
    const Json plain = call(QStringLiteral("list_catalog"), Json::object());
    EXPECT_EQ(ids(plain["accounts"]), (std::vector<qint64>{s.cash, s.card, s.loan}));
    EXPECT_FALSE(jsontext::dump(plain["categories"]).contains(QStringLiteral("零食")));
    EXPECT_EQ(plain["money_hidden"], false);
    // An unbound loan account belongs to book 1 only.
    const Json second = call(QStringLiteral("list_catalog"), Json::object({{"book", s.secondBook}}));
    EXPECT_EQ(ids(second["accounts"]), (std::vector<qint64>{s.cash, s.card}));

    // The tool itself is open to readOnly; only this option is refused, and with its own message
    // rather than the general permission text.
    EXPECT_EQ(call(QStringLiteral("list_catalog"), Json::object({{"include_hidden", true}}),
                   McpPermissionTier::readOnly)["error"],
              "当前仅只读权限档位不允许开启 include_hidden 读取已隐藏或已结清目录项");
    const Json all = call(QStringLiteral("list_catalog"), Json::object({{"include_hidden", true}}));
    // include_hidden adds the settled account, but the account with hidden status stays out even
    // now.
    EXPECT_EQ(ids(all["accounts"]), (std::vector<qint64>{s.cash, s.card, s.loan, s.settled}));
    EXPECT_TRUE(jsontext::dump(all["categories"]).contains(QStringLiteral("零食")));
    EXPECT_EQ(all["book"]["id"], 1);
}

TEST_F(McpOrientationTest, CreateCategoryOrTagAnswersExistingEntriesAndRefusesBadArguments)
{
    seed();
    const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM record_category"));
    // The kind is accepted in any case mix and the name is trimmed, so this finds the existing
    // category instead of adding a second one.
    const Json existing =
        call(QStringLiteral("create_category_or_tag"), Json::object({{"kind", "Category"}, {"name", " 餐饮 "}}));
    EXPECT_EQ(existing["already_existed"], true) << existing.dump();
    EXPECT_EQ(existing["name"], "餐饮");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record_category")), before);

    // No command_id is sent: a write is accepted without one.
    const Json child =
        call(QStringLiteral("create_category_or_tag"),
             Json::object({{"kind", "category"}, {"name", "午餐"}, {"parent_category", "餐饮"}, {"color", "#1e88e5"}}));
    ASSERT_TRUE(child.contains("id")) << child.dump();
    EXPECT_EQ(child["parent_id"], existing["id"]);
    // The colour was sent in lower case and is stored in upper case, and the child row points to
    // the parent's id.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM record_category WHERE name = '午餐' AND color_fill = "
                                   "'#1E88E5' AND parent_cat_id = ?1"),
                    {existing["id"].get<qint64>()}),
              1);

    struct Case {
        Json arguments;
        std::string error;
    };
    // Each row has one bad argument except the second, which has two: there the colour error wins,
    // so the colour is checked before the kind.
    const std::vector<Case> cases{
        {Json::object({{"kind", "x"}, {"name", "a"}}), "kind 参数须为 \"category\" 或 \"tag\"，收到：x"},
        {Json::object({{"kind", "x"}, {"name", "a"}, {"color", "blue"}}),
         "颜色参数须为 6 位或 8 位十六进制颜色值（如 #1E88E5）"},
        {Json::object({{"kind", "category"}, {"name", "a"}, {"category_type", "both"}}), "无效的分类方向参数：both"},
        {Json::object({{"kind", "category"}, {"name", "a"}, {"parent_category", "无"}}), "找不到一级父分类：无"},
        {Json::object({{"kind", "tag"}, {"name", "a"}, {"parent_tag", "无"}}), "找不到父标签组：无"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        EXPECT_EQ(call(QStringLiteral("create_category_or_tag"), c.arguments)["error"], c.error);
    }
    // A group never takes a parent.
    const Json group =
        call(QStringLiteral("create_category_or_tag"),
             Json::object({{"kind", "tag"}, {"name", "项目"}, {"is_group", true}, {"parent_tag", "无"}}));
    // The missing parent that was refused for a plain tag above is ignored here, because is_group
    // is set.
    EXPECT_TRUE(group["parent_tag_id"].is_null()) << group.dump();
    EXPECT_EQ(group["is_group"], true);
}

} // namespace
} // namespace zm::test
