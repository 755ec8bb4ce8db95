// The statement classifiers of write tracking, as a table of statements.
#include "data/db/write_tracking.h"

#include <gtest/gtest.h>

namespace zm::db {
namespace {

TEST(WriteTracking, CustomOrReturningStatements)
{
    struct Case {
        const char* sql;
        bool business;
    };
    const Case cases[] = {
        {"", false},
        {"   ", false},
        {"PRAGMA user_version = 1", false},
        {"  pragma journal_mode = WAL", false},
        {"EXPLAIN DELETE FROM record", false},
        {"explain query plan update record set type = 1", false},
        {"SELECT * FROM record", false},
        {"SELECT created FROM zm_preference", false},
        {"   delete from record where record_id = ?1", true},
        {"INSERT INTO record (record_id) VALUES (?1) RETURNING record_id", true},
        {"UPDATE OR IGNORE \"asset\" SET used_times = used_times + 1 WHERE id = ?", true},
        {"INSERT INTO \"zm_preference\" (\"key\", \"value\") VALUES (?1, ?2)", false},
        {"DELETE FROM zm_write_command WHERE committed_at < ?", false},
        {"UPDATE zm_write_command SET result_id = 'redacted' WHERE result_id LIKE '%\"apiKey\"%'", false},
        // The conflict clause of an upsert names no table.
        {"INSERT INTO zm_preference (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
         false},
        {"INSERT INTO \"zm_preference\" (\"key\", \"value\") VALUES (?1, ?2) ON CONFLICT (\"key\") do  update "
         "set \"value\" = \"excluded\".\"value\"",
         false},
        {"INSERT INTO zm_write_command (command_id) VALUES (?) ON CONFLICT DO NOTHING", false},
        // ... but a data table after FROM in the same statement counts.
        {"INSERT INTO zm_write_command (command_id, payload_hash, result_id, committed_at) "
         "SELECT ?1, ?2, record_id, ?3 FROM record",
         true},
        {"INSERT INTO record (record_id) VALUES (?1) ON CONFLICT(record_id) DO UPDATE SET type = excluded.type", true},
        // A real UPDATE whose table is named "do_stuff" or follows a word ending in "do".
        {"UPDATE do_stuff SET x = 1", true},
        {"CREATE TABLE IF NOT EXISTS \"gadget\" (\"id\" INTEGER)", true},
        {"CREATE INDEX record_asset ON record (asset_id)", true},
        {"DROP TABLE zm_preference", true}, // names no INTO/UPDATE/FROM target
        {"DELETE FROM sqlite_sequence WHERE name = 'asset'", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isBusinessCustomOrReturningWrite(QString::fromUtf8(c.sql)), c.business) << c.sql;
}

TEST(WriteTracking, DirectWritesAndExcludedNames)
{
    // No recognisable target: counts.
    EXPECT_TRUE(isBusinessDirectWriteTable(u"REPLACE something"));
    EXPECT_FALSE(isBusinessDirectWriteTable(u"INSERT INTO ZM_PREFERENCE (key) VALUES (1)"));
    EXPECT_TRUE(isBusinessDirectWriteTable(u"INSERT INTO tag_record (tag_id) VALUES (1)"));
    EXPECT_TRUE(isExcludedTableName(u"Zm_Write_Command"));
    EXPECT_TRUE(isExcludedTableName(u"sqlite_sequence"));
    EXPECT_FALSE(isExcludedTableName(u"record"));
}

} // namespace
} // namespace zm::db
