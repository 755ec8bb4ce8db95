/*
 * Drives a table of int values, stored under sync row keys, through adding, lookup, removal and
 * adding again. The table acts as a list and an index at once: entries stay in insertion order and
 * are read by position, while find and position reach them by key. Removal closes the gaps, so the
 * positions the index gives must follow the entries that moved. The stored hashes must agree with
 * syncRowKeyHash as well, because position also accepts a hash taken from hashAt.
 */
#include "domain/sync/sync_key_table.h"

#include <gtest/gtest.h>

namespace zm::sync::sync_key_table_test {
namespace {

using Table = SyncKeyTable<int>;

std::vector<SyncRowKey> keysOf(const Table& table)
{
    std::vector<SyncRowKey> keys;
    for (const auto& [key, value] : table.entries())
        keys.push_back(key);
    return keys;
}

TEST(SyncKeyTableTest, AnEmptyTableFindsNothingAndRemovesNothing)
{
    Table table;
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find(SyncRowKey(qint64(1))), nullptr);
    EXPECT_EQ(table.position(SyncRowKey(QString())), Table::npos);
    EXPECT_EQ(table.removeIf([](const Table::Entry&) { return true; }), 0u);
    // Reserving room must not make a key findable, so a lookup is repeated after it.
    table.reserve(100);
    EXPECT_EQ(table.find(SyncRowKey(QStringLiteral("a"))), nullptr);
    EXPECT_TRUE(table.empty());
}

TEST(SyncKeyTableTest, AKeyAddedTwiceKeepsItsFirstPlaceAndValue)
{
    Table table;
    // The result pairs the key's position with whether it was added. The second r1 gives {0,
    // false} and its value 3 is dropped, so find still reads 1.
    EXPECT_EQ(table.tryAppend(SyncRowKey(QStringLiteral("r1")), 1), (std::pair<size_t, bool>{0, true}));
    EXPECT_EQ(table.tryAppend(SyncRowKey(qint64(7)), 2), (std::pair<size_t, bool>{1, true}));
    EXPECT_EQ(table.tryAppend(SyncRowKey(QStringLiteral("r1")), 3), (std::pair<size_t, bool>{0, false}));
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(*table.find(SyncRowKey(QStringLiteral("r1"))), 1);
    // Keys of the two kinds stay apart, even with one text; equal texts
    // built in other ways meet.
    EXPECT_EQ(table.find(SyncRowKey(QStringLiteral("7"))), nullptr);
    EXPECT_EQ(*table.find(SyncRowKey(QStringLiteral("r") + QString::number(1))), 1);
    // Equal texts in separate strings must hash alike, or a lookup could miss a key that is
    // present.
    EXPECT_EQ(syncRowKeyHash(SyncRowKey(QStringLiteral("r1"))),
              syncRowKeyHash(SyncRowKey(QStringLiteral("r") + QString::number(1))));
    // Empty texts and NUL-joined texts are keys like any other.
    const SyncRowKey composite(QStringLiteral("t1") + QChar(u'\0') + QStringLiteral("r1"));
    table.tryAppend(SyncRowKey(QString()), 4);
    table.tryAppend(composite, 5);
    EXPECT_EQ(*table.find(SyncRowKey(QString())), 4);
    EXPECT_EQ(*table.find(composite), 5);
    EXPECT_EQ(table.find(SyncRowKey(QStringLiteral("t1"))), nullptr);
}

TEST(SyncKeyTableTest, LookupsFindEveryKeyThroughGrowthAndRemovals)
{
    Table table;
    // Odd numbers become integer keys and even ones text keys, so both kinds share the table while
    // it grows.
    for (int i = 0; i < 5000; ++i)
        table.tryAppend(i % 2 ? SyncRowKey(qint64(i)) : SyncRowKey(QString::number(i)), i);
    ASSERT_EQ(table.size(), 5000u);
    for (size_t i = 0; i < table.size(); ++i) {
        const SyncRowKey& key = table.entries()[i].first;
        ASSERT_EQ(table.hashAt(i), syncRowKeyHash(key));
        ASSERT_EQ(table.position(key, table.hashAt(i)), i);
    }

    // Every third row goes; the others keep their order and are found
    // where they moved.
    EXPECT_EQ(table.removeIf([](const Table::Entry& entry) { return entry.second % 3 == 0; }), 1667u);
    // The multiples of three from 0 to 4998 number 1667, which leaves 3333 of the 5000.
    ASSERT_EQ(table.size(), 3333u);
    int previous = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        const auto& [key, value] = table.entries()[i];
        EXPECT_GT(value, previous);
        previous = value;
        ASSERT_EQ(table.position(key), i);
        ASSERT_EQ(table.hashAt(i), syncRowKeyHash(key));
    }
    // 0 was stored as text and 3 as an integer, so a removed key of either kind is looked up; 5
    // survives.
    EXPECT_EQ(table.find(SyncRowKey(QStringLiteral("0"))), nullptr);
    EXPECT_EQ(table.find(SyncRowKey(qint64(3))), nullptr);
    EXPECT_EQ(*table.find(SyncRowKey(qint64(5))), 5);

    // One entry removed by position; a removed key can come back at the end.
    const SyncRowKey first = table.entries()[0].first;
    // The key was copied out beforehand, since the entry it came from no longer exists after this
    // call.
    table.eraseAt(0);
    EXPECT_EQ(table.find(first), nullptr);
    EXPECT_EQ(table.position(table.entries()[0].first), 0u);
    const size_t before = table.size();
    EXPECT_EQ(table.tryAppend(first, -1), (std::pair<size_t, bool>{before, true}));
    EXPECT_EQ(keysOf(table).back(), first);
}

} // namespace
} // namespace zm::sync::sync_key_table_test
