// The table layer: declarations, schema text, companions, mapping, the
// integrity check and the layer's writes, on real files.
#include "core/failure.h"
#include "data/db/connection.h"
#include "data/db/tables/schema.h"
#include "support/test_support.h"
#include "data/db/test_tables.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <QSet>

#include <limits>

namespace zm::db {

// hasRowid() is true where the row id is separate from the declared key. A single INTEGER primary
// key, as in gadget and book, is itself SQLite's row id; the pair key of link and the text key of
// zm_preference are not. These checks fail the build, not the test run.
static_assert(!kGadgetsTableSpec.hasRowid());
static_assert(kLinksTableSpec.hasRowid());
static_assert(!kBooksTableSpec.hasRowid());
static_assert(kPreferencesTableSpec.hasRowid());

namespace {

// Each test works on a new file with four tables created straight from their declarations. There
// is no open callback, hence no schema check and no seeded row, so the first gadget inserted gets
// id 1.
class TableLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tracker is shared with the fixture so that a test can compare its value before and
        // after a call and see whether a write was counted.
        conn = std::make_unique<Connection>(dir.file(QStringLiteral("t.sqlite")), tracker, nullptr);
        for (const QString& sql : {GadgetsTable().schemaText(), LinksTable().schemaText(), BooksTable().schemaText(),
                                   PreferencesTable().schemaText()})
            conn->execute(sql);
    }

    test::TempDir dir;
    std::shared_ptr<WriteGenerationTracker> tracker = std::make_shared<WriteGenerationTracker>();
    std::unique_ptr<Connection> conn;
    GadgetsTable gadgets;
};

TEST(TableDeclaration, SchemaTextIsExact)
{
    // The whole text is compared because IF NOT EXISTS leaves an existing table as it is: a
    // changed declaration would not reach a file that already has the table.
    EXPECT_EQ(WriteCommandsTable().schemaText(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"zm_write_command\" (\"command_id\" TEXT NOT NULL, "
                             "\"payload_hash\" TEXT NOT NULL, \"result_id\" TEXT NOT NULL, "
                             "\"committed_at\" INTEGER NOT NULL, PRIMARY KEY (\"command_id\"))"));
    EXPECT_EQ(PreferencesTable().schemaText(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"zm_preference\" (\"key\" TEXT NOT NULL, "
                             "\"value\" TEXT NOT NULL, PRIMARY KEY (\"key\"))"));
    // This table covers the column kinds: a boolean gets a CHECK, nullable columns say NULL,
    // defaults are written out. The key stands inside its column because SQLite accepts
    // AUTOINCREMENT only there; the other tables name their key at the end.
    EXPECT_EQ(GadgetsTable().schemaText(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"gadget\" (\"id\" INTEGER NOT NULL PRIMARY KEY "
                             "AUTOINCREMENT, \"name\" TEXT NOT NULL, \"amount_minor\" INTEGER NOT NULL, "
                             "\"discount_minor\" INTEGER NULL, \"hidden\" INTEGER NOT NULL DEFAULT 0 CHECK "
                             "(\"hidden\" IN (0, 1)), \"sort\" INTEGER NOT NULL DEFAULT -1, \"icon\" TEXT NOT "
                             "NULL DEFAULT '', \"note\" TEXT NULL)"));
    EXPECT_EQ(LinksTable().schemaText(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"link\" (\"tag_id\" TEXT NOT NULL, \"record_id\" TEXT "
                             "NOT NULL, PRIMARY KEY (\"tag_id\", \"record_id\"))"));
    EXPECT_EQ(BooksTable().schemaText(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"book\" (\"id\" INTEGER NOT NULL, \"name\" TEXT NOT "
                             "NULL, PRIMARY KEY (\"id\"))"));
}

