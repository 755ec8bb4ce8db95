#include "data/mcp/mcp_tool_dispatcher.h"

#include "data/db/database.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

class McpDispatcherTest : public ::testing::Test {
public:
    McpDispatcherTest()
        : database(db::openDatabaseFile(dir.file(QStringLiteral("mcp.sqlite")),
                                        db::DatabaseOptions{[] { return qint64(1767225600000); }, {}})),
          dispatcher(database)
    {}
    ~McpDispatcherTest() override { await(database->close()); }

    // The compact answer to `body` under `tier`, "<none>" when nothing is answered.
    QString dispatch(const QString& body, McpPermissionTier tier = McpPermissionTier::readAppend)
    {
        const std::optional<Json> answer = await(dispatcher.dispatchRawJson(body, tier));
        return answer ? jsontext::dump(*answer) : QStringLiteral("<none>");
    }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
    McpToolDispatcher dispatcher;
};

QString nested(int levels) { return QString(levels, u'[') + QString(levels, u']'); }

QString pings(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral(R"({"jsonrpc":"2.0","id":%1,"method":"ping"})").arg(i);
    return u'[' + list.join(u',') + u']';
}

TEST_F(McpDispatcherTest, JsonRpcTable)
{
    struct Case {
        QString body;
        QString answer;
    };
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
        SCOPED_TRACE(c.body.left(120).toStdString());
        EXPECT_EQ(dispatch(c.body), c.answer);
    }
    EXPECT_TRUE(dispatch(QStringLiteral("{"))
                    .startsWith(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: )"));
}

TEST_F(McpDispatcherTest, ToolsListFollowsTheTierAndResourcesListIsFixed)
{
    const QString list = QStringLiteral(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    for (const auto& [tier, count] :
         {std::pair{McpPermissionTier::readOnly, 7}, std::pair{McpPermissionTier::readAppend, 12},
          std::pair{McpPermissionTier::fullAccess, 20}}) {
        const Json answer = Json::parse(dispatch(list, tier).toStdString());
        EXPECT_EQ(answer["result"]["tools"].size(), size_t(count));
    }
    const Json resources =
        Json::parse(dispatch(QStringLiteral(R"({"jsonrpc":"2.0","id":1,"method":"resources/list"})")).toStdString());
    ASSERT_EQ(resources["result"]["resources"].size(), 3u);
    EXPECT_EQ(
        jsontext::dump(resources["result"]["resources"][1]),
        QStringLiteral(
            R"({"uri":"zorvelmoor://books","name":"账本列表","description":"全部账本及其月起始日配置与当前激活状态","mimeType":"application/json"})"));
}

} // namespace
} // namespace zm::test
