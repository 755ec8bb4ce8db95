// How the agent endpoint's tools are described: a tool's catalogue row
// (name, texts, tier, behaviour hints, arguments), the spec tools/list shows
// built from it, the rule which permission tier may call which tool, and the
// refusal text. The rows themselves stand in the tools' values
// (data/mcp/mcp_tool.h). Pure.
#pragma once

#include "core/json_text.h"
#include "domain/mcp/mcp_config.h"

#include <QString>

#include <span>

namespace zm::mcp {

// Who may call a tool: read tools every tier, append tools readAppend and
// fullAccess, full tools fullAccess only.
enum class McpToolTier { read, append, full };

// One argument of a tool's input schema.
struct McpToolArgument {
    const char* name;
    const char* type; // "string", "integer", "boolean" or "array" (of strings)
    const char* description; // null: none
    const char* enumValues; // comma-separated, or null
};

// A tool's catalogue row, as its value writes it.
struct McpToolCatalogueRow {
    const char* name;
    McpToolTier tier;
    const char* title;
    const char* description;
    bool readOnlyHint;
    bool destructiveHint;
    bool idempotentHint;
    std::span<const McpToolArgument> arguments; // in schema order
    const char* required; // comma-separated argument names, or null
};

struct McpToolSpec {
    QString name;
    QString title;
    QString description;
    McpToolTier tier;
    Json inputSchema;
    bool readOnlyHint;
    bool destructiveHint;
    bool idempotentHint;

    // {"name","description","inputSchema","annotations":{"title","readOnlyHint",
    // "destructiveHint","idempotentHint","openWorldHint":false}}
    Json toMcpJson() const;
};

// The spec of a row: {"type":"object","required":[...],"properties":{...}}
// as its schema ("required" only when the row names any; an "array"
// argument's items are strings).
McpToolSpec mcpToolSpecOf(const McpToolCatalogueRow& row);
bool mcpTierAllows(McpPermissionTier permission, McpToolTier tool);
// The refusal text for calling `toolName` of tier `tool` under `permission`.
QString mcpPermissionDeniedMessage(const QString& toolName, McpToolTier tool, McpPermissionTier permission);

} // namespace zm::mcp