TEST(TableDeclaration, DescriptorNamesAndAlias)
{
    const GadgetsTable t;
    EXPECT_EQ(t.actualTableName(), QStringLiteral("gadget"));
    EXPECT_EQ(t.aliasedName(), QStringLiteral("gadget"));
    // An alias changes only the qualifier. The real table name stays, and the columns of the copy
    // are qualified with the new name. SQLite uses excluded for the row that an upsert tried to
    // insert, which is how the upsert text below refers to new values.
    const GadgetsTable excluded = t.createAlias(QStringLiteral("excluded"));
    EXPECT_EQ(excluded.actualTableName(), QStringLiteral("gadget"));
    EXPECT_EQ(excluded.aliasedName(), QStringLiteral("excluded"));
    EXPECT_EQ(excluded.name.qualified(), QStringLiteral("\"excluded\".\"name\""));
    EXPECT_EQ(t.amountMinor.sqlName(), QStringLiteral("amount_minor"));
    EXPECT_TRUE(t.id.isAutoIncrement());
    EXPECT_TRUE(t.note.nullable());
    EXPECT_EQ(LinksTable().primaryKeyNames(), (QStringList{QStringLiteral("tag_id"), QStringLiteral("record_id")}));
    // Required on insert: NOT NULL, no default, not the integer key.
    std::vector<QString> required;
    for (const ColumnInfo& c : Gadget::tableInfo().columns())
        if (c.requiredOnInsert)
            required.push_back(c.field);
    EXPECT_EQ(required, (std::vector<QString>{QStringLiteral("name"), QStringLiteral("amountMinor")}));
    // Both are NOT NULL key columns without a default. SQLite fills in an absent integer key, so
    // book.id may be left out, while a text key such as link.tag_id has to be given.
    EXPECT_FALSE(Book::tableInfo().columns()[0].requiredOnInsert);
    EXPECT_TRUE(Link::tableInfo().columns()[0].requiredOnInsert);
}

TEST(TableDeclaration, RowEqualityHashTextAndJson)
{
    const WriteCommand a{QStringLiteral("c1"), QStringLiteral("h"), QStringLiteral("r"), 5};
    WriteCommand b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The set uses both qHash and operator==, so two equal rows collapse into one entry only if
    // the two agree.
    EXPECT_EQ(QSet<WriteCommand>({a, b}).size(), 1);
    // Changes one field per round, so a field that equality forgot to compare is reported by its
    // number.
    for (int field = 0; field < 4; ++field) {
        WriteCommand c = a;
        if (field == 0)
            c.commandId = QStringLiteral("c2");
        if (field == 1)
            c.payloadHash = QStringLiteral("x");
        if (field == 2)
            c.resultId = QStringLiteral("y");
        if (field == 3)
            c.committedAt = 6;
        EXPECT_NE(a, c) << field;
    }
    EXPECT_EQ(a.toString(), QStringLiteral("WriteCommand(commandId: c1, payloadHash: h, resultId: r, committedAt: 5)"));
    // The text comparison also fixes the order of the JSON keys, which is the order of the
    // columns.
    EXPECT_EQ(a.toJson().dump(), R"({"commandId":"c1","payloadHash":"h","resultId":"r","committedAt":5})");

    Gadget g;
    g.name = QStringLiteral("n");
    // The smallest 64-bit value has no positive counterpart in qint64, so a writer that negated it
    // in 64 bits before printing would overflow. Both outputs must show all its digits as an
    // integer.
    g.amountMinor = BigInt(std::numeric_limits<qint64>::min());
    g.hidden = true;
    // A row built in memory starts with sort 0, while the column default is -1. Defaults of the
    // table are applied by the database on insert, not by the row type.
    EXPECT_EQ(g.toString(),
              QStringLiteral("Gadget(id: 0, name: n, amountMinor: -9223372036854775808, "
                             "discountMinor: null, hidden: true, sort: 0, icon: , note: null)"));
    EXPECT_EQ(g.toJson().dump(),
              R"({"id":0,"name":"n","amountMinor":-9223372036854775808,"discountMinor":null,)"
              R"("hidden":true,"sort":0,"icon":"","note":null})");
}

