/*
 * Checks the tool catalogue in three ways: the listing of each permission tier against a golden
 * JSON file, the lookup by name with its refusal texts, and the wording of the tool texts. The
 * first test relies on the golden file being ordered by tier, so a lower tier's listing is simply
 * a shorter prefix of the same array. Nothing here starts a dispatcher or a database.
 */
#include "data/mcp/mcp_tool.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

// The full catalogue as tools/list shows it, written out from the tool tables.
Json goldenCatalogue()
{
    // The path hangs on ZM_SOURCE_DIR, so the test runner has to set it to the source root.
    QFile file(qEnvironmentVariable("ZM_SOURCE_DIR")
               + QStringLiteral("/tests/data/mcp/mcp_tool_catalogue.golden.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return Json::parse(file.readAll().toStdString());
}

TEST(McpToolCatalogueTest, EachTierListsItsToolsInCatalogueOrderExactlyAsTheGoldenFile)
{
    const Json golden = goldenCatalogue();
    // Must stop the test on failure: the iterator arithmetic below would run past the end of a
    // shorter array.
    ASSERT_EQ(golden.size(), 20u);
    struct Case {
        McpPermissionTier tier;
        size_t count;
    };
    for (const Case& c : {Case{McpPermissionTier::readOnly, 7}, Case{McpPermissionTier::readAppend, 12},
                          Case{McpPermissionTier::fullAccess, 20}}) {
        SCOPED_TRACE(mcpPermissionTierWire(c.tier).toStdString());
        Json listed = Json::array();
        for (const McpToolSpec& spec : mcpToolsForPermissionTier(c.tier))
            listed.push_back(spec.toMcpJson());
        // Tiers are cumulative: readOnly takes entries 0 to 6, readAppend adds five more up to
        // index 11, and fullAccess takes all 20. A new tool therefore has to go in at its tier's
        // place, not just at the end.
        const Json expected(golden.begin(), golden.begin() + std::ptrdiff_t(c.count));
        EXPECT_EQ(listed.dump(1), expected.dump(1)); // member order included
    }
}

TEST(McpToolCatalogueTest, LookupTierAndRefusal)
{
    ASSERT_TRUE(findMcpTool(QStringLiteral("delete_record")));
    // Names are matched with their case, so this spelling finds nothing.
    EXPECT_EQ(findMcpTool(QStringLiteral("Get_Overview")), nullptr);
    const McpToolSpec& remove = *findMcpTool(QStringLiteral("delete_record"));
    EXPECT_FALSE(mcpTierAllows(McpPermissionTier::readAppend, remove.tier));
    EXPECT_EQ(
        mcpPermissionDeniedMessage(remove.name, remove.tier, McpPermissionTier::readAppend),
        QStringLiteral("权限拒绝：工具 \"delete_record\" 需要「完整读写」权限，当前服务权限档位为「查询 + 新增」。"
                       "如需执行该操作，请在Brisaleth「MCP 服务」页面调高权限档位。"));
    const McpToolSpec& note = *findMcpTool(QStringLiteral("create_note"));
    EXPECT_EQ(mcpPermissionDeniedMessage(note.name, note.tier, McpPermissionTier::readOnly),
              QStringLiteral("权限拒绝：工具 \"create_note\" 需要「查询 + 新增」权限，当前服务权限档位为「仅只读」。"
                             "如需执行该操作，请在Brisaleth「MCP 服务」页面调高权限档位。"));
    // Writing is not enough to count as a refresh tool: create_note needs the append tier as well,
    // yet is not one.
    EXPECT_TRUE(isMcpWidgetRefreshTool(QStringLiteral("create_category_or_tag")));
    EXPECT_FALSE(isMcpWidgetRefreshTool(QStringLiteral("create_note")));
}

// A tool's texts tell a client what the tool does, never the name of a class
// of this program.
TEST(McpToolCatalogueTest, NoToolTextNamesAnInternalClass)
{
    // Needs at least one letter before the suffix and a word boundary after it: "LedgerService"
    // matches, while a bare "Service" or "LedgerServices" does not.
    static const QRegularExpression internal(QStringLiteral(R"([A-Z][A-Za-z]*(Service|Queries|Notifier|Provider)\b)"));
    for (const McpToolSpec& spec : mcpToolsForPermissionTier(McpPermissionTier::fullAccess)) {
        const QString text = QString::fromStdString(spec.toMcpJson().dump());
        EXPECT_FALSE(internal.match(text).hasMatch())
            << spec.name.toStdString() << ": " << internal.match(text).captured(0).toStdString();
    }
}

} // namespace
} // namespace zm::test
