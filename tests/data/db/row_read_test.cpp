// The read path of the table layer on real files: rows read by column
// position agree with rows mapped from select(), odd stored values convert
// alike on both paths, column subsets go into small structs, and the
// compile-time checks of companion values and subsets.
#include "data/db/column_subset.h"
#include "data/db/connection.h"
#include "data/db/errors.h"
#include "data/db/tables/record_table.h"
#include "data/db/test_tables.h"
#include "data/db/text_blocks.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <tuple>

namespace zm::db {

// ---- what a companion value accepts, by column type ----------------------------
static_assert(std::is_constructible_v<Value<qint64>, int>);
static_assert(std::is_constructible_v<Value<qint64>, long long>);
static_assert(std::is_constructible_v<Value<qint64>, unsigned int>);
// Refused are the types that could change a value on its way into qint64: a double or float would
// drop its fraction, and a quint64 above 9223372036854775807 has no qint64 equal to it.
static_assert(!std::is_constructible_v<Value<qint64>, double>);
static_assert(!std::is_constructible_v<Value<qint64>, float>);
static_assert(!std::is_constructible_v<Value<qint64>, bool>);
static_assert(!std::is_constructible_v<Value<qint64>, quint64>);
static_assert(!std::is_constructible_v<Value<qint64>, QString>);
static_assert(!std::is_constructible_v<Value<qint64>, const char*>);
static_assert(std::is_constructible_v<Value<bool>, bool>);
// In plain C++ an int and a string literal both convert to bool, so without this refusal a 2 or
// "false" would quietly become true.
static_assert(!std::is_constructible_v<Value<bool>, int>);
static_assert(!std::is_constructible_v<Value<bool>, double>);
static_assert(!std::is_constructible_v<Value<bool>, const char*>);
static_assert(std::is_constructible_v<Value<BigInt>, int>);
static_assert(std::is_constructible_v<Value<BigInt>, BigInt>);
// The sum of two BigInt values need not itself have the type BigInt, so the type of the expression
// is checked as a case of its own.
static_assert(std::is_constructible_v<Value<BigInt>, decltype(BigInt(1) + BigInt(2))>);
static_assert(!std::is_constructible_v<Value<BigInt>, double>);
static_assert(!std::is_constructible_v<Value<BigInt>, bool>);
static_assert(!std::is_constructible_v<Value<BigInt>, const char*>);
static_assert(!std::is_constructible_v<Value<BigInt>, QString>);
static_assert(std::is_constructible_v<Value<std::optional<qint64>>, std::nullopt_t>);
static_assert(std::is_constructible_v<Value<std::optional<qint64>>, int>);
// An optional of a narrower integer widens like the plain integer does, while an optional<double>
// is refused for the same reason as a double.
static_assert(std::is_constructible_v<Value<std::optional<qint64>>, std::optional<int>>);
static_assert(!std::is_constructible_v<Value<std::optional<qint64>>, double>);
static_assert(!std::is_constructible_v<Value<std::optional<qint64>>, std::optional<double>>);
static_assert(!std::is_constructible_v<Value<std::optional<BigInt>>, double>);
static_assert(std::is_constructible_v<Value<QString>, const char*>);
static_assert(std::is_constructible_v<Value<std::optional<QString>>, QString>);
// Assignment is a second way in besides construction, so it must refuse the same types; otherwise
// a Value built correctly could still take a double later.
static_assert(!std::is_assignable_v<Value<qint64>&, double>);
static_assert(!std::is_assignable_v<Value<bool>&, int>);

namespace {

// ---- subsets used below ---------------------------------------------------------

enum class Kind { expense, income, transfer };

// Converter for the PickAs entry below. It takes the stored sort as qint64 and gives the enum that
// LightGadget::kind holds.
struct ToKind {
    Kind operator()(qint64 stored) const
    {
        // Any number other than 1 and 2 falls through to expense, so 0, -1 and 7 all read as
        // expense and no stored number makes the read fail.
        return stored == 1 ? Kind::income : stored == 2 ? Kind::transfer : Kind::expense;
    }
};

// Target of the subset below. Each pick binds a column to a field by member pointer, so the fields
// may stand in another order than the picks and can be reordered here without changing the SELECT.
struct LightGadget {
    QString name;
    qint64 amountMinor = 0; // money into qint64
    std::optional<BigInt> discountMinor; // money as stored
    bool hidden = false;
    std::optional<QString> note;
    Kind kind = Kind::expense; // converted from sort
};

using LightGadgetRead = ColumnSubset<
    GadgetsTable, LightGadget, Pick<GadgetsTable::k_note, &LightGadget::note>,
    Pick<GadgetsTable::k_name, &LightGadget::name>, Pick<GadgetsTable::k_amountMinor, &LightGadget::amountMinor>,
    Pick<GadgetsTable::k_discountMinor, &LightGadget::discountMinor>,
    Pick<GadgetsTable::k_hidden, &LightGadget::hidden>, PickAs<GadgetsTable::k_sort, &LightGadget::kind, ToKind>>;

// Never filled with data: its fields exist to be paired with columns in the checks below. Only
// amount has a type its column accepts.
struct WrongTypes {
    int sort = 0; // narrower than the column
    QString note; // nullable column without optional
    qint64 amount = 0;
    double amountReal = 0;
};
// valid() answers with a constant instead of failing the build, which is what allows a refused
// pairing to be asserted.
static_assert(!detail::PickRead<GadgetsTable, WrongTypes, Pick<GadgetsTable::k_sort, &WrongTypes::sort>>::valid());
static_assert(!detail::PickRead<GadgetsTable, WrongTypes, Pick<GadgetsTable::k_note, &WrongTypes::note>>::valid());
static_assert(
    detail::PickRead<GadgetsTable, WrongTypes, Pick<GadgetsTable::k_amountMinor, &WrongTypes::amount>>::valid());
// Money may go into a qint64 but not into a double, which holds whole numbers exactly only up to
// 2^53.
static_assert(
    !detail::PickRead<GadgetsTable, WrongTypes, Pick<GadgetsTable::k_amountMinor, &WrongTypes::amountReal>>::valid());

// GoogleTest builds a new fixture object for each test, so each one starts with its own directory,
// database file and empty gadget table, and may drop or refill the table without affecting the
// others.
class RowReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = std::make_unique<Connection>(dir.file(QStringLiteral("r.sqlite")), nullptr, nullptr);
        conn->execute(gadgets.schemaText());
    }