TEST(TableDeclaration, CompanionThreeStates)
{
    // A companion field is absent (its column is left out), present with NULL, or present with a
    // value. The tests below depend on the difference between the first two: an update skips an
    // absent column but clears one that holds a present NULL.
    GadgetsCompanion c;
    EXPECT_TRUE(c.note.isAbsent());
    c.note = std::nullopt; // present, holding nothing
    EXPECT_TRUE(c.note.isPresent());
    EXPECT_FALSE(c.note.get().has_value());
    c.note = QStringLiteral("x");
    EXPECT_EQ(c.note.get(), QStringLiteral("x"));
    // Absence has to be spelled out here, since assigning std::nullopt to a nullable field means a
    // present NULL.
    c.note = Value<std::optional<QString>>::absent();
    EXPECT_TRUE(c.note.isAbsent());

    // The companion has a rowid field because the table's row id is separate from its text key;
    // the gadget companion printed below has none.
    const PreferencesCompanion p{.key = QStringLiteral("k"), .value = QStringLiteral("v")};
    EXPECT_EQ(p.toString(),
              QStringLiteral("PreferencesCompanion(key: Value(k), value: Value(v), rowid: Value.absent())"));
    GadgetsCompanion partial{.name = QStringLiteral("n"), .discountMinor = std::nullopt};
    EXPECT_EQ(partial.toString(),
              QStringLiteral("GadgetsCompanion(id: Value.absent(), name: Value(n), amountMinor: Value.absent(), "
                             "discountMinor: Value(null), hidden: Value.absent(), sort: Value.absent(), "
                             "icon: Value.absent(), note: Value.absent())"));

    // A whole row as a companion: nullable fields holding nothing are absent,
    // unless asked to write NULL.
    Gadget g;
    g.name = QStringLiteral("n");
    // With the default argument an empty nullable field becomes absent, so an insert takes the
    // column's default and an update would keep the old value. Passing false makes it a present
    // NULL. The id is present in either case, even at its initial 0.
    const GadgetsCompanion fromRow = g.toCompanion();
    EXPECT_TRUE(fromRow.id.isPresent());
    EXPECT_TRUE(fromRow.note.isAbsent());
    EXPECT_TRUE(g.toCompanion(false).note.isPresent());
}

TEST_F(TableLayerTest, IntegrityCheckRefusesBeforeSqlNamingEachField)
{
    const qint64 before = tracker->value();
    try {
        // The icon is valid, but two required fields are missing. The check must gather both
        // before it throws, so that one message names them all.
        conn->insert(gadgets, GadgetsCompanion{.icon = QStringLiteral("x")});
        FAIL() << "expected InvalidDataError";
    } catch (const InvalidDataError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("name is required"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("amountMinor is required"))) << e.message().toStdString();
    }
    // A NULL for a NOT NULL column and money outside 64 bits are refused, on update too.
    GadgetsCompanion bad;
    // BigInt is wider than 64 bits, so adding 1 gives 9223372036854775808 without overflow. That
    // number fits no qint64 column.
    bad.amountMinor = BigInt(std::numeric_limits<qint64>::max()) + 1;
    // The table is empty, so an update that reached SQLite would simply change no row. An
    // exception can therefore come only from the check before the statement.
    EXPECT_THROW(conn->update(gadgets, bad, QStringLiteral("1")), InvalidDataError);
    EXPECT_EQ(tracker->value(), before); // no statement ran
    EXPECT_EQ(conn->select(QStringLiteral("SELECT count(*) FROM gadget")).front().at(0), SqlValue(qint64(0)));
    // An update may leave required columns absent.
    EXPECT_NO_THROW(gadgets.validateIntegrity(GadgetsCompanion{.sort = 3}, false));
}

