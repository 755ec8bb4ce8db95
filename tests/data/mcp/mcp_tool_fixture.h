// The agent endpoint's dispatcher over a real database file with a clock
// the test moves: tool calls answered as their payload or {"error": text},
// raw bodies as their compact answer, and small SQL helpers.
#pragma once

#include "data/mcp/mcp_tool_dispatcher.h"

#include "data/db/database.h"
#include "data/db/preferences.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>

namespace zm::test {
using namespace zm::mcp;

// 2026-01-05 10:00 in Shanghai.
constexpr qint64 kMcpFixtureStartMs = 1767578400000;

class McpToolFixture : public ::testing::Test {
public:
    McpToolFixture()
        : database(db::openDatabaseFile(dir.file(QStringLiteral("mcp.sqlite")),
                                        db::DatabaseOptions{[this] { return now.load(); }, {}})),
          dispatcher(database, std::chrono::milliseconds(100))
    {}
    ~McpToolFixture() override { await(database->close()); }

    // The tool's answer: the payload object of a success, or {"error": text}.
    Json call(const QString& tool, const Json& arguments, McpPermissionTier tier = McpPermissionTier::readAppend)
    {
        Json message = Json::object();
        message["jsonrpc"] = "2.0";
        message["id"] = 1;
        message["method"] = "tools/call";
        message["params"] = Json::object({{"name", jsontext::toStd(tool)}, {"arguments", arguments}});
        const std::optional<Json> answer = await(dispatcher.dispatchDecoded(message, tier));
        if (!answer || !answer->contains("result"))
            return Json::object({{"rpc_error", answer ? jsontext::dump(*answer).toStdString() : "none"}});
        const Json& result = (*answer)["result"];
        const std::string text = result["content"][0]["text"].get<std::string>();
        if (result["isError"].get<bool>())
            return Json::object({{"error", text}});
        return Json::parse(text);
    }
    Json resource(const QString& uri)
    {
        const Json answer = Json::parse(
            dispatch(
                QStringLiteral(R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":"%1"}})").arg(uri))
                .toStdString());
        return Json::parse(answer["result"]["contents"][0]["text"].get<std::string>());
    }
    qint64 count(const QString& sql, const db::SqlArgs& args = {})
    {
        return await(database->read([sql, args](db::Connection& c) {
            qint64 n = 0;
            c.forEachRow(sql, args, [&n](const db::RowCursor& row) { n = row.integer(0); });
            return n;
        }));
    }
    void exec(const QString& sql, const db::SqlArgs& args = {})
    {
        await(database->write([sql, args](db::Connection& c) { return c.execute(sql, args); }));
    }
    void preference(const db::PreferenceKey& key, const QString& value)
    {
        await(database->write([&key, value](db::Connection& c) {
            db::writePreference(c, key, value);
            return 0;
        }));
    }

    // The compact answer to `body` under `tier`, "<none>" when nothing is answered.
    QString dispatch(const QString& body, McpPermissionTier tier = McpPermissionTier::readAppend)
    {
        const std::optional<Json> answer = await(dispatcher.dispatchRawJson(body, tier));
        return answer ? jsontext::dump(*answer) : QStringLiteral("<none>");
    }

    std::atomic<qint64> now{kMcpFixtureStartMs};
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database;
    McpToolDispatcher dispatcher;
};

} // namespace zm::test