    // Rows of the gadget table as select() + map() give them.
    std::vector<Gadget> mappedGadgets(const QString& tail)
    {
        std::vector<Gadget> out;
        // The literal ends in a blank, so a tail such as "ORDER BY id" can follow directly, and an
        // empty tail reads the whole table.
        for (const ResultRow& r : conn->select(QStringLiteral("SELECT * FROM gadget ") + tail))
            out.push_back(gadgets.map(r));
        return out;
    }

    // Declared before conn on purpose of lifetime: members are destroyed in reverse order, so the
    // Connection goes before the directory its file lies in.
    test::TempDir dir;
    std::unique_ptr<Connection> conn;
    GadgetsTable gadgets;
};

TEST_F(RowReadTest, ReadByPositionEqualsMappedRowsForEveryColumnKind)
{
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // The first row holds the extremes: the smallest and largest qint64 as money, text outside
    // ASCII, and a note that is empty but not NULL.
    conn->insert(gadgets,
                 GadgetsCompanion{.name = QStringLiteral("早餐 ☕"),
                                  .amountMinor = kMin,
                                  .discountMinor = kMax,
                                  .hidden = true,
                                  .note = QStringLiteral("")});
    // A null QString has to be stored as empty text here. Written as NULL it would break the NOT
    // NULL rule of the name column.
    conn->insert(gadgets, GadgetsCompanion{.name = QString(), .amountMinor = 0, .sort = 4});
    conn->insert(gadgets,
                 GadgetsCompanion{.name = QStringLiteral("x"),
                                  .amountMinor = -5,
                                  .discountMinor = std::nullopt,
                                  .icon = QStringLiteral("i")});
    const std::vector<Gadget> read = conn->selectRows(gadgets, QStringLiteral("ORDER BY id"));
    // A fatal check, because the lines below index read[0] to read[2] and would run past the end
    // of a shorter result.
    ASSERT_EQ(read.size(), 3u);
    // This only shows that both paths agree. A mistake made by both would pass, so the lines below
    // also pin single values.
    EXPECT_EQ(read, mappedGadgets(QStringLiteral("ORDER BY id")));
    EXPECT_EQ(read[0].amountMinor, BigInt(kMin));
    EXPECT_EQ(read[0].discountMinor, std::optional<BigInt>(BigInt(kMax)));
    // QString compares null and empty as equal, so this proves that the note is present, not which
    // of the two it is.
    EXPECT_EQ(read[0].note, std::optional<QString>(QString()));
    EXPECT_EQ(read[0].name, QStringLiteral("早餐 ☕"));
    EXPECT_FALSE(read[1].note.has_value());
    EXPECT_FALSE(read[2].discountMinor.has_value());
}

