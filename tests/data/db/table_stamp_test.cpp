// Table stamps: which statements, transactions and other connections move
// a table's stamp on a connection and which leave it, on a real file.
#include "data/db/connection.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace zm::db {
namespace {

// The tests compare stamps of a table taken before and after an action. Both tables start with one
// row of id 1, and a second connection can be opened on the same file.
class TableStampTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = openStampConnection();
        conn->execute(QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY, v INTEGER)"));
        conn->execute(QStringLiteral("CREATE TABLE b (id INTEGER PRIMARY KEY, v INTEGER)"));
        conn->execute(QStringLiteral("INSERT INTO a (id, v) VALUES (1, 1)"));
        conn->execute(QStringLiteral("INSERT INTO b (id, v) VALUES (1, 1)"));
    }

    // Connections made here share the file and the tracker but have handles of their own, so a
    // commit on one is an outside change for the other.
    std::unique_ptr<Connection> openStampConnection()
    {
        return std::make_unique<Connection>(dir.file(QStringLiteral("stamps.sqlite")), tracker, nullptr);
    }

    // Runs `body` and says whether it failed with a storage error.
    static bool failsWithSqliteError(const std::function<void()>& body)
    {
        // Only SqliteError is caught; any other exception goes on to the test and fails it there.
        try {
            body();
        } catch (const SqliteError&) {
            return true;
        }
        return false;
    }

    test::TempDir dir;
    std::shared_ptr<WriteGenerationTracker> tracker = std::make_shared<WriteGenerationTracker>();
    std::unique_ptr<Connection> conn;
};