TEST_F(TableLayerTest, InsertTakesDefaultsAndReadsBack)
{
    // hidden, sort, icon and the two nullable columns are left out of the insert, so their values
    // below come from the table's own defaults.
    const qint64 id = conn->insert(gadgets, GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 7});
    EXPECT_EQ(id, 1);
    const auto rows = conn->selectRows(gadgets);
    ASSERT_EQ(rows.size(), 1u);
    Gadget expected;
    expected.id = 1;
    expected.name = QStringLiteral("a");
    expected.amountMinor = 7;
    // Gadget{} starts with sort 0, so the stored default of -1 has to be set by hand to get an
    // equal row.
    expected.sort = -1;
    EXPECT_EQ(rows[0], expected);

    // A whole row whose nullable field holds nothing: default or NULL there.
    Gadget g = expected;
    g.id = 10;
    g.hidden = true;
    g.amountMinor = BigInt(std::numeric_limits<qint64>::min());
    g.discountMinor = BigInt(std::numeric_limits<qint64>::max());
    // The note is empty and becomes absent in the companion. Its column has no default, so it is
    // stored as NULL and the row read back equals the one written. The id is given as 10, which
    // the insert keeps.
    conn->insert(gadgets, g.toCompanion());
    const auto back = conn->selectRows(gadgets, QStringLiteral("WHERE id = ?1"), {qint64(10)});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], g);
    // Booleans: any non-zero stored value reads as true; the CHECK refuses 2.
    conn->execute(QStringLiteral("UPDATE gadget SET hidden = 0 WHERE id = 1"));
    EXPECT_FALSE(conn->selectRows(gadgets, QStringLiteral("WHERE id = 1"))[0].hidden);
    EXPECT_THROW(conn->execute(QStringLiteral("UPDATE gadget SET hidden = 2 WHERE id = 1")), SqliteError);
    // The CHECK on gadget keeps out anything but 0 and 1, so a table without one is needed to
    // bring a 5 to map().
    conn->execute(QStringLiteral("CREATE TABLE loose (\"hidden\" INTEGER)"));
    conn->execute(QStringLiteral("INSERT INTO loose VALUES (5)"));
    // The query makes up the remaining NOT NULL columns, since map() throws when one is missing.
    // discount_minor and note are left out and read as nothing.
    const ResultRows loose = conn->select(QStringLiteral("SELECT 1 AS id, 'x' AS name, 0 AS amount_minor, hidden, "
                                                         "0 AS sort, '' AS icon FROM loose"));
    EXPECT_TRUE(gadgets.map(loose.front()).hidden);
}

TEST_F(TableLayerTest, UpdateWithOnePresentValueChangesOnlyThatColumn)
{
    conn->insert(gadgets, GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1, .note = QStringLiteral("n")});
    conn->insert(gadgets, GadgetsCompanion{.name = QStringLiteral("b"), .amountMinor = 2});
    // The return value is the number of rows changed. Only sort is present in the companion, so
    // the statement must not touch the other columns of row a.
    EXPECT_EQ(conn->update(gadgets, GadgetsCompanion{.sort = 9}, QStringLiteral("name = ?"), {QStringLiteral("a")}), 1);
    const auto rows = conn->selectRows(gadgets, QStringLiteral("ORDER BY id"));
    EXPECT_EQ(rows[0].sort, 9);
    // A note written as NULL because it was absent from the companion would fail here. Row b keeps
    // its default sort of -1, which shows that the condition was applied.
    EXPECT_EQ(rows[0].note, QStringLiteral("n"));
    EXPECT_EQ(rows[0].amountMinor, 1);
    EXPECT_EQ(rows[1].sort, -1);
    // Present-null writes NULL.
    conn->update(gadgets, GadgetsCompanion{.note = std::nullopt}, QStringLiteral("id = ?"), {qint64(1)});
    EXPECT_FALSE(conn->selectRows(gadgets, QStringLiteral("WHERE id = 1"))[0].note.has_value());
    EXPECT_EQ(conn->deleteWhere(gadgets, QStringLiteral("id = ?"), {qint64(2)}), 1);
}