TEST_F(RowReadTest, OddStoredValuesConvertAlikeOnBothPaths)
{
    // A table of the same name without column types keeps whatever it is given.
    conn->execute(QStringLiteral("DROP TABLE gadget"));
    // With an INTEGER type SQLite would turn '42' into the number 42 on insert, and the read would
    // never meet the text.
    conn->execute(
        QStringLiteral("CREATE TABLE gadget (id, name, amount_minor, discount_minor, hidden, sort, icon, note)"));
    // In column order: id 3.9, name 12, amount_minor '42', discount_minor 7.5, hidden 5, sort '
    // 8', icon as a blob, note 2.5. The sort with its leading blank is checked only by comparing
    // the two paths.
    conn->execute(QStringLiteral("INSERT INTO gadget VALUES (3.9, 12, '42', 7.5, 5, ' 8', x'6869', 2.5)"));
    conn->execute(QStringLiteral("INSERT INTO gadget VALUES ('17', 'n', -3, '-9', '0', 'abc', '', x'')"));
    // Here id is an ordinary untyped column and not an alias of the rowid, so the rowid gives the
    // order of insertion whatever id holds.
    const std::vector<Gadget> read = conn->selectRows(gadgets, QStringLiteral("ORDER BY rowid"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read, mappedGadgets(QStringLiteral("ORDER BY rowid")));
    EXPECT_EQ(read[0].id, 3); // a real is truncated
    EXPECT_EQ(read[0].name, QStringLiteral("12")); // a number as text
    EXPECT_EQ(read[0].amountMinor, 42); // money from its text
    // A real in a money column loses its fraction like the id does: 7.5 becomes 7.
    EXPECT_EQ(read[0].discountMinor, std::optional<BigInt>(7));
    EXPECT_TRUE(read[0].hidden); // any non-zero value is true
    EXPECT_EQ(read[0].icon, QStringLiteral("hi")); // a blob as UTF-8
    EXPECT_EQ(read[0].note, std::optional<QString>(QStringLiteral("2.5")));
    EXPECT_EQ(read[1].id, 17);
    // The text '0' is converted to a number first, so it is false although the text is not empty.
    EXPECT_FALSE(read[1].hidden);
    EXPECT_EQ(read[1].sort, 0); // text that is no number
    EXPECT_EQ(read[1].discountMinor, std::optional<BigInt>(-9));

    // NULL in a NOT NULL column: refused on both paths, naming the column.
    conn->execute(QStringLiteral("INSERT INTO gadget VALUES (20, NULL, 1, NULL, 0, 0, '', NULL)"));
    // Each lambda has a type of its own. Wrapping both in std::function gives them a common type,
    // so that one loop can run the same check on either path.
    for (const auto& readAll : {std::function<void()>([&] { conn->selectRows(gadgets); }),
                                std::function<void()>([&] { mappedGadgets(QString()); })}) {
        // Written out instead of EXPECT_THROW because the message is checked too. ADD_FAILURE is
        // reached only when the read returns normally.
        try {
            readAll();
            ADD_FAILURE() << "NULL name accepted";
        } catch (const InvalidDataError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("name"))) << e.what();
        }
    }
}