TEST_F(TableStampTest, WritesRollbacksFailuresSchemaChangesReopensAndOtherConnectionsMoveIt)
{
    const QString a = QStringLiteral("a");
    // One action on the two connections, with whether the stamp of table a on the first one must
    // differ afterwards.
    struct Case {
        const char* what;
        std::function<void(Connection& c, Connection& other)> run;
        bool moves;
    };
    // A stamp may move although no value in the table changed, as after an update that matches no
    // row, a failed statement on b or any rollback. Equal stamps mean unchanged data; different
    // stamps only mean that the data has to be read again. The cases run in this order on one
    // database, so later ones start from what earlier ones left.
    const Case cases[] = {
        {"a read of the table", [](Connection& c, Connection&) { c.select(QStringLiteral("SELECT v FROM a")); }, false},
        {"a write to another table",
         [](Connection& c, Connection&) { c.execute(QStringLiteral("UPDATE b SET v = v + 1")); }, false},
        {"a committed transaction writing another table",
         [](Connection& c, Connection&) {
             c.transaction([&] { c.execute(QStringLiteral("UPDATE b SET v = v + 1")); });
         },
         false},
        {"a read of another connection",
         [](Connection&, Connection& other) { other.select(QStringLiteral("SELECT v FROM a")); }, false},
        {"an insert into the table",
         [](Connection& c, Connection&) { c.execute(QStringLiteral("INSERT INTO a (v) VALUES (2)")); }, true},
        {"an update of the table that changes no row",
         [](Connection& c, Connection&) { c.execute(QStringLiteral("UPDATE a SET v = 3 WHERE id = -1")); }, true},
        {"a delete with RETURNING",
         [](Connection& c, Connection&) { c.select(QStringLiteral("DELETE FROM a WHERE id = 1 RETURNING v")); }, true},
        {"a batch writing the table",
         [](Connection& c, Connection&) {
             Batch batch;
             batch.add(QStringLiteral("INSERT INTO a (v) VALUES (?1)"), {qint64(4)});
             c.runBatch(batch);
         },
         true},
        {"the second statement of a text",
         [](Connection& c, Connection&) { c.execute(QStringLiteral("UPDATE b SET v = 0; UPDATE a SET v = 5")); }, true},
        {"a failed insert into the table",
         [](Connection& c, Connection&) {
             // An earlier case deleted row 1, so inserting a fixed id 1 would succeed. The largest
             // id belongs to an existing row and is certain to collide.
             EXPECT_TRUE(failsWithSqliteError(
                 [&] { c.execute(QStringLiteral("INSERT INTO a (id) VALUES ((SELECT max(id) FROM a))")); }));
         },
         true},
        {"a failed statement on another table",
         [](Connection& c, Connection&) {
             // Row 1 of b was never deleted, so this repeats its key.
             EXPECT_TRUE(failsWithSqliteError([&] { c.execute(QStringLiteral("INSERT INTO b (id) VALUES (1)")); }));
         },
         true},
        {"a transaction writing another table that rolls back",
         [](Connection& c, Connection&) {
             EXPECT_THROW(c.transaction([&] {
                 c.execute(QStringLiteral("UPDATE b SET v = 9"));
                 throw std::runtime_error("undo");
             }),
                          std::runtime_error);
         },
         true},
        {"a savepoint that rolls back",
         [](Connection& c, Connection&) {
             // The savepoint writes nothing, and the outer transaction commits because the
             // exception is caught inside it. The rollback alone must move the stamp.
             c.transaction(
                 [&] { EXPECT_THROW(c.transaction([&] { throw std::runtime_error("undo"); }), std::runtime_error); });
         },
         true},
        {"a schema change",
         [](Connection& c, Connection&) { c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS c (id INTEGER)")); },
         true},
        {"another connection's commit to another table",
         [](Connection&, Connection& other) { other.execute(QStringLiteral("UPDATE b SET v = v + 1")); }, true},
        {"the handle closed and opened again", [](Connection& c, Connection&) { c.close(); }, true},
    };
    // Opened before the loop so that opening the second handle does not fall between two stamps.
    const std::unique_ptr<Connection> other = openStampConnection();
    for (const Case& c : cases) {
        const TableStamp before = conn->tableStamp(a);
        c.run(*conn, *other);
        const TableStamp after = conn->tableStamp(a);
        EXPECT_EQ(after != before, c.moves) << c.what;
        // Taking a stamp must not move it, otherwise no two stamps would ever be equal.
        EXPECT_EQ(conn->tableStamp(a), after) << c.what << ": a stamp taken again is the same";
    }
    // Stamps belong to the connection they were taken on: even for the same table in the same
    // file, two connections must not give equal ones.
    EXPECT_NE(other->tableStamp(a), conn->tableStamp(a)) << "stamps of two connections";
}

TEST_F(TableStampTest, InsideATransactionItMatchesTheSnapshotAndMovesOnceOtherCommitsShow)
{
    const QString a = QStringLiteral("a");
    const std::unique_ptr<Connection> other = openStampConnection();
    const TableStamp outside = conn->tableStamp(a);
    conn->readTransaction([&] {
        const TableStamp first = conn->tableStamp(a);
        // Nothing was written between the two calls, so starting a read transaction must not move
        // the stamp by itself.
        EXPECT_EQ(first, outside);
        const qint64 seen = conn->select(QStringLiteral("SELECT v FROM a WHERE id = 1")).front().intValue(u"v").value();
        // The value goes from 1 to 11 in the file while the transaction is open. Inside, the query
        // still returns 1, so the stamp has to stay as well, or it would not describe the data
        // being read.
        other->execute(QStringLiteral("UPDATE a SET v = v + 10"));
        // The snapshot still shows the value the stamp was taken with.
        EXPECT_EQ(conn->select(QStringLiteral("SELECT v FROM a WHERE id = 1")).front().intValue(u"v"), seen);
        EXPECT_EQ(conn->tableStamp(a), first);
    });
    // Once the transaction has ended, the other connection's commit is visible, and the stamp must
    // show it.
    EXPECT_NE(conn->tableStamp(a), outside);
}

} // namespace
} // namespace zm::db