TEST_F(TableLayerTest, MapReadsUnderTablePrefix)
{
    conn->insert(gadgets, GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 3});
    // The record id equals the gadget's name so that the join below finds exactly one row.
    conn->insert(LinksTable(), LinksCompanion{.tagId = QStringLiteral("t"), .recordId = QStringLiteral("a")});
    // The joined result carries both an unprefixed "name" and "r.name".
    const ResultRows rows = conn->select(QStringLiteral(
        "SELECT 'wrong' AS name, 99 AS amount_minor, g.id AS \"r.id\", g.name AS \"r.name\", "
        "g.amount_minor AS \"r.amount_minor\", g.discount_minor AS \"r.discount_minor\", g.hidden AS \"r.hidden\", "
        "g.sort AS \"r.sort\", g.icon AS \"r.icon\", g.note AS \"r.note\", l.tag_id AS \"l.tag_id\", "
        "l.record_id AS \"l.record_id\" FROM gadget g JOIN link l ON l.record_id = g.name"));
    ASSERT_EQ(rows.size(), 1u);
    // With the prefix, map() looks up r.name and r.amount_minor. A lookup that ignored it would
    // return the decoys, 'wrong' and 99.
    const Gadget g = gadgets.map(rows[0], QStringLiteral("r"));
    EXPECT_EQ(g.name, QStringLiteral("a"));
    EXPECT_EQ(g.amountMinor, 3);
    EXPECT_EQ(LinksTable().map(rows[0], QStringLiteral("l")).tagId, QStringLiteral("t"));
    // A NOT NULL column missing from the result is an error, a nullable one is nothing.
    EXPECT_THROW(gadgets.map(rows[0]), InvalidDataError);
}

TEST_F(TableLayerTest, UpsertUsesExcludedAndInsertOrIgnoreKeeps)
{
    const PreferencesTable prefs;
    // The value goes from 1 to 2 by the two upserts. The third call meets the same key, and
    // insertOrIgnore drops it, so 2 remains and not 3.
    conn->upsert(prefs, PreferencesCompanion{.key = QStringLiteral("app_settings"), .value = QStringLiteral("1")});
    conn->upsert(prefs, PreferencesCompanion{.key = QStringLiteral("app_settings"), .value = QStringLiteral("2")});
    conn->insert(prefs, PreferencesCompanion{.key = QStringLiteral("app_settings"), .value = QStringLiteral("3")},
                 InsertMode::insertOrIgnore);
    const auto rows = conn->selectRows(prefs);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value, QStringLiteral("2"));
    // Each bit of the mask marks a present column, bit 0 for key and bit 1 for value. The key is
    // inserted but not listed in SET, as it is what the conflict was found on.
    EXPECT_EQ(buildUpsertSql(Preference::tableInfo(), 0b11),
              QStringLiteral("INSERT INTO \"zm_preference\" (\"key\", \"value\") VALUES (?1, ?2) ON CONFLICT "
                             "(\"key\") DO UPDATE SET \"value\" = \"excluded\".\"value\""));
    // A plain second insert of the same key violates the key.
    EXPECT_THROW(
        conn->insert(prefs, PreferencesCompanion{.key = QStringLiteral("app_settings"), .value = QStringLiteral("4")}),
        SqliteError);
    // Two-column keys: upsert on both; only key columns present gives DO NOTHING.
    const LinksTable links;
    conn->upsert(links, LinksCompanion{.tagId = QStringLiteral("t"), .recordId = QStringLiteral("r")});
    // Both columns of a link belong to the key, so nothing is left to update. The second call must
    // pass quietly and leave one row.
    conn->upsert(links, LinksCompanion{.tagId = QStringLiteral("t"), .recordId = QStringLiteral("r")});
    EXPECT_EQ(conn->selectRows(links).size(), 1u);
}

