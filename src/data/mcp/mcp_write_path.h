// The agent endpoint's writing tools inside their transaction: the replay of
// a journalled or recent anonymous call while what it names still exists
// (masked again by today's privacy rules), else the tool itself under a
// fresh inner command id, and the journal row of an identified call. The
// caller holds the exclusive lock and the write unit (mcp_tool_dispatcher).
#pragma once

#include "core/json_text.h"
#include "data/db/connection.h"
#include "data/mcp/mcp_tool.h"
#include "domain/mcp/mcp_write_rules.h"

#include <QString>

#include <optional>

namespace zm::mcp {

// The payload hash of a call: SHA-256 (lower-case hex) of the compact text
// of ["mcp-write-v1", tool, canonical arguments without "command_id"];
// throws the canonical form's nesting refusal.
QString mcpWritePayloadHash(const QString& toolName, const Json& arguments);

struct McpWriteCall {
    QString toolName;
    Json arguments; // with "command_id"
    std::optional<QString> commandId; // the caller's, checked
    QString payloadHash;
};

struct McpWriteOutcome {
    Json result;
    bool replayed = false;
    QString cacheKey; // "<current book id>:<payload hash>"
};

// Runs the call on `c` (inside the caller's transaction): a replay from the
// journal ("mcp-ext:<id>", conflict "同一提交标识的内容发生变化" for another
// hash) or from `recent` (anonymous calls of the de-duplicated tools), else
// the tool, journalling an identified call. Throws the tool's Failures and
// validation "未知写入工具：<name>" for a name no writing tool has.
McpWriteOutcome runMcpWriteInTx(db::Connection& c, const McpWriteCall& call, const McpAnonymousWriteCache& recent,
                                qint64 nowMs);

// Whether what a stored result names still exists (anonymous: the record
// also touches no hidden account).
bool isMcpCachedWriteTargetLive(db::Connection& c, const QString& toolName, const Json& stored, bool anonymous);
// A copy of a stored result masked by the privacy rules as they stand.
Json applyMcpPrivacyToCachedWriteResult(db::Connection& c, const QString& toolName, const Json& stored);

} // namespace zm::mcp
