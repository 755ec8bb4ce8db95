// The schema of a new file as SQLite stores it: exact table and index texts,
// the creation order, the three kinds of ids and a reopen that changes nothing.
#include "data/db/connection.h"
#include "data/db/schema_check.h"
#include "data/db/seed.h"
#include "data/db/tables/schema.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zm::db {
namespace {

// Pins the schema text by text: the two arrays below hold what sqlite_master must contain, and a
// file created through checkSchema is compared with them. The other tests take a complete file,
// change it through its own connection, close it and open it again, then compare the outcome with
// a snapshot or with the entries of a fresh file. Control passes through the hook given to
// Connection, which runs when the first statement opens the file, so each test issues a statement
// before it judges the result. The connection that prepared a file is closed by its scope before
// the next one opens.
constexpr qint64 kSchemaCreatedAt = 1765843200123;

// One expected sqlite_master entry. Both members are UTF-8 literals; sql is compared character for
// character, so a changed space or quote in a creation statement fails the test just as a changed
// column does.
struct Entity {
    const char* name;
    const char* sql;
};

// The texts SQLite keeps in sqlite_master, in creation order (SQLite drops the
// "IF NOT EXISTS" of the creation statement).
const Entity kTables[] = {
    {"account_book",
     R"sql(CREATE TABLE "account_book" ("id" INTEGER NOT NULL, "type" INTEGER NOT NULL DEFAULT 1, "name" TEXT NOT NULL, "cover" TEXT NOT NULL DEFAULT '', "sort" INTEGER NOT NULL DEFAULT 1, "status" INTEGER NOT NULL DEFAULT 0, "start_day" INTEGER NOT NULL DEFAULT 1, "create_date" INTEGER NOT NULL, "display_way" INTEGER NOT NULL DEFAULT 0, "extra_info" TEXT NULL, PRIMARY KEY ("id")))sql"},
    {"asset",
     R"sql(CREATE TABLE "asset" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "balance_minor" INTEGER NOT NULL, "type" INTEGER NOT NULL, "sub_type" INTEGER NOT NULL DEFAULT -1, "create_date" INTEGER NOT NULL, "sort" INTEGER NOT NULL DEFAULT 0, "icon" TEXT NOT NULL DEFAULT '', "remark" TEXT NULL, "init_money_minor" INTEGER NOT NULL, "is_default" INTEGER NOT NULL DEFAULT 0 CHECK ("is_default" IN (0, 1)), "is_effective_asset" INTEGER NOT NULL DEFAULT 1, "used_times" INTEGER NOT NULL DEFAULT 0, "color" TEXT NULL, "status" INTEGER NOT NULL DEFAULT 0, "extra_info" TEXT NULL, "loan_info" TEXT NULL, "credit_info" TEXT NULL, "fixed_deposit_info" TEXT NULL, "group_name" TEXT NULL, "currency" TEXT NULL))sql"},
    {"bank_card",
     R"sql(CREATE TABLE "bank_card" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "card_type" INTEGER NOT NULL, "card_name" TEXT NOT NULL, "card_no" TEXT NOT NULL, "card_owner" TEXT NOT NULL, "remark" TEXT NOT NULL DEFAULT '', "card_color" TEXT NULL, "sort" INTEGER NOT NULL DEFAULT -1, "create_date" INTEGER NOT NULL, "card_asset_id" INTEGER NOT NULL DEFAULT -1))sql"},
    {"budget",
     R"sql(CREATE TABLE "budget" ("id" INTEGER NOT NULL, "budget_type" INTEGER NOT NULL, "record_cat_id" INTEGER NOT NULL, "amount_minor" INTEGER NOT NULL, "book_id" INTEGER NOT NULL, "section" TEXT NOT NULL, "sort" INTEGER NOT NULL DEFAULT 0, "create_date" INTEGER NOT NULL, "remark" TEXT NULL, "extra_info" TEXT NULL, PRIMARY KEY ("id")))sql"},
    {"import_platform", R"sql(CREATE TABLE "import_platform" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "platform" TEXT NOT NULL, "import_record_count" INTEGER NOT NULL, "import_category_count" INTEGER NOT NULL, "import_time" INTEGER NOT NULL, "hidden" INTEGER NOT NULL DEFAULT 0 CHECK ("hidden" IN (0, 1)), "file_name" TEXT NULL))sql"},
    {"record",
     R"sql(CREATE TABLE "record" ("record_id" TEXT NOT NULL, "type" INTEGER NOT NULL, "sub_type" INTEGER NOT NULL DEFAULT -1, "money_minor" INTEGER NOT NULL, "remark" TEXT NOT NULL DEFAULT '', "record_time" INTEGER NOT NULL, "record_cat_id" INTEGER NOT NULL DEFAULT -1, "asset_id" INTEGER NOT NULL DEFAULT -1, "from_asset_id" INTEGER NOT NULL DEFAULT -1, "to_asset_id" INTEGER NOT NULL DEFAULT -1, "account_book_id" INTEGER NOT NULL, "exclude_budget" INTEGER NOT NULL DEFAULT 0 CHECK ("exclude_budget" IN (0, 1)), "exclude_ex_in" INTEGER NOT NULL DEFAULT 0 CHECK ("exclude_ex_in" IN (0, 1)), "platform_id" INTEGER NOT NULL DEFAULT -1, "period_id" INTEGER NOT NULL DEFAULT -1, "installment" TEXT NULL, "images" TEXT NULL, "rel_info" TEXT NULL, "discount_minor" INTEGER NULL, "extra_info" TEXT NULL, "create_date" INTEGER NULL, PRIMARY KEY ("record_id")))sql"},
    {"record_category",
     R"sql(CREATE TABLE "record_category" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "icon" TEXT NOT NULL DEFAULT '', "type" INTEGER NOT NULL, "sort" INTEGER NOT NULL DEFAULT 0, "parent_cat_id" INTEGER NOT NULL DEFAULT -1, "color_fill" TEXT NULL, "platform_id" INTEGER NOT NULL DEFAULT -1, "account_book_id" INTEGER NOT NULL, "is_hide" INTEGER NOT NULL DEFAULT 0 CHECK ("is_hide" IN (0, 1)), "extra_info" TEXT NULL))sql"},
    {"remark",
     R"sql(CREATE TABLE "remark" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "content" TEXT NOT NULL, "record_cat_id" INTEGER NOT NULL, "used_times" INTEGER NOT NULL DEFAULT 0))sql"},
    {"record_template",
     R"sql(CREATE TABLE "record_template" ("id" INTEGER NOT NULL, "type" INTEGER NOT NULL, "remark" TEXT NULL, "money_minor" INTEGER NOT NULL, "fee_minor" INTEGER NOT NULL DEFAULT 0, "record_cat_id" INTEGER NULL, "asset_id" INTEGER NOT NULL DEFAULT -1, "asset_id2" INTEGER NOT NULL DEFAULT -1, "sort" INTEGER NOT NULL DEFAULT 0, "auto_save" INTEGER NOT NULL DEFAULT 0 CHECK ("auto_save" IN (0, 1)), "book_id" INTEGER NOT NULL, "exclude_budget" INTEGER NOT NULL DEFAULT 0 CHECK ("exclude_budget" IN (0, 1)), "exclude_ex_in" INTEGER NOT NULL DEFAULT 0 CHECK ("exclude_ex_in" IN (0, 1)), "create_date" INTEGER NOT NULL, "tags" TEXT NULL, "exi" TEXT NULL, PRIMARY KEY ("id")))sql"},
    {"wish",
     R"sql(CREATE TABLE "wish" ("id" TEXT NOT NULL, "content" TEXT NOT NULL, "value_minor" INTEGER NOT NULL, "create_date" INTEGER NOT NULL, "is_realized" INTEGER NOT NULL DEFAULT 0 CHECK ("is_realized" IN (0, 1)), "realized_date" INTEGER NOT NULL DEFAULT 0, "sort" INTEGER NOT NULL DEFAULT 0, "icon" TEXT NULL, "target_date" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("id")))sql"},
    {"record_period",
     R"sql(CREATE TABLE "record_period" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "record_type" INTEGER NOT NULL, "money_minor" INTEGER NOT NULL, "fee_minor" INTEGER NOT NULL DEFAULT 0, "remark" TEXT NOT NULL DEFAULT '', "cat_id" INTEGER NOT NULL DEFAULT -1, "asset_id" INTEGER NOT NULL DEFAULT -1, "asset_id2" INTEGER NOT NULL DEFAULT -1, "book_id" INTEGER NOT NULL, "images" TEXT NULL, "state" INTEGER NOT NULL DEFAULT 0, "time" TEXT NULL, "exclude_budget" INTEGER NOT NULL DEFAULT 0 CHECK ("exclude_budget" IN (0, 1)), "exclude_ex_in" INTEGER NOT NULL DEFAULT 0 CHECK ("exclude_ex_in" IN (0, 1)), "period_type" INTEGER NOT NULL, "period_type_date" TEXT NOT NULL, "period_start_date" INTEGER NOT NULL, "period_end_date" INTEGER NOT NULL, "frequency" INTEGER NOT NULL DEFAULT 1, "last_add_date" INTEGER NOT NULL DEFAULT -1, "period_add_times" INTEGER NOT NULL DEFAULT 0, "create_time" INTEGER NOT NULL, "tags" TEXT NULL, "exi" TEXT NULL))sql"},
    {"reminder_event",
     R"sql(CREATE TABLE "reminder_event" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "reminder_time" INTEGER NOT NULL, "reminder_tip" TEXT NULL))sql"},
    {"installment",
     R"sql(CREATE TABLE "installment" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "cat_id" INTEGER NOT NULL DEFAULT -1, "principal_minor" INTEGER NOT NULL, "periods" INTEGER NOT NULL, "charge_minor" INTEGER NOT NULL, "charge_way" INTEGER NOT NULL, "remainder_in" INTEGER NOT NULL, "cal_way" INTEGER NOT NULL, "start_date" INTEGER NOT NULL, "asset_id" INTEGER NOT NULL, "next_period" INTEGER NOT NULL, "next_period_date" INTEGER NOT NULL, "credited" TEXT NULL, "book_id" INTEGER NOT NULL, "exclude_budget" INTEGER NOT NULL DEFAULT 0 CHECK ("exclude_budget" IN (0, 1)), "exclude_ex_in" INTEGER NOT NULL DEFAULT 0 CHECK ("exclude_ex_in" IN (0, 1)), "create_date" INTEGER NOT NULL, "tags" TEXT NULL, "images" TEXT NULL, "exi" TEXT NULL))sql"},
    {"note",
     R"sql(CREATE TABLE "note" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "title" TEXT NULL, "content" TEXT NOT NULL, "create_time" INTEGER NOT NULL, "update_time" INTEGER NOT NULL, "trash_time" INTEGER NOT NULL DEFAULT 0))sql"},
    {"tag",
     R"sql(CREATE TABLE "tag" ("tag_id" TEXT NOT NULL, "name" TEXT NOT NULL, "sort" INTEGER NOT NULL DEFAULT 0, "hidden" INTEGER NOT NULL DEFAULT 0 CHECK ("hidden" IN (0, 1)), "parent_tag_id" TEXT NULL, "parent" INTEGER NOT NULL DEFAULT 0, "color" TEXT NULL, "extra_info" TEXT NULL, PRIMARY KEY ("tag_id")))sql"},
    {"tag_record",
     R"sql(CREATE TABLE "tag_record" ("tag_id" TEXT NOT NULL, "record_id" TEXT NOT NULL, PRIMARY KEY ("tag_id", "record_id")))sql"},
    {"money_save_plan",
     R"sql(CREATE TABLE "money_save_plan" ("id" INTEGER NOT NULL, "name" TEXT NOT NULL, "remark" TEXT NOT NULL DEFAULT '', "plan_type" INTEGER NOT NULL, "cycle_type" INTEGER NOT NULL, "start_date" INTEGER NOT NULL, "end_date" INTEGER NOT NULL, "plan_money_minor" INTEGER NOT NULL, "saved_money_minor" INTEGER NOT NULL, "auto_plan" INTEGER NOT NULL DEFAULT 0 CHECK ("auto_plan" IN (0, 1)), "from_asset_id" INTEGER NOT NULL DEFAULT -1, "to_asset_id" INTEGER NOT NULL DEFAULT -1, "book_id" INTEGER NOT NULL DEFAULT -1, "start_money_minor" INTEGER NOT NULL, "incremental_minor" INTEGER NOT NULL, "status" INTEGER NOT NULL DEFAULT 0, "create_date" INTEGER NOT NULL, "sort" INTEGER NOT NULL DEFAULT 0, "next_save_date" INTEGER NOT NULL, "bbz_daily_times" INTEGER NOT NULL DEFAULT 0, "icon" TEXT NULL, "extra_info" TEXT NULL, PRIMARY KEY ("id")))sql"},
    {"money_save_plan_record",
     R"sql(CREATE TABLE "money_save_plan_record" ("id" INTEGER NOT NULL, "plan_id" INTEGER NOT NULL, "remark" TEXT NOT NULL DEFAULT '', "from_asset_id" INTEGER NOT NULL DEFAULT -1, "to_asset_id" INTEGER NOT NULL DEFAULT -1, "record_date" INTEGER NOT NULL, "record_money_minor" INTEGER NOT NULL, "record_id" TEXT NULL, PRIMARY KEY ("id")))sql"},
    {"asset_book",
     R"sql(CREATE TABLE "asset_book" ("asset_id" INTEGER NOT NULL, "book_id" INTEGER NOT NULL, PRIMARY KEY ("asset_id", "book_id")))sql"},
    {"stat_story",
     R"sql(CREATE TABLE "stat_story" ("id" TEXT NOT NULL, "story" TEXT NOT NULL, "book_id" INTEGER NOT NULL, "sdate" INTEGER NOT NULL, "edate" INTEGER NOT NULL, "dsection" TEXT NULL, PRIMARY KEY ("id")))sql"},
    {"auto_map",
     R"sql(CREATE TABLE "auto_map" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "key" TEXT NOT NULL, "map_info" TEXT NULL, "draft" TEXT NULL))sql"},
    {"currency",
     R"sql(CREATE TABLE "currency" ("code" TEXT NOT NULL, "name" TEXT NOT NULL, "symbol" TEXT NOT NULL, "type" INTEGER NOT NULL DEFAULT 0, "rate_to_anchor" TEXT NOT NULL, "anchor_code" TEXT NOT NULL, "rate_refresh_time" INTEGER NOT NULL DEFAULT 0, "icon" TEXT NULL, "enable" INTEGER NOT NULL DEFAULT 1 CHECK ("enable" IN (0, 1)), PRIMARY KEY ("code")))sql"},
    {"zm_write_command",
     R"sql(CREATE TABLE "zm_write_command" ("command_id" TEXT NOT NULL, "payload_hash" TEXT NOT NULL, "result_id" TEXT NOT NULL, "committed_at" INTEGER NOT NULL, PRIMARY KEY ("command_id")))sql"},
    {"zm_preference",
     R"sql(CREATE TABLE "zm_preference" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key")))sql"},
};