TEST_F(TableLayerTest, NestedTransactionRollsBackAlone)
{
    const PreferencesTable prefs;
    // The inner failure is caught by EXPECT_THROW inside this body, so the outer transaction never
    // sees it and can commit. An exception that left the body would undo the outer row as well.
    conn->transaction([&] {
        conn->insert(prefs, PreferencesCompanion{.key = QStringLiteral("outer"), .value = QStringLiteral("1")});
        EXPECT_THROW(conn->transaction([&] {
            conn->insert(prefs, PreferencesCompanion{.key = QStringLiteral("inner"), .value = QStringLiteral("1")});
            throw std::runtime_error("inner fails");
        }),
                     std::runtime_error);
        // A nested transaction must still open and commit after a sibling at the same depth has
        // rolled back.
        conn->transaction([&] {
            conn->insert(prefs, PreferencesCompanion{.key = QStringLiteral("inner2"), .value = QStringLiteral("1")});
        });
    });
    QStringList keys;
    for (const Preference& p : conn->selectRows(prefs, QStringLiteral("ORDER BY key")))
        keys << p.key;
    EXPECT_EQ(keys, (QStringList{QStringLiteral("inner2"), QStringLiteral("outer")}));
    // An outermost transaction that fails passes the original exception on, so a caller can still
    // catch Failure by its type. The row is gone, and no transaction is left open for the next
    // caller.
    EXPECT_THROW(conn->transaction([&] {
        conn->insert(prefs, PreferencesCompanion{.key = QStringLiteral("gone"), .value = QStringLiteral("1")});
        throw Failure(FailureCode::validation, QStringLiteral("no"));
    }),
                 Failure);
    EXPECT_EQ(conn->selectRows(prefs).size(), 2u);
    EXPECT_FALSE(conn->inTransaction());
}

// A savepoint that rewrites megabytes of stored rows moves its journal to a
// file on the way and keeps what it wrote: the move once failed as a full
// disk, and every large batch inside a command with it.
TEST_F(TableLayerTest, SavepointRewritingMegabytesOfRowsKeepsThem)
{
    // 3000 rows with 600 characters each make about 1.8 million bytes of notes, enough for the
    // rewrite below to change well over a megabyte of pages.
    const QString oldNote(600, QLatin1Char('o'));
    conn->transaction([&] {
        for (int i = 0; i < 3000; ++i)
            conn->insert(gadgets,
                         GadgetsCompanion{.name = QStringLiteral("g%1").arg(i),
                                          .amountMinor = i,
                                          .note = std::optional<QString>(oldNote)});
    });
    const QString newNote(600, QLatin1Char('n'));
    // The outer transaction writes nothing itself. It is there so that the inner one becomes a
    // savepoint, which is the case under test.
    conn->transaction([&] {
        conn->transaction([&] {
            conn->update(gadgets, GadgetsCompanion{.note = std::optional<QString>(newNote)}, QStringLiteral("id > 0"),
                         {});
        });
    });
    // Counting by the new text finds a row that kept its old note as well as one that was lost.
    const ResultRows rows = conn->select(QStringLiteral("SELECT count(*) AS n FROM gadget WHERE note = ?1"), {newNote});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].intValue(u"n"), 3000);
}

