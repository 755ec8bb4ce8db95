#include "data/mcp/mcp_tool.h"

#include "domain/mcp/mcp_tool_catalogue.h"

#include <QSet>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

TEST(McpWriteToolsTest, ToolGroups)
{
    for (const char* tool : {"create_record", "create_record_draft", "create_note", "create_wish", "record_refund",
                             "record_reimbursement"}) {
        EXPECT_TRUE(isMcpDeduplicatedWriteTool(QString::fromLatin1(tool)));
        EXPECT_FALSE(isMcpCacheClearingWriteTool(QString::fromLatin1(tool)));
    }
    for (const char* tool :
         {"update_record", "delete_record", "update_note", "trash_note", "upsert_budget", "delete_budget"}) {
        EXPECT_TRUE(isMcpCacheClearingWriteTool(QString::fromLatin1(tool)));
        EXPECT_FALSE(isMcpDeduplicatedWriteTool(QString::fromLatin1(tool)));
    }
    EXPECT_FALSE(isMcpDeduplicatedWriteTool(QStringLiteral("create_category_or_tag")));
    EXPECT_FALSE(isMcpCacheClearingWriteTool(QStringLiteral("create_category_or_tag")));
}

// Every tool the catalogue offers above the read tier has one writing tool
// of the same name, and every writing tool is in the catalogue once.
TEST(McpWriteToolsTest, EveryWritingToolOfTheCatalogueHasOneBody)
{
    for (const McpToolSpec& spec : mcpToolCatalogue()) {
        SCOPED_TRACE(spec.name.toStdString());
        const McpWriteTool* tool = findMcpWriteTool(spec.name);
        EXPECT_EQ(tool != nullptr, spec.tier != McpToolTier::read);
        if (tool)
            EXPECT_EQ(QLatin1String(tool->name), spec.name);
    }
    QSet<QString> names;
    for (const auto family :
         {mcpRecordWriteTools(), mcpNoteAndWishWriteTools(), mcpBudgetWriteTools(), mcpCatalogWriteTools()}) {
        for (const McpWriteTool& tool : family) {
            SCOPED_TRACE(tool.name);
            EXPECT_FALSE(names.contains(QString::fromLatin1(tool.name))) << "listed twice";
            names.insert(QString::fromLatin1(tool.name));
            EXPECT_NE(findMcpTool(QString::fromLatin1(tool.name)), nullptr);
            EXPECT_NE(tool.run, nullptr);
        }
    }
}

} // namespace
} // namespace zm::test