// Listed in creation order, after all tables. The CASE guards matter because json_extract raises
// an error on malformed JSON, which would make the insert of such a row fail. auto_map_draft_date
// sorts drafts into three groups: no draft gives NULL, a plain one gives its date, a doubtful one
// gives '*'. For example {"date":5,"capturedAtMs":7,"fingerprint":"ab"} gives 5, while date 0, or
// a second "date" key, gives '*'. The offsets 6, 14 and 13 are the lengths of the quoted keys, so
// the search for a repeat starts just behind the first occurrence.
const Entity kIndices[] = {
    {"index_budget_record_cat_id", "CREATE INDEX index_budget_record_cat_id ON budget (record_cat_id)"},
    {"index_record_account_book_id", "CREATE INDEX index_record_account_book_id ON record (account_book_id)"},
    {"record_book_time",
     "CREATE INDEX record_book_time ON record (account_book_id, record_time DESC, type, record_id)"},
    {"record_asset", "CREATE INDEX record_asset ON record (asset_id)"},
    {"record_from_asset", "CREATE INDEX record_from_asset ON record (from_asset_id)"},
    {"record_to_asset", "CREATE INDEX record_to_asset ON record (to_asset_id)"},
    {"record_category_book_parent",
     "CREATE INDEX record_category_book_parent ON record_category (account_book_id, parent_cat_id, sort)"},
    {"index_tag_record_record_id", "CREATE INDEX index_tag_record_record_id ON tag_record (record_id)"},
    {"record_fee_transfer",
     "CREATE INDEX record_fee_transfer ON record (CASE WHEN json_valid(rel_info) THEN "
     "json_extract(rel_info, '$.ltfeei.tfobid') END) WHERE type = 12"},
    {"record_advance_origin",
     "CREATE INDEX record_advance_origin ON record (CASE WHEN json_valid(extra_info) THEN "
     "json_extract(extra_info, '$.adbi_origin_id') END)"},
    {"record_installment", "CREATE INDEX record_installment ON record (installment) WHERE installment IS NOT NULL"},
    {"money_save_plan_record_plan", "CREATE INDEX money_save_plan_record_plan ON money_save_plan_record (plan_id)"},
    {"record_platform", "CREATE INDEX record_platform ON record (platform_id)"},
    {"auto_map_draft_fingerprint",
     "CREATE INDEX auto_map_draft_fingerprint ON auto_map ("
     "CASE WHEN json_valid(draft) THEN json_extract(draft, '$.fingerprint') END"
     ")"},
    {"auto_map_draft_captured_at",
     "CREATE INDEX auto_map_draft_captured_at ON auto_map ("
     "CASE WHEN json_valid(draft) AND json_type(draft, '$.capturedAtMs') = 'integer' THEN "
     "json_extract(draft, '$.capturedAtMs') END"
     ")"},
    {"auto_map_draft_date",
     "CREATE INDEX auto_map_draft_date ON auto_map ("
     "CASE WHEN draft IS NULL THEN NULL WHEN NOT json_valid(draft) THEN '*' "
     "WHEN json_type(draft, '$.date') IS NOT 'integer' "
     "OR NOT json_extract(draft, '$.date') BETWEEN 1 AND 9223372036854775807 THEN '*' "
     "WHEN json_type(draft, '$.capturedAtMs') <> 'integer' THEN '*' "
     "WHEN json_extract(draft, '$.fingerprint') GLOB '*[^0-9A-Za-z]*' THEN '*' "
     "WHEN instr(substr(draft, instr(draft, '\"date\"') + 6), '\"date\"') > 0 "
     "OR instr(substr(draft, instr(draft, '\"capturedAtMs\"') + 14), '\"capturedAtMs\"') > 0 "
     "OR instr(substr(draft, instr(draft, '\"fingerprint\"') + 13), '\"fingerprint\"') > 0 THEN '*' "
     "ELSE json_extract(draft, '$.date') END"
     ")"},
};

