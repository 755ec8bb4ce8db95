// The agent endpoint's fixed catalogue of 20 tools: each tool's name, texts,
// tier, behaviour hints and argument schema, the rule which permission tier
// may call which tool, and the refusal text. Pure.
#pragma once

#include "core/json_text.h"
#include "domain/mcp/mcp_config.h"

#include <QList>
#include <QString>

namespace zm::mcp {

// Who may call a tool: read tools every tier, append tools readAppend and
// fullAccess, full tools fullAccess only.
enum class McpToolTier { read, append, full };

struct McpToolSpec {
    QString name;
    QString title;
    QString description;
    McpToolTier tier;
    Json inputSchema;
    bool readOnlyHint;
    bool destructiveHint;
    bool idempotentHint;
    bool refreshesWidgets; // the desktop widget's snapshot is pushed after the tool ran

    // {"name","description","inputSchema","annotations":{"title","readOnlyHint",
    // "destructiveHint","idempotentHint","openWorldHint":false}}
    Json toMcpJson() const;
};

// The 20 tools in catalogue order.
const QList<McpToolSpec>& mcpToolCatalogue();
// The tool named exactly `name`, or null.
const McpToolSpec* findMcpTool(const QString& name);
bool mcpTierAllows(McpPermissionTier permission, McpToolTier tool);
// The tools `permission` may call, in catalogue order.
QList<McpToolSpec> mcpToolsForPermissionTier(McpPermissionTier permission);
// The refusal text for calling `toolName` of tier `tool` under `permission`.
QString mcpPermissionDeniedMessage(const QString& toolName, McpToolTier tool, McpPermissionTier permission);
// Whether the desktop widget's snapshot is pushed after the tool ran.
bool isMcpWidgetRefreshTool(const QString& toolName);

} // namespace zm::mcp