// Columns must be found by name in each result. The "b." columns come first and in reverse table
// order, so reading by table position would mix up the fields.
TEST_F(RowReadTest, MapFindsColumnsPerResultAndPrefix)
{
    for (int i = 0; i < 3; ++i)
        conn->insert(gadgets, GadgetsCompanion{.name = QStringLiteral("g%1").arg(i), .amountMinor = i});
    // The same columns twice, once under "a." and once under "b.", in another order.
    const ResultRows rows = conn->select(QStringLiteral(
        "SELECT g.note AS \"b.note\", g.icon AS \"b.icon\", g.sort AS \"b.sort\", g.hidden AS \"b.hidden\", "
        "g.discount_minor AS \"b.discount_minor\", -g.amount_minor AS \"b.amount_minor\", "
        "g.name || '!' AS \"b.name\", g.id AS \"b.id\", g.id AS \"a.id\", g.name AS \"a.name\", "
        "g.amount_minor AS \"a.amount_minor\", g.hidden AS \"a.hidden\", g.sort AS \"a.sort\", "
        "g.icon AS \"a.icon\" FROM gadget g ORDER BY g.id"));
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The prefix chooses which set of columns to read, so one result row can give several
        // objects, as a join needs.
        const Gadget a = gadgets.map(rows[static_cast<size_t>(i)], QStringLiteral("a"));
        const Gadget b = gadgets.map(rows[static_cast<size_t>(i)], QStringLiteral("b"));
        EXPECT_EQ(a.name, QStringLiteral("g%1").arg(i));
        EXPECT_EQ(a.amountMinor, i);
        EXPECT_FALSE(a.note.has_value()); // not in the result: nothing
        EXPECT_EQ(b.name, QStringLiteral("g%1!").arg(i));
        // The query negates the amount for "b." only. For i = 2 the two objects hold 2 and -2,
        // which shows that neither took a value from the other's columns.
        EXPECT_EQ(b.amountMinor, -i);
        EXPECT_EQ(a.id, b.id);
    }
    // An empty row lacks the required columns as well. That is an error, unlike the missing
    // nullable note above, which reads as nothing.
    EXPECT_THROW(gadgets.map(ResultRow()), InvalidDataError);
}

TEST_F(RowReadTest, ForEachRowStreamsAndRecoversFromAThrowingCallback)
{
    // The amounts run from 0 to 4, so the value bound to ?1 decides how many rows each run below
    // visits.
    for (int i = 0; i < 5; ++i)
        conn->insert(gadgets, GadgetsCompanion{.name = QStringLiteral("g%1").arg(i), .amountMinor = i});
    const QString sql = QStringLiteral("SELECT id, name FROM gadget WHERE amount_minor >= ?1 ORDER BY id");
    std::vector<QString> names;
    // The return value is the number of rows visited: binding 2 leaves the amounts 2, 3 and 4.
    // Cursor positions start at 0, so text(1) is the name.
    EXPECT_EQ(conn->forEachRow(sql, {qint64(2)}, [&](const RowCursor& r) { names.push_back(r.text(1)); }), 3);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("g2"), QStringLiteral("g3"), QStringLiteral("g4")}));

    // A callback that throws stops the statement; the next run starts afresh.
    int seen = 0;
    // The exception passes through forEachRow to the caller unchanged, at a point where three of
    // the five rows are still unread.
    EXPECT_THROW(conn->forEachRow(sql, {qint64(0)},
                                  [&](const RowCursor&) {
                                      if (++seen == 2)
                                          throw std::runtime_error("stop");
                                  }),
                 std::runtime_error);
    // A statement that went on from where the throw left it would give the 3 remaining rows. Five
    // shows that it started again from the first.
    EXPECT_EQ(conn->forEachRow(sql, {qint64(0)}, [](const RowCursor&) {}), 5);

    // Other statements may run inside the callback; the running one may not.
    int inner = 0;
    // Binding 3 leaves g3 and g4. Each callback finds its own row again by id through a different
    // statement, which adds 1 twice, and the outer loop still reaches its second row.
    conn->forEachRow(sql, {qint64(3)}, [&](const RowCursor& r) {
        inner += static_cast<int>(conn->selectRows(gadgets, QStringLiteral("WHERE id = ?1"), {r.integer(0)}).size());
    });
    EXPECT_EQ(inner, 2);
    // The inner call uses the very same SQL text as the outer one. It is refused with a
    // logic_error, which then leaves through the outer call.
    EXPECT_THROW(
        conn->forEachRow(sql, {qint64(0)},
                         [&](const RowCursor&) { conn->forEachRow(sql, {qint64(0)}, [](const RowCursor&) {}); }),
        std::logic_error);
    // The refusal must not leave the statement marked as running, or this call with the same text
    // would fail too.
    EXPECT_EQ(conn->forEachRow(sql, {qint64(0)}, [](const RowCursor&) {}), 5);
}