// Clock and seed are moved into the hook's captures, since the hook runs only when the connection
// opens, after these parameters are gone. The clock is passed as a function rather than a value so
// that a test can count whether it is read at all.
std::unique_ptr<Connection> openWithClock(const QString& path, std::function<qint64()> clock, SeedFunction seed)
{
    return std::make_unique<Connection>(
        path, nullptr,
        [clock = std::move(clock), seed = std::move(seed)](Connection& c) { checkSchema(c, clock, seed); });
}

// Also used on files that already exist: the same hook then checks, completes or upgrades the file
// instead of creating it. The constant clock keeps the seeded times equal between runs, so rows
// can be compared by value.
std::unique_ptr<Connection> openNew(const QString& path)
{
    return openWithClock(
        path, [] { return kSchemaCreatedAt; }, seedDefaults);
}

// Columns of different types pass through this one conversion, which lets schema entries and data
// rows be compared as strings.
QString text(const SqlValue& v) { return sqlValueText(v); }

// type, name and sql of every schema entry of ours, in sqlite_master order.
std::vector<std::array<QString, 3>> masterEntries(Connection& c)
{
    // The name filter drops sqlite_sequence, which SQLite adds for AUTOINCREMENT, and the
    // sqlite_autoindex entries it adds for keys that are not a single integer column. What remains
    // can be matched one to one with kTables and kIndices. A new entry gets a higher rowid than
    // those present, so ordering by rowid gives the creation order.
    std::vector<std::array<QString, 3>> out;
    for (const ResultRow& r : c.select(
             QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite%' ORDER BY rowid")))
        out.push_back({text(r.at(0)), text(r.at(1)), text(r.at(2))});
    return out;
}

// Everything a reopen could change: the schema, the version and every row.
QStringList snapshot(Connection& c)
{
    // Needs a file with all tables of kTables, because it selects from each by name; a file
    // without them has to be examined with masterEntries.
    QStringList out;
    // No name filter here: SQLite's own entries must survive a reopen as well. The rootpage column
    // is left out, since an index that is built again may be stored on another page without any
    // change in meaning.
    for (const ResultRow& r :
         c.select(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid")))
        out << text(r.at(0)) + u'|' + text(r.at(1)) + u'|' + text(r.at(2)) + u'|' + text(r.at(3));
    out << QStringLiteral("user_version=") + text(c.select(QStringLiteral("PRAGMA user_version")).front().at(0));
    // sqlite_sequence is not in kTables, so it is added by hand. It holds the AUTOINCREMENT
    // counters, which would reveal rows that were inserted and deleted again.
    QStringList tables{QStringLiteral("sqlite_sequence")};
    for (const Entity& t : kTables)
        tables << QString::fromUtf8(t.name);
    for (const QString& table : tables) {
        // A table name cannot be a bound parameter, so it goes into the text in quotes. None of
        // the tables is WITHOUT ROWID, so ordering by rowid works for every one and keeps the
        // lines in a fixed order.
        for (const ResultRow& r : c.select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table))) {
            // The table name starts the line, so equal rows of different tables stay apart even
            // after a caller sorts the list.
            QString line = table + u':';
            for (int i = 0; i < r.size(); ++i)
                line += text(r.at(i)) + u'|';
            out << line;
        }
    }
    return out;
}

TEST(Schema, NewFileHasTheExactTablesAndIndicesInCreationOrder)
{
    test::TempDir dir;
    auto conn = openNew(dir.file(QStringLiteral("zorvelmoor.sqlite")));

    // This first statement creates the file; the checks that follow look at the finished result.
    EXPECT_EQ(std::get<qint64>(conn->select(QStringLiteral("PRAGMA user_version")).front().at(0)), kSchemaVersion);
    EXPECT_EQ(text(conn->select(QStringLiteral("PRAGMA journal_mode")).front().at(0)), QStringLiteral("wal"));

    const auto entries = masterEntries(*conn);
    std::vector<std::array<QString, 3>> expected;
    // Tables go first and indices second, because the creation step makes them in that order and
    // the comparison below is by position.
    for (const Entity& t : kTables)
        expected.push_back({QStringLiteral("table"), QString::fromUtf8(t.name), QString::fromUtf8(t.sql)});
    for (const Entity& i : kIndices)
        expected.push_back({QStringLiteral("index"), QString::fromUtf8(i.name), QString::fromUtf8(i.sql)});
    // Fatal on purpose: the loop below indexes both lists with one counter, so unequal sizes would
    // read past the end of the shorter one.
    ASSERT_EQ(entries.size(), expected.size());
    // 24 tables and 16 indices. The fixed number also catches an entry removed from the schema and
    // from the arrays at the same time.
    ASSERT_EQ(entries.size(), 40u);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i][0], expected[i][0]) << i;
        EXPECT_EQ(entries[i][1], expected[i][1]) << i;
        // A mismatch prints the entry's name, as the long statements alone are hard to tell apart.
        EXPECT_EQ(entries[i][2], expected[i][2]) << expected[i][1].toStdString();
    }

    // The descriptors produce the same texts (with the IF NOT EXISTS the creation step runs).
    const auto& entities = allSchemaEntities();
    // Must hold before the loops below, which reach into the list by fixed positions up to 31.
    ASSERT_EQ(entities.size(), 40u);
    // Positions 0 to 23 are the tables, in the order of kTables.
    for (size_t i = 0; i < 24; ++i) {
        QString stored = QString::fromUtf8(kTables[i].sql);
        // Replaces only the first 13 characters, the length of the prefix, so the rest of the
        // statement is untouched: CREATE TABLE "tag" (... becomes CREATE TABLE IF NOT EXISTS "tag"
        // (... and can be compared with the descriptor.
        stored.replace(0, int(qstrlen("CREATE TABLE ")), QStringLiteral("CREATE TABLE IF NOT EXISTS "));
        EXPECT_EQ(entities[i].createStatement, stored) << kTables[i].name;
        EXPECT_TRUE(entities[i].isTable);
    }
    // Indices start at position 24, so this covers 24 to 31, from index_budget_record_cat_id to
    // index_tag_record_record_id. Their statements carry no IF NOT EXISTS and are compared as
    // stored.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(entities[24 + i].name, QString::fromUtf8(kIndices[i].name));
        EXPECT_EQ(entities[24 + i].createStatement, QString::fromUtf8(kIndices[i].sql));
        EXPECT_FALSE(entities[24 + i].isTable);
    }
}

