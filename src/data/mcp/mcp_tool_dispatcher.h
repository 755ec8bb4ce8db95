// The agent endpoint's JSON-RPC dispatcher: parses a POST body under the
// nesting limit, runs single messages and batches of at most 20 one after
// another, answers the protocol's methods and routes tools/call through the
// catalogue's tier rule to the tools. Malformed input never throws: every
// problem becomes one JSON-RPC error, or silence for a notification.
#pragma once

#include "core/json_text.h"
#include "domain/mcp/mcp_config.h"
#include "domain/mcp/mcp_json_rpc.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::db {
class AppDatabase;
}

namespace zm::mcp {

class McpToolDispatcher {
public:
    explicit McpToolDispatcher(std::shared_ptr<db::AppDatabase> database);

    // The answer to a body: one JSON-RPC object, an array of them (a batch)
    // or none (only notifications).
    QCoro::Task<std::optional<Json>> dispatchRawJson(QString text, McpPermissionTier tier);
    // The answer to one decoded message, or none.
    QCoro::Task<std::optional<Json>> dispatchDecoded(Json value, McpPermissionTier tier);

private:
    QCoro::Task<Json> answer(ValidatedJsonRpcRequest request, McpPermissionTier tier);
    QCoro::Task<Json> handleToolsCall(ValidatedJsonRpcRequest request, McpPermissionTier tier);
    QCoro::Task<Json> handleResourcesRead(ValidatedJsonRpcRequest request);
    // The payload of a read tool; throws a Failure for the tool's refusals.
    QCoro::Task<Json> executeReadTool(QString name, Json arguments, McpPermissionTier tier);
    // The result of a writing tool; throws a Failure for the tool's refusals.
    QCoro::Task<Json> executeMutatingTool(QString name, Json arguments);
    QCoro::Task<Json> readBooksResource();

    std::shared_ptr<db::AppDatabase> m_database;
};

} // namespace zm::mcp
