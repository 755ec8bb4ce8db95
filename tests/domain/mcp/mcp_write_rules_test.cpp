#include "domain/mcp/mcp_write_rules.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::mcp;
namespace {

std::vector<QString> keys(std::initializer_list<const char*> names)
{
    std::vector<QString> out;
    for (const char* name : names)
        out.push_back(QString::fromLatin1(name));
    return out;
}

TEST(McpAnonymousWriteCacheTest, PruningKeepsTheWindowAndTheNewestSixtyFour)
{
    McpAnonymousWriteCache cache(7);
    cache.store(QStringLiteral("old"), 1000, Json(1));
    cache.store(QStringLiteral("edge"), 2000, Json(2));
    cache.store(QStringLiteral("future"), 6000, Json(3));
    cache.store(QStringLiteral("fresh"), 4500, Json(4));
    cache.prune(5000); // old is 4000 ms old, edge exactly 3000, future lies ahead
    EXPECT_EQ(cache.keys(), keys({"edge", "fresh"}));
    ASSERT_NE(cache.find(QStringLiteral("edge"), 5000), nullptr);
    EXPECT_EQ(cache.find(QStringLiteral("edge"), 5001), nullptr); // past the window without a prune
    EXPECT_EQ(cache.find(QStringLiteral("fresh"), 4499), nullptr); // recorded after "now"

    // Storing under a known key keeps its place; past 64 the oldest go.
    cache.store(QStringLiteral("edge"), 5000, Json(5));
    EXPECT_EQ(cache.keys(), keys({"edge", "fresh"}));
    EXPECT_EQ(cache.find(QStringLiteral("edge"), 5000)->result, Json(5));
    for (int i = 0; i < 70; ++i)
        cache.store(QString::number(i), 5000, Json(i));
    cache.prune(5000);
    ASSERT_EQ(cache.size(), 64);
    EXPECT_EQ(cache.keys().front(), QStringLiteral("6")); // edge, fresh and 0..5 went first

    // The same replace generation keeps the entries; a new one empties them.
    cache.noteReplaceGeneration(7);
    EXPECT_EQ(cache.size(), 64);
    cache.noteReplaceGeneration(8);
    EXPECT_EQ(cache.size(), 0);
}

TEST(McpWriteRulesTest, CommandIdAndToolGroups)
{
    EXPECT_EQ(parseMcpOptionalCommandId(Json()), std::nullopt);
    EXPECT_EQ(parseMcpOptionalCommandId(Json("  ")), std::nullopt);
    EXPECT_EQ(parseMcpOptionalCommandId(Json(" k1 ")), QStringLiteral("k1"));
    EXPECT_EQ(parseMcpOptionalCommandId(Json(std::string(128, 'a')))->size(), 128);
}

} // namespace
} // namespace zm::test
