// One writing tool of the agent endpoint as one value: what it runs inside
// the write unit, whether a stored result still names something that exists,
// how a replayed result is masked by today's privacy rules, and what an
// anonymous repeat does. Each family of tools lists its values in its own
// file; findMcpWriteTool looks in all of them. The catalogue entry (texts,
// tier, hints, arguments) is the tool's row in domain/mcp/mcp_tool_catalogue.
#pragma once

#include "core/json_text.h"
#include "data/db/connection.h"
#include "data/mcp/mcp_privacy.h"

#include <QString>

#include <initializer_list>
#include <span>

namespace zm::mcp {

// What the write path does with a call that carries no command id.
enum class McpAnonymousRepeat {
    remembered, // a repeat within 3 seconds is answered from memory
    clearsMemory, // a run empties the memory of recent anonymous writes
    none, // neither
};

struct McpWriteTool {
    const char* name;
    // The tool's body on the write unit's connection; its Failures are the
    // tool's refusals.
    Json (*run)(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs);
    // Whether what a stored result names still exists (anonymous: a record
    // also touches no hidden account); null: always.
    bool (*live)(db::Connection& c, const Json& stored, bool anonymous);
    // A copy of a stored result masked by the privacy rules as they stand;
    // null: a hidden account named by "asset_id" is hidden.
    Json (*mask)(db::Connection& c, const Json& stored, const McpPrivacySettings& privacy);
    McpAnonymousRepeat repeat;
};

// The families (each defined beside its tools' bodies).
std::span<const McpWriteTool> mcpRecordWriteTools(); // records and drafts: mcp_record_writes
std::span<const McpWriteTool> mcpNoteAndWishWriteTools(); // mcp_plan_tools
std::span<const McpWriteTool> mcpBudgetWriteTools(); // mcp_statistics_tools
std::span<const McpWriteTool> mcpCatalogWriteTools(); // categories and tags: mcp_overview_tools

// The writing tool named exactly `name`, or null.
const McpWriteTool* findMcpWriteTool(const QString& name);
// Repeats answered from memory (McpAnonymousRepeat::remembered).
bool isMcpDeduplicatedWriteTool(const QString& toolName);
// Runs that empty the memory (McpAnonymousRepeat::clearsMemory).
bool isMcpCacheClearingWriteTool(const QString& toolName);

// ---- what the families' liveness and masking share ----

// The member `key` of a stored result, or a null value.
const Json& mcpStoredMember(const Json& stored, const char* key);
// The text of member `key`, empty when it is no text.
QString mcpStoredText(const Json& stored, const char* key);
// Whether `sql` finds a row.
bool mcpRowExists(db::Connection& c, const QString& sql, const db::SqlArgs& args);
// Whether the record `id` exists (anonymous: and touches no hidden account).
bool mcpStoredRecordLive(db::Connection& c, const QString& id, bool anonymous);
// Masks a pair of amount keys where the decimal key is present.
void mcpMaskAmountPair(Json& out, const char* minorKey, const char* decimalKey);
// The record writes' masking: a hidden account anywhere hides its amounts
// and the account; masked amounts hide the balance, and the amounts too
// when `amountsFollowMask`.
Json mcpMaskRecordWriteResult(db::Connection& c, const Json& stored, const McpPrivacySettings& privacy,
                              bool amountsFollowMask);
// The default masking: a hidden account named by "asset_id" is hidden.
Json mcpMaskHiddenAssetOfResult(db::Connection& c, const Json& stored);

} // namespace zm::mcp