// Tells the id kinds apart from what SQLite stores: AUTOINCREMENT ids, single integer keys without
// it, and keys that leave the row id as a column of its own. Moving a table from one kind to
// another changes how its new rows get their ids, so both lists are exact.
TEST(Schema, AutoincrementInExactlyTheTenTablesWithSqliteIds)
{
    test::TempDir dir;
    auto conn = openNew(dir.file(QStringLiteral("zorvelmoor.sqlite")));
    QStringList withAutoincrement;
    // The keyword is searched in the stored statement. ORDER BY name makes the result comparable
    // with the sorted list below.
    for (const ResultRow& r : conn->select(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE '%AUTOINCREMENT%' ORDER BY name")))
        withAutoincrement << text(r.at(0));
    EXPECT_EQ(withAutoincrement,
              (QStringList{"asset", "auto_map", "bank_card", "import_platform", "installment", "note",
                           "record_category", "record_period", "remark", "reminder_event"}));

    // After the seed only the categories have used their sequence: 1 to 16.
    const auto seq = conn->select(QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
    // SQLite adds a row to sqlite_sequence at a table's first insert, so one row means that the
    // seed put nothing into the other nine AUTOINCREMENT tables.
    ASSERT_EQ(seq.size(), 1u);
    EXPECT_EQ(text(seq[0].at(0)), QStringLiteral("record_category"));
    // The counter is the highest id given so far; the next category gets 17.
    EXPECT_EQ(std::get<qint64>(seq[0].at(1)), 16);

    // The implicit row id stays a separate column exactly where the key is
    // not one integer column: text keys and the two link tables.
    QStringList rowidTables;
    for (const Entity& t : kTables) {
        const QString name = QString::fromUtf8(t.name);
        // The function form of table_info accepts the table name as a bound parameter. Its pk
        // column is 0 outside the key and otherwise the column's position within the key, counted
        // from 1.
        const auto info = conn->select(
            QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?1) WHERE pk > 0 AND type = 'INTEGER'"), {name});
        const auto keys =
            conn->select(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?1) WHERE pk > 0"), {name});
        // Both counts are needed. asset_book has two INTEGER key columns, so the counts are 2 and
        // 2; tag has one TEXT key column, so they are 1 and 0; account_book gives 1 and 1. Only in
        // the last case is the key column another name for the row id.
        const bool integerKey = std::get<qint64>(keys[0].at(0)) == 1 && std::get<qint64>(info[0].at(0)) == 1;
        if (!integerKey)
            rowidTables << name;
    }
    // The names were gathered in creation order, the expected list is alphabetical.
    rowidTables.sort();
    EXPECT_EQ(rowidTables,
              (QStringList{"asset_book", "currency", "record", "stat_story", "tag", "tag_record", "wish",
                           "zm_preference", "zm_write_command"}));
}

// Compares full snapshots around a close and a reopen, and counts the calls of clock and seed, so
// that work which happens to leave the same data is noticed too.
TEST(Schema, ReopeningChangesNothingAndDoesNotSeedAgain)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("zorvelmoor.sqlite"));
    QStringList before;
    {
        auto conn = openNew(path);
        before = snapshot(*conn);
    }
    int clockReads = 0;
    int seedRuns = 0;
    auto conn = openWithClock(
        path,
        [&] {
            ++clockReads;
            // One second later than at creation, so any row stamped again on reopening would
            // differ in the snapshot.
            return kSchemaCreatedAt + 1000;
        },
        [&](Connection& c, qint64 at) {
            // Counted before the real seed runs, so the count stands even if that seed then throws
            // on a key already present.
            ++seedRuns;
            seedDefaults(c, at);
        });
    // Has to come before the two counter checks: the snapshot's first statement opens the file,
    // and until then both counters are zero in any case.
    EXPECT_EQ(snapshot(*conn), before);
    EXPECT_EQ(clockReads, 0);
    EXPECT_EQ(seedRuns, 0);
}

// A file made before an index joined the schema gets the index when it
// opens, and nothing else changes; a file without the indexed table gets no
// index.
TEST(Schema, OpeningAnOlderFileBuildsTheIndicesItLacks)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("zorvelmoor.sqlite"));
    QStringList complete;
    {
        auto conn = openNew(path);
        // Taken before the index is dropped, so it describes the state that the reopen must bring
        // back.
        complete = snapshot(*conn);
        // user_version stays at the current value, so the missing index has to be noticed from the
        // schema itself and not from the version.
        conn->execute(QStringLiteral("DROP INDEX record_installment"));
    }
    auto conn = openNew(path);
    QStringList reopened = snapshot(*conn);
    // The rebuilt index stands last in sqlite_master, after where it stood.
    EXPECT_EQ(masterEntries(*conn).back()[1], QStringLiteral("record_installment"));
    // The rebuilt index has moved within sqlite_master, so both lists are sorted: the content must
    // match, not the order.
    reopened.sort();
    complete.sort();
    EXPECT_EQ(reopened, complete);

    const QString bare = dir.file(QStringLiteral("bare.sqlite"));
    {
        // Without a hook nothing is created, which leaves a file that claims the current version
        // but has no tables.
        Connection raw(bare, nullptr, nullptr);
        raw.execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    }
    auto bareConn = openNew(bare);
    // The version marks the file as already created, so the tables are not made, and an index is
    // not attempted where its table is absent. Trying it anyway would end in an SQL error when the
    // file opens.
    EXPECT_TRUE(masterEntries(*bareConn).empty());
}

