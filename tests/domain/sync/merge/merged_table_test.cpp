/*
 * Checks that keyed rows keep their insertion order through replacement, erasure and removal by
 * predicate, that lookups still work afterwards, and that named tables export as snapshot JSON.
 */
#include "domain/sync/merge/merged_table.h"

#include <gtest/gtest.h>

namespace zm::sync::merged_table_test {
namespace {

TEST(MergedTableTest, RowsKeepTheirVisitOrderThroughChanges)
{
    MergedTableRows rows;
    for (qint64 id : {5, 3, 9, 1})
        rows.put(SyncRowKey(id), Json{{"id", id}});
    // Key 3 is already present, so its row is replaced in second place and the size stays 4.
    rows.put(SyncRowKey(qint64(3)), Json{{"id", 3}, {"name", "新"}});
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ((*rows.find(SyncRowKey(qint64(3))))["name"], "新");

    EXPECT_TRUE(rows.erase(SyncRowKey(qint64(5))));
    EXPECT_FALSE(rows.erase(SyncRowKey(qint64(5))));
    EXPECT_EQ(rows.removeIf([](const SyncRowKey&, const Json& row) { return row["id"] == 9; }), 1u);
    EXPECT_EQ(rows.toJsonList(), Json::array({{{"id", 3}, {"name", "新"}}, {{"id", 1}}}));
    // Lookups still find the rows that moved.
    ASSERT_NE(rows.find(SyncRowKey(qint64(1))), nullptr);
    EXPECT_EQ((*rows.find(SyncRowKey(qint64(1))))["id"], 1);
    // Keys are typed: the text 1 does not match the integer 1.
    EXPECT_EQ(rows.find(SyncRowKey(QStringLiteral("1"))), nullptr);

    MergedTables tables;
    tables.table(QStringLiteral("tag")).put(SyncRowKey(QStringLiteral("t1")), Json{{"tag_id", "t1"}});
    // Looking up a table does not create it.
    EXPECT_EQ(tables.find(QStringLiteral("record")), nullptr);
    EXPECT_EQ(tables.toSnapshotTables(), (Json{{"tag", Json::array({{{"tag_id", "t1"}}})}}));
}

} // namespace
} // namespace zm::sync::merged_table_test
