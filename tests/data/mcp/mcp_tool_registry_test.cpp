/*
 * Checks the tool tables against each other rather than running a tool. The write tests look at
 * how names sort into the deduplicated and cache-clearing groups, and at whether the catalogue and
 * the write lookup agree. The registry test walks the four families, gathers names and places, and
 * then compares the totals with the flat list and the catalogue, so a tool added to one table but
 * not the others fails here.
 */
#include "data/mcp/mcp_tool.h"

#include <QSet>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

TEST(McpWriteToolsTest, ToolGroups)
{
    // The two groups must not overlap, so every name is asked of both predicates.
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
    // A write tool may belong to neither group, so one predicate being false does not make the
    // other true.
    EXPECT_FALSE(isMcpDeduplicatedWriteTool(QStringLiteral("create_category_or_tag")));
    EXPECT_FALSE(isMcpCacheClearingWriteTool(QStringLiteral("create_category_or_tag")));
}

// Every tool the catalogue offers above the read tier has one writing tool
// of the same name, and every writing tool is in the catalogue once.
TEST(McpWriteToolsTest, EveryWritingToolOfTheCatalogueHasOneBody)
{
    for (const McpToolSpec& spec : mcpToolCatalogue()) {
        SCOPED_TRACE(spec.name.toStdString());
        const McpTool* tool = findMcpWriteTool(spec.name);
        // Works both ways: a read-tier tool must not be found as a writer, and any higher tier
        // must be.
        EXPECT_EQ(tool != nullptr, spec.tier != McpToolTier::read);
        if (tool)
            EXPECT_EQ(QLatin1String(tool->catalogue.name), spec.name);
    }
    QSet<QString> names;
    for (const auto family : {mcpOverviewTools(), mcpRecordTools(), mcpStatisticsTools(), mcpPlanTools()}) {
        for (const McpTool& tool : family) {
            if (!tool.writes())
                continue;
            SCOPED_TRACE(tool.catalogue.name);
            EXPECT_FALSE(names.contains(QString::fromLatin1(tool.catalogue.name))) << "listed twice";
            names.insert(QString::fromLatin1(tool.catalogue.name));
            // A writing tool must also be reachable through the general lookup, not just the write
            // one.
            EXPECT_NE(findMcpTool(QString::fromLatin1(tool.catalogue.name)), nullptr);
            EXPECT_NE(tool.run, nullptr);
        }
    }
}

// The families together hold every tool once, each at its own place in
// tools/list, and each with exactly one body: a read body or a writing one.
TEST(McpToolRegistryTest, EveryToolHasOnePlaceOneNameAndOneBody)
{
    QSet<QString> names;
    QSet<int> places;
    qsizetype count = 0;
    for (const auto family : {mcpOverviewTools(), mcpRecordTools(), mcpStatisticsTools(), mcpPlanTools()}) {
        for (const McpTool& tool : family) {
            SCOPED_TRACE(tool.catalogue.name);
            ++count;
            EXPECT_FALSE(names.contains(QString::fromUtf8(tool.catalogue.name))) << "name given twice";
            EXPECT_FALSE(places.contains(tool.listed)) << "place given twice";
            names.insert(QString::fromUtf8(tool.catalogue.name));
            places.insert(tool.listed);
            // The two null tests must differ, which holds only when exactly one of the bodies is
            // set.
            EXPECT_NE(tool.read == nullptr, tool.run == nullptr);
            EXPECT_EQ(tool.read != nullptr, tool.catalogue.tier == McpToolTier::read);
        }
    }
    // Fatal on a mismatch, because the loop below indexes by this size.
    ASSERT_EQ(mcpTools().size(), count);
    for (qsizetype i = 0; i < mcpTools().size(); ++i) {
        // Places count from 1 without gaps: index 0 holds the tool listed as 1. The catalogue must
        // follow the same order.
        EXPECT_EQ(mcpTools()[i]->listed, i + 1);
        EXPECT_EQ(mcpToolCatalogue()[i].name, QString::fromUtf8(mcpTools()[i]->catalogue.name));
        EXPECT_EQ(mcpToolNamed(mcpToolCatalogue()[i].name), mcpTools()[i]);
    }
}

} // namespace
} // namespace zm::test