// A file of version 1 (import batches without their file name) is upgraded
// when it opens: its schema becomes a new file's, its rows stay, and a batch
// made before keeps no file name.
TEST(Schema, AVersionOneFileIsUpgradedToTheCurrentSchema)
{
    test::TempDir dir;
    // The reference is taken from a second, untouched file, not from the arrays, so this test
    // follows the schema when it grows.
    std::vector<std::array<QString, 3>> fresh;
    {
        auto conn = openNew(dir.file(QStringLiteral("fresh.sqlite")));
        fresh = masterEntries(*conn);
    }
    const QString path = dir.file(QStringLiteral("old.sqlite"));
    {
        // Starts as a current file and is turned back into version 1 by the statements below. The
        // hook has already run when they are executed, so the upgrade waits for the next open.
        auto conn = openNew(path);
        conn->execute(QStringLiteral("INSERT INTO import_platform (platform, import_record_count, "
                                     "import_category_count, import_time) VALUES ('模板 v1', 3, 0, 5)"));
        // SQLite rewrites the stored table text when a column is dropped. file_name is the last
        // column, and a column added by ALTER TABLE goes to the end, so the upgraded text can
        // equal the fresh one.
        conn->execute(QStringLiteral("ALTER TABLE import_platform DROP COLUMN file_name"));
        // Without this line the file would still count as current and the upgrade would not be put
        // to the test.
        conn->execute(QStringLiteral("PRAGMA user_version = 1"));
    }
    auto conn = openNew(path);
    EXPECT_EQ(std::get<qint64>(conn->select(QStringLiteral("PRAGMA user_version")).front().at(0)), kSchemaVersion);
    auto upgraded = masterEntries(*conn);
    // The arrays sort by type, then name, then statement, which makes the comparison independent
    // of the order in which an upgrade creates things.
    std::sort(upgraded.begin(), upgraded.end());
    std::sort(fresh.begin(), fresh.end());
    EXPECT_EQ(upgraded, fresh);
    const ResultRows rows = conn->select(QStringLiteral("SELECT platform, file_name FROM import_platform"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text(rows.front().at(0)), QStringLiteral("模板 v1"));
    // Looks at the variant itself: std::monostate stands for SQL NULL, which keeps a missing file
    // name distinct from an empty text.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows.front().at(1)));
}

// A file holding an index in a statement the schema has changed since gets
// the schema's statement when it opens, and nothing else changes.
TEST(Schema, OpeningAFileWithAnOlderIndexStatementBuildsTheIndexAgain)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("zorvelmoor.sqlite"));
    QStringList complete;
    {
        auto conn = openNew(path);
        complete = snapshot(*conn);
        conn->execute(QStringLiteral("DROP INDEX record_book_time"));
        // Same name and table, but without the trailing type and record_id columns. A check by
        // name alone would accept this index, so the stored statement has to be compared.
        conn->execute(QStringLiteral("CREATE INDEX record_book_time ON record (account_book_id, record_time DESC)"));
    }
    auto conn = openNew(path);
    QStringList reopened = snapshot(*conn);
    // The index was dropped and made again, so its place in sqlite_master differs from the one in
    // the first snapshot.
    reopened.sort();
    complete.sort();
    EXPECT_EQ(reopened, complete);
}

// The first statement on a new file may be one that the creation step itself
// runs (the version read, the seed's insert of a preference): it must still
// get its own, live prepared statement.
TEST(Schema, FirstStatementMayRepeatOneOfTheCreationStep)
{
    test::TempDir dir;
    {
        auto conn = openNew(dir.file(QStringLiteral("a.sqlite")));
        // Opening the file reads the version within this very call, before the caller's own
        // statement of the same text runs.
        EXPECT_EQ(std::get<qint64>(conn->select(QStringLiteral("PRAGMA user_version")).front().at(0)), kSchemaVersion);
    }
    {
        auto conn = openNew(dir.file(QStringLiteral("b.sqlite")));
        // The seed has already inserted a preference in the same form, here with another key, so
        // the insert must not clash with that row or reuse its bound values.
        conn->insert(PreferencesTable(),
                     PreferencesCompanion{.key = QStringLiteral("app_settings"), .value = QStringLiteral("{}")});
        // The seeded current_book_id and the app_settings row just added.
        EXPECT_EQ(conn->selectRows(PreferencesTable()).size(), 2u);
    }
}

} // namespace
} // namespace zm::db
