/*
 * Turns static catalogue rows into the JSON that describes a tool, and decides which permission
 * tier may call it. mcpToolSpecOf copies a row's texts into a McpToolSpec and has schemaOf build
 * the argument schema; toMcpJson then wraps that finished schema with the annotations. The
 * permission test and the refusal text both go through lowestTierFor, so the tier named in the
 * message is the one the test asks for.
 */
#include "domain/mcp/mcp_tool_catalogue.h"

namespace zm::mcp {

namespace {

Json schemaOf(const McpToolCatalogueRow& row)
{
    Json properties = Json::object();
    for (const McpToolArgument& p : row.arguments) {
        Json schema = Json::object();
        schema["type"] = p.type;
        // The string_view makes this compare the characters; comparing the two const char pointers
        // would compare addresses.
        if (std::string_view(p.type) == "array")
            schema["items"] = Json::object({{"type", "string"}});
        if (p.enumValues) {
            Json values = Json::array();
            for (const QString& v : QString::fromUtf8(p.enumValues).split(u','))
                values.push_back(jsontext::toStd(v));
            schema["enum"] = values;
        }
        if (p.description)
            schema["description"] = p.description;
        properties[p.name] = schema;
    }
    Json schema = Json::object();
    schema["type"] = "object";
    if (row.required) {
        Json names = Json::array();
        // Names are split at the comma without trimming, so a row must write "a,b"; with "a, b"
        // the second name would carry the space and match no property. The same holds for
        // enumValues.
        for (const QString& name : QString::fromUtf8(row.required).split(u','))
            names.push_back(jsontext::toStd(name));
        schema["required"] = names;
    }
    schema["properties"] = properties;
    return schema;
}

McpPermissionTier lowestTierFor(McpToolTier tool)
{
    switch (tool) {
    case McpToolTier::read: return McpPermissionTier::readOnly;
    case McpToolTier::append: return McpPermissionTier::readAppend;
    case McpToolTier::full: return McpPermissionTier::fullAccess;
    }
    // Reached only for a value outside the enumerators, which then needs the highest tier.
    return McpPermissionTier::fullAccess;
}

} // namespace

Json McpToolSpec::toMcpJson() const
{
    Json annotations = Json::object();
    annotations["title"] = jsontext::toStd(title);
    annotations["readOnlyHint"] = readOnlyHint;
    annotations["destructiveHint"] = destructiveHint;
    annotations["idempotentHint"] = idempotentHint;
    annotations["openWorldHint"] = false;
    Json json = Json::object();
    json["name"] = jsontext::toStd(name);
    json["description"] = jsontext::toStd(description);
    json["inputSchema"] = inputSchema;
    json["annotations"] = annotations;
    return json;
}

McpToolSpec mcpToolSpecOf(const McpToolCatalogueRow& row)
{
    // Filled by position, so the order must follow the fields of McpToolSpec; swapping two of the
    // three hints would still compile.
    return {QString::fromUtf8(row.name),
            QString::fromUtf8(row.title),
            QString::fromUtf8(row.description),
            row.tier,
            schemaOf(row),
            row.readOnlyHint,
            row.destructiveHint,
            row.idempotentHint};
}

bool mcpTierAllows(McpPermissionTier permission, McpToolTier tool)
{
    // Compares enumerator numbers, so McpPermissionTier has to list its tiers from the fewest
    // rights to the most. A readOnly permission is below readAppend, and an append tool is
    // refused.
    return static_cast<int>(permission) >= static_cast<int>(lowestTierFor(tool));
}

QString mcpPermissionDeniedMessage(const QString& toolName, McpToolTier tool, McpPermissionTier permission)
{
    return QStringLiteral(
               "权限拒绝：工具 \"%1\" 需要「%2」权限，当前服务权限档位为「%3」。如需执行该操作，请在Brisaleth「MCP 服务」页面调高权限档位。")
        .arg(toolName, mcpPermissionTierLabel(lowestTierFor(tool)), mcpPermissionTierLabel(permission));
}

} // namespace zm::mcp