TEST_F(RowReadTest, ColumnSubsetSelectsExtraColumnsAfterThePickedOnes)
{
    conn->insert(gadgets,
                 GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 250, .note = QStringLiteral("n")});
    // With six picks at positions 0 to 5, the count is also the position of the first extra
    // column.
    EXPECT_EQ(LightGadgetRead::columnCount(), 6);
    // The extra text goes into the SELECT as it is, without the quotes the picked columns get, so
    // it can be an SQL expression as well as a name.
    EXPECT_EQ(LightGadgetRead::selectTextWith(QStringLiteral("rowid")),
              QStringLiteral("SELECT \"note\", \"name\", \"amount_minor\", \"discount_minor\", \"hidden\", \"sort\", "
                             "rowid FROM \"gadget\""));
    // Counts the callbacks. If the query gave no row, the checks inside would never run and the
    // test would pass without testing anything.
    int rows = 0;
    conn->forEachRow(LightGadgetRead::selectTextWith(QStringLiteral("rowid")), {}, [&](const RowCursor& r) {
        LightGadget g;
        LightGadgetRead::read(r, g);
        EXPECT_EQ(g.name, QStringLiteral("a"));
        EXPECT_EQ(g.amountMinor, 250);
        // Position 6 is the extra rowid, and the first row of a new table has rowid 1.
        EXPECT_EQ(r.integer(LightGadgetRead::columnCount()), 1);
        ++rows;
    });
    EXPECT_EQ(rows, 1);
}

TEST_F(RowReadTest, ColumnSubsetReadsPickedColumnsInPickOrder)
{
    conn->insert(gadgets,
                 GadgetsCompanion{.name = QStringLiteral("a"),
                                  .amountMinor = 250,
                                  .discountMinor = 20,
                                  .hidden = true,
                                  .sort = 1,
                                  .note = QStringLiteral("n")});
    // This row leaves out discount and note, so it covers the empty optionals; the sort of 2 must
    // come out as transfer.
    conn->insert(gadgets, GadgetsCompanion{.name = QStringLiteral("b"), .amountMinor = -7, .sort = 2});
    conn->insert(gadgets, GadgetsCompanion{.name = QStringLiteral("c"), .amountMinor = 1});
    // The columns follow the order of the picks, with note first, and not the order of the fields
    // in LightGadget. Reading goes by position, so text and picks have to agree.
    EXPECT_EQ(LightGadgetRead::selectText(),
              QStringLiteral("SELECT \"note\", \"name\", \"amount_minor\", \"discount_minor\", \"hidden\", \"sort\" "
                             "FROM \"gadget\""));
    // Binding 1 drops row c, whose amount is 1, and leaves a and b in name order.
    const std::vector<LightGadget> rows =
        LightGadgetRead::select(*conn, QStringLiteral("WHERE amount_minor <> ?1 ORDER BY name"), {qint64(1)});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, QStringLiteral("a"));
    EXPECT_EQ(rows[0].amountMinor, 250);
    EXPECT_EQ(rows[0].discountMinor, std::optional<BigInt>(20));
    EXPECT_TRUE(rows[0].hidden);
    EXPECT_EQ(rows[0].note, std::optional<QString>(QStringLiteral("n")));
    EXPECT_EQ(rows[0].kind, Kind::income);
    EXPECT_EQ(rows[1].amountMinor, -7);
    EXPECT_FALSE(rows[1].discountMinor.has_value());
    EXPECT_FALSE(rows[1].note.has_value());
    EXPECT_EQ(rows[1].kind, Kind::transfer);
    // Without a tail there is no filter, so row c is counted again.
    EXPECT_EQ(LightGadgetRead::select(*conn).size(), 3u);
}

