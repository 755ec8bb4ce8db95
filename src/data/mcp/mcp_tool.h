// One tool of the agent endpoint as one value, read and writing tools alike:
// its catalogue row (name, texts, tier, hints, arguments), whether the desktop
// widget refreshes after it ran, and its body. A read tool's body runs in one
// read unit; a writing tool's inside the write unit, with whether a stored
// result still names something that exists, how a replayed result is masked
// by today's privacy rules, and what an anonymous repeat does. Each family of
// tools lists its values in one file; the registry (mcp_tool.cpp) lists them
// all in catalogue order: adding a tool is one entry in its family's list.
#pragma once

#include "core/json_text.h"
#include "data/db/connection.h"
#include "data/mcp/mcp_privacy.h"
#include "domain/mcp/mcp_tool_catalogue.h"

#include <QList>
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

// What a read tool's body gets besides its arguments.
struct McpReadContext {
    qint64 nowMs = 0; // the database clock when the call arrived
    McpPermissionTier tier = McpPermissionTier::readOnly; // the service's tier
};

struct McpTool {
    // Its place in tools/list (1 for the first); the registry lists by it.
    int listed;
    McpToolCatalogueRow catalogue;
    bool refreshesWidgets; // the desktop widget's snapshot is pushed after the tool ran
    // A read tool's body in one read unit; its Failures are the tool's
    // refusals. Null for a writing tool.
    Json (*read)(db::Connection& c, const Json& arguments, const McpReadContext& context) = nullptr;
    // A writing tool's body on the write unit's connection; its Failures are
    // the tool's refusals. Null for a read tool.
    Json (*run)(db::Connection& c, const Json& arguments, const QString& innerCommandId, qint64 nowMs) = nullptr;
    // Whether what a stored result names still exists (anonymous: a record
    // also touches no hidden account); null: always.
    bool (*live)(db::Connection& c, const Json& stored, bool anonymous) = nullptr;
    // A copy of a stored result masked by the privacy rules as they stand;
    // null: a hidden account named by "asset_id" is hidden.
    Json (*mask)(db::Connection& c, const Json& stored, const McpPrivacySettings& privacy) = nullptr;
    McpAnonymousRepeat repeat = McpAnonymousRepeat::none;

    bool writes() const { return run != nullptr; }
};

// The families (each defined beside its tools' bodies).
std::span<const McpTool> mcpOverviewTools(); // overview, catalogue, categories and tags: mcp_overview_tools
std::span<const McpTool> mcpRecordTools(); // record search, detail, writes and drafts: mcp_record_tools
std::span<const McpTool> mcpStatisticsTools(); // statistics and budgets: mcp_statistics_tools
std::span<const McpTool> mcpPlanTools(); // plans, notes and wishes: mcp_plan_tools

// Every tool in catalogue order.
const QList<const McpTool*>& mcpTools();
// The tool named exactly `name`, or null.
const McpTool* mcpToolNamed(const QString& name);
// The writing tool named exactly `name`, or null (also for a read tool).
const McpTool* findMcpWriteTool(const QString& name);

// The tools' specs in catalogue order, as tools/list shows them.
const QList<McpToolSpec>& mcpToolCatalogue();
// The spec of the tool named exactly `name`, or null.
const McpToolSpec* findMcpTool(const QString& name);
// The tools `permission` may call, in catalogue order.
QList<McpToolSpec> mcpToolsForPermissionTier(McpPermissionTier permission);
// Whether the desktop widget's snapshot is pushed after the tool ran.
bool isMcpWidgetRefreshTool(const QString& toolName);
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