// Savepoints that change a little (their journal in memory) and a lot (their
// journal moved to a file), opened again and again at the same depths: each
// rollback restores exactly what its own level changed.
TEST_F(TableLayerTest, RepeatedSavepointsSmallAndLargeRollBackAlone)
{
    // The rows start without a note, with sort -1 and with their own number as amount, so each
    // effect of the rounds below can be counted separately at the end.
    conn->transaction([&] {
        for (int i = 0; i < 3000; ++i)
            conn->insert(gadgets, GadgetsCompanion{.name = QStringLiteral("g%1").arg(i), .amountMinor = i});
    });
    const QString longNote(600, QLatin1Char('n'));
    conn->transaction([&] {
        // Later rounds open savepoints again at depths where earlier ones were committed or rolled
        // back, so state left over from a previous round would show.
        for (int round = 0; round < 3; ++round) {
            // A few rows, kept.
            conn->transaction([&] {
                // Round 0 sets sort 0 on id 1, round 1 sets 1 on id 2 and round 2 sets 2 on id 3.
                // These three rows are the ones counted as sorted, as all others keep -1.
                conn->update(gadgets, GadgetsCompanion{.sort = round}, QStringLiteral("id = ?"), {qint64(round + 1)});
                // Every row, well past a megabyte of changed pages, undone.
                EXPECT_THROW(conn->transaction([&] {
                    conn->update(gadgets, GadgetsCompanion{.note = std::optional<QString>(longNote)},
                                 QStringLiteral("id > 0"), {});
                    // The exception undoes the notes but is caught within the enclosing savepoint,
                    // whose change of sort must survive.
                    throw Failure(FailureCode::validation, QStringLiteral("no"));
                }),
                             Failure);
            });
            // Every row changed, then one of them undone.
            conn->transaction([&] {
                conn->update(gadgets, GadgetsCompanion{.amountMinor = 7}, QStringLiteral("id > 0"), {});
                EXPECT_THROW(conn->transaction([&] {
                    // Undoing this must bring row 3000 back to 7, the value set by the enclosing
                    // level, and not to 2999, the amount it was inserted with.
                    conn->update(gadgets, GadgetsCompanion{.amountMinor = 8}, QStringLiteral("id = 3000"), {});
                    throw Failure(FailureCode::validation, QStringLiteral("no"));
                }),
                             Failure);
            });
        }
    });
    EXPECT_FALSE(conn->inTransaction());
    // A comparison yields 0 or 1 in SQLite, so each sum counts the rows for which it holds.
    const ResultRows rows = conn->select(
        QStringLiteral("SELECT count(*) AS n, sum(note IS NOT NULL) AS noted, sum(amount_minor = 7) AS sevens, "
                       "sum(sort >= 0) AS sorted FROM gadget"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].intValue(u"n"), 3000);
    EXPECT_EQ(rows[0].intValue(u"noted"), 0);
    EXPECT_EQ(rows[0].intValue(u"sevens"), 3000);
    EXPECT_EQ(rows[0].intValue(u"sorted"), 3);
}

TEST_F(TableLayerTest, CustomSqlWithNumberedParametersAndBatches)
{
    // Arguments are bound by number and not by place in the text: ?1 is 'v' and goes to value, ?2
    // is 'k' and goes to key. Binding in order of appearance would swap them, and the query below
    // would find nothing.
    conn->execute(QStringLiteral("INSERT INTO zm_preference (key, value) VALUES (?2, ?1)"),
                  {QStringLiteral("v"), QStringLiteral("k")});
    const ResultRows rows =
        conn->select(QStringLiteral("SELECT value FROM zm_preference WHERE key = ?1"), {QStringLiteral("k")});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].textValue(u"value"), QStringLiteral("v"));

    // A batch only collects work; runBatch executes it.
    Batch batch;
    batch.insert(gadgets, GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1});
    batch.insert(gadgets, GadgetsCompanion{.name = QStringLiteral("b"), .amountMinor = 2});
    batch.add(QStringLiteral("UPDATE gadget SET sort = ?1 WHERE name = ?2"), {qint64(5), QStringLiteral("b")});
    // Three calls give two statements, because the two inserts have the same columns and share one
    // SQL text that is run twice with different values.
    EXPECT_EQ(batch.statements().size(), 2u);
    conn->runBatch(batch);
    EXPECT_EQ(conn->selectRows(gadgets, QStringLiteral("WHERE sort = 5")).size(), 1u);

    // A failing execution rolls the whole batch back.
    Batch failing;
    // This insert succeeds on its own. The next one reuses id 1 and fails, so the count of 2 at
    // the end shows that row c was undone with it.
    failing.insert(gadgets, GadgetsCompanion{.name = QStringLiteral("c"), .amountMinor = 1});
    failing.add(QStringLiteral("INSERT INTO gadget (id, name, amount_minor) VALUES (1, 'dup', 0)"));
    EXPECT_THROW(conn->runBatch(failing), SqliteError);
    EXPECT_EQ(conn->selectRows(gadgets).size(), 2u);
}

} // namespace
} // namespace zm::db