TEST_F(RowReadTest, ColumnSubsetOfRecordsReadsTheLedgerColumns)
{
    // The fixture creates only the gadget table, so this test adds the one it needs.
    conn->execute(RecordsTable().schemaText());
    // Each default differs from the value inserted below, so a column that was not read would show
    // up as 0 or false.
    struct Entry {
        qint64 recordTime = 0;
        qint64 moneyMinor = 0;
        qint64 fromAssetId = 0;
        qint64 toAssetId = 0;
        bool excludeExIn = false;
    };
    using EntryRead = ColumnSubset<
        RecordsTable, Entry, Pick<RecordsTable::k_recordTime, &Entry::recordTime>,
        Pick<RecordsTable::k_moneyMinor, &Entry::moneyMinor>, Pick<RecordsTable::k_fromAssetId, &Entry::fromAssetId>,
        Pick<RecordsTable::k_toAssetId, &Entry::toAssetId>, Pick<RecordsTable::k_excludeExIn, &Entry::excludeExIn>>;
    // The two asset ids differ, so a swap of the from and to columns would be noticed.
    conn->insert(RecordsTable(),
                 RecordsCompanion{.recordId = QStringLiteral("r1"),
                                  .type = 2,
                                  .moneyMinor = 900,
                                  .recordTime = 5,
                                  .fromAssetId = 1,
                                  .toAssetId = 2,
                                  .accountBookId = 1,
                                  .excludeExIn = true});
    const std::vector<Entry> entries = EntryRead::select(*conn);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].recordTime, 5);
    EXPECT_EQ(entries[0].moneyMinor, 900);
    EXPECT_EQ(entries[0].fromAssetId, 1);
    EXPECT_EQ(entries[0].toAssetId, 2);
    EXPECT_TRUE(entries[0].excludeExIn);
}

} // namespace
} // namespace zm::db

