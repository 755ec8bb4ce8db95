// The agent endpoint's JSON-RPC dispatcher: parses a POST body under the
// nesting limit, runs single messages and batches of at most 20 one after
// another, answers the protocol's methods and routes tools/call through the
// catalogue's tier rule to the tools. Malformed input never throws: every
// problem becomes one JSON-RPC error, or silence for a notification.
//
// Every writing tool runs through one path: under the database's exclusive
// lock (shared with backups, restores and sync; a caller still waiting after
// the wait time-out fails with conflict "当前正在执行云同步或备份恢复，请稍后重试"),
// in one write unit, a call with a "command_id" journalled as
// "mcp-ext:<id>" and answered from the journal when repeated, an anonymous
// repeat of a creating tool within 3 s (same current book, same arguments)
// answered from memory. A replay is given only while what it names exists,
// and masked again by the privacy rules of now.
#pragma once

#include "core/json_text.h"
#include "domain/mcp/mcp_config.h"
#include "domain/mcp/mcp_json_rpc.h"

#include <QCoro/QCoroTask>

#include "domain/mcp/mcp_write_rules.h"

#include <chrono>
#include <memory>
#include <optional>

namespace zm::db {
class AppDatabase;
}

namespace zm::mcp {

struct McpTool;

class McpToolDispatcher {
public:
    explicit McpToolDispatcher(std::shared_ptr<db::AppDatabase> database,
                               std::chrono::milliseconds writeWait = std::chrono::seconds(15));

    // The answer to a body: one JSON-RPC object, an array of them (a batch)
    // or none (only notifications).
    QCoro::Task<std::optional<Json>> dispatchRawJson(QString text, McpPermissionTier tier);
    // The answer to one decoded message, or none.
    QCoro::Task<std::optional<Json>> dispatchDecoded(Json value, McpPermissionTier tier);

private:
    QCoro::Task<Json> answer(ValidatedJsonRpcRequest request, McpPermissionTier tier);
    QCoro::Task<Json> handleToolsCall(ValidatedJsonRpcRequest request, McpPermissionTier tier);
    QCoro::Task<Json> handleResourcesRead(ValidatedJsonRpcRequest request);
    // The payload of a read tool in one read unit; throws a Failure for the
    // tool's refusals.
    QCoro::Task<Json> executeReadTool(const McpTool& tool, Json arguments, McpPermissionTier tier);
    // The result of a writing tool through the write path; throws a Failure
    // for the tool's refusals (nothing written then).
    QCoro::Task<Json> executeMutatingTool(QString name, Json arguments);

    std::shared_ptr<db::AppDatabase> m_database;
    std::chrono::milliseconds m_writeWait;
    McpAnonymousWriteCache m_anonymousWrites;
};

} // namespace zm::mcp
