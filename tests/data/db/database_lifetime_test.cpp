// Lifetimes of the database object, run under ASan: the last reference
// dropped while a member coroutine is suspended, unit bodies that hold the
// object, and units nobody awaits any more. In each case the object must end
// on its own thread, after the last unit came back.
#include "data/db/database.h"
#include "data/db/test_tables.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QThread>

namespace zm::db {
namespace {

class DatabaseLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = openDatabaseFile(dir.file(QStringLiteral("life.sqlite")));
        alive = db;
        QObject::connect(db.get(), &QObject::destroyed, [this] { destroyedOn = QThread::currentThread(); });
        test::await(db->run([](Connection& c) { c.execute(GadgetsTable().schemaText()); }));
    }

    // True once the object is gone, destroyed on this (the owner) thread.
    bool destroyedHere() const { return alive.expired() && destroyedOn == QThread::currentThread(); }

    test::TempDir dir;
    std::shared_ptr<AppDatabase> db;
    std::weak_ptr<AppDatabase> alive;
    QThread* destroyedOn = nullptr;
};

TEST_F(DatabaseLifetimeTest, LastReferenceDroppedWhileCloseIsSuspended)
{
    QCoro::Task<> closing = db->close();
    db.reset();
    EXPECT_FALSE(alive.expired()); // the suspended close() holds it
    test::await(std::move(closing));
    EXPECT_TRUE(destroyedHere());
}

TEST_F(DatabaseLifetimeTest, LastReferenceDroppedWhileLockedOperationsAreSuspended)
{
    AppDatabase* raw = db.get();
    // The holder awaits a unit inside the lock; a second caller waits for the
    // lock and then awaits a unit too. Both actions use the object only while
    // their locked operation holds it.
    QCoro::Task<qint64> holding = db->runBackupOrExternalWriteExclusive<qint64>([raw]() -> QCoro::Task<qint64> {
        const qint64 id = co_await raw->write([](Connection& c) {
            return c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1});
        });
        co_return id;
    });
    QCoro::Task<size_t> waiting = db->runBackupOrExternalWriteExclusive<size_t>([raw]() -> QCoro::Task<size_t> {
        const size_t n = co_await raw->read([](Connection& c) { return c.selectRows(GadgetsTable()).size(); });
        co_return n;
    });
    EXPECT_TRUE(db->exclusiveHeld());
    db.reset();
    EXPECT_FALSE(alive.expired());
    EXPECT_EQ(test::await(std::move(holding)), 1);
    EXPECT_EQ(test::await(std::move(waiting)), 1u);
    EXPECT_TRUE(destroyedHere());
}

TEST_F(DatabaseLifetimeTest, UnitBodiesThatHoldTheDatabase)
{
    // The body is destroyed on the database thread right after it ran, while
    // the awaiting coroutine still holds the object: the last reference goes
    // on this thread, where the worker threads can be joined.
    QCoro::Task<qint64> writing = db->write([db = db](Connection& c) {
        return c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("w"), .amountMinor = 1});
    });
    QCoro::Task<size_t> reading =
        db->read([db = db](Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); });
    db.reset();
    EXPECT_EQ(test::await(std::move(writing)), 1);
    EXPECT_EQ(test::await(std::move(reading)), 1u);
    EXPECT_TRUE(destroyedHere());
}

TEST_F(DatabaseLifetimeTest, UnitsNobodyAwaitsAnyMoreStillFinish)
{
    // Tasks dropped at once: their units still run, and the last one back
    // releases the object from inside the completion handler.
    {
        QCoro::Task<qint64> dropped = db->write([db = db](Connection& c) {
            return c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("d"), .amountMinor = 1});
        });
        QCoro::Task<> closing = db->close();
    }
    db.reset();
    EXPECT_TRUE(test::waitUntil([&] { return alive.expired(); }));
    EXPECT_TRUE(destroyedHere());
    // What the dropped write did is on disk.
    auto again = openDatabaseFile(dir.file(QStringLiteral("life.sqlite")));
    EXPECT_EQ(test::await(again->read([](Connection& c) { return c.selectRows(GadgetsTable()).size(); })), 1u);
    test::await(again->close());
}

TEST_F(DatabaseLifetimeTest, AWatchAskedOfAClosedDatabaseHoldsNothing)
{
    test::await(db->close());
    // As an exiting program would: the watch is asked for after the close,
    // and the event loop may never run again. Nothing may hold the object
    // then, or it and all it holds outlive the program's end.
    std::vector<QString> errors;
    auto refused = db->watch([](Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); },
                             [](size_t) { ADD_FAILURE() << "a closed database ran a watch"; },
                             [&](std::exception_ptr e) {
                                 try {
                                     std::rethrow_exception(e);
                                 } catch (const ProgrammingError& p) {
                                     errors.push_back(QString::fromUtf8(p.what()));
                                 }
                             });
    auto dropped = db->watch([](Connection&) { return 1; }, [](int) {},
                             [](std::exception_ptr) { ADD_FAILURE() << "a cancelled watch heard its refusal"; });
    dropped.reset();
    ASSERT_TRUE(test::waitUntil([&] { return errors.size() == 1; }));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("closed")));

    // Straight after the request, without the loop: the object goes with
    // its last reference.
    auto unseen = db->watch([](Connection&) { return 1; }, [](int) {});
    db.reset();
    EXPECT_TRUE(alive.expired());
    EXPECT_TRUE(destroyedHere());
}

} // namespace
} // namespace zm::db