namespace zm::db {

// Text cells read through shared blocks give what the table's own read
// gives, for every kind of stored value, and each text stays a QString of
// its own: NUL-terminated, alive after the blocks are gone, and changed
// without touching its neighbours.
TEST_F(RowReadTest, TextBlocksReadTextsAsTheTableReadsThem)
{
    // An untyped column is needed again: a TEXT column would store the integer 12 and the real 2.5
    // as text, and those conversions would go untested.
    conn->execute(QStringLiteral("DROP TABLE gadget"));
    conn->execute(
        QStringLiteral("CREATE TABLE gadget (id, name, amount_minor, discount_minor, hidden, sort, icon, note)"));
    // Each repeated character is one UTF-16 unit, so this text is 20001 units long.
    const QString longText = QString(QStringLiteral("长")).repeated(20000) + QStringLiteral("x");
    // The order matters: the checks below address the first three entries and the long text by
    // index (0, 1, 2 and 5). The first half of each pair only labels failures.
    const std::vector<std::pair<QString, SqlValue>> cells{
        {QStringLiteral("ascii"), QStringLiteral("5e4163d9-8cb5-41a2-9f4f-c2c981d673d1")},
        {QStringLiteral("chinese"), QStringLiteral("分期 1")},
        {QStringLiteral("outside the BMP"), QStringLiteral("早餐 😀 ☕")},
        {QStringLiteral("empty"), QString(QStringLiteral(""))},
        {QStringLiteral("inner byte-order mark"), QStringLiteral("a\uFEFFb")},
        {QStringLiteral("longer than a block"), longText},
        {QStringLiteral("integer"), qint64(12)},
        {QStringLiteral("real"), 2.5},
        {QStringLiteral("blob"), QByteArray("hi")},
    };
    for (const auto& [what, value] : cells)
        conn->execute(QStringLiteral("INSERT INTO gadget (name) VALUES (?1)"), {value});
    // Stored bytes no QString binding writes: a leading byte-order mark, a
    // lone surrogate's stored form, invalid and cut-off sequences.
    for (const char* hex : {"efbbbf61", "61eda080", "61ff62", "61e4b8", "c0af"})
        conn->execute(QStringLiteral("INSERT INTO gadget (name) VALUES (CAST(x'%1' AS TEXT))").arg(QLatin1String(hex)));

    const TableInfo& t = GadgetsTable::Row::tableInfo();
    std::vector<QString> expected;
    std::vector<QString> read;
    {
        // The inner scope destroys the blocks before anything is checked, so each text has to keep
        // its own memory alive.
        TextBlocks blocks;
        conn->forEachRow(QStringLiteral("SELECT name FROM gadget ORDER BY rowid"), {}, [&](const RowCursor& r) {
            // Both reads take the same cell in the same callback, so expected and read stay
            // aligned index by index.
            detail::readField(r, 0, expected.emplace_back(), t, GadgetsTable::k_name);
            blocks.read(r, 0, read.emplace_back(), t, GadgetsTable::k_name);
        });
    }
    // Nine cells and five byte sequences make 14 rows.
    ASSERT_EQ(read.size(), cells.size() + 5);
    for (size_t i = 0; i < read.size(); ++i) {
        // From index 9 on the rows come from the byte sequences, so "stored bytes 9" in a failure
        // means the first of them.
        const QString what = i < cells.size() ? cells[i].first : QStringLiteral("stored bytes %1").arg(i);
        EXPECT_EQ(read[i], expected[i]) << what.toStdString();
        // Needed besides the comparison above, which treats a null and an empty QString as equal.
        EXPECT_EQ(read[i].isNull(), expected[i].isNull()) << what.toStdString();
        // Looks one unit past the last character, where the terminator has to stand even if
        // another text follows in the same block.
        EXPECT_EQ(read[i].utf16()[read[i].size()], u'\0') << what.toStdString();
    }
    EXPECT_EQ(read[5], longText);

    // A change copies the text out of its block; its neighbours keep theirs.
    read[0].append(QStringLiteral("-changed"));
    // Writing through the index detaches the string first, so the X lands in a private copy and
    // read[2] keeps its text.
    read[1][0] = QLatin1Char('X');
    EXPECT_EQ(read[0], QStringLiteral("5e4163d9-8cb5-41a2-9f4f-c2c981d673d1-changed"));
    EXPECT_EQ(read[1], QStringLiteral("X期 1"));
    EXPECT_EQ(read[2], QStringLiteral("早餐 😀 ☕"));
    // Copying a QString shares its data instead of duplicating the characters, so after clear()
    // this one reference alone has to keep the text alive.
    const QString kept = read[2];
    read.clear();
    EXPECT_EQ(kept, QStringLiteral("早餐 😀 ☕"));

    // NULL in a NOT NULL column is refused as the table's read refuses it.
    conn->execute(QStringLiteral("INSERT INTO gadget (name) VALUES (NULL)"));
    TextBlocks blocks;
    QString out;
    // The WHERE clause leaves only the row just inserted, so the exception can come from no other
    // row.
    EXPECT_THROW(conn->forEachRow(QStringLiteral("SELECT name FROM gadget WHERE name IS NULL"), {},
                                  [&](const RowCursor& r) { blocks.read(r, 0, out, t, GadgetsTable::k_name); }),
                 InvalidDataError);
}

} // namespace zm::db
