// The database object on real files: lazy opening and the schema check
// through the worker, failures crossing the worker, the write generation,
// table-change notifications, watch queries and the replace stream.
#include "core/carried_error.h"
#include "core/failure.h"
#include "data/db/database.h"
#include "data/db/schema_check.h"
#include "data/db/preferences.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/write_command_table.h"
#include "data/db/test_tables.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <sqlite3.h>

namespace zm::db {
namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file(QStringLiteral("app.sqlite"));
        db = openDatabaseFile(path, DatabaseOptions{.clock = [] { return qint64(1700000000000); }, .seed = {}});
    }
    void TearDown() override
    {
        if (db && !db->isClosed())
            test::await(db->close());
    }
    // Opens the file and creates the test table; returns the generation after.
    qint64 prepareGadgets()
    {
        test::await(db->run([](Connection& c) { c.execute(GadgetsTable().schemaText()); }));
        return db->writeGeneration();
    }

    // Returns once every watch run started so far has been delivered: they
    // run on the reader before this read, and come back before it.
    void readBarrier()
    {
        test::await(db->read([](Connection&) { return 0; }));
    }

    test::TempDir dir;
    QString path;
    std::shared_ptr<AppDatabase> db;
};

TEST_F(DatabaseTest, OpensLazilyCreatesOnceAndReopensWithoutRecreating)
{
    EXPECT_EQ(db->writeGeneration(), 0);
    EXPECT_EQ(db->databaseReplaceGeneration(), 0);
    EXPECT_FALSE(QFile::exists(path));
    const auto version = test::await(db->run(
        [](Connection& c) { return std::get<qint64>(c.select(QStringLiteral("PRAGMA user_version")).front().at(0)); }));
    EXPECT_EQ(version, kSchemaVersion);
    EXPECT_TRUE(QFile::exists(path));
    const auto prefs = test::await(db->run([](Connection& c) { return c.selectRows(PreferencesTable()); }));
    ASSERT_EQ(prefs.size(), 1u);
    EXPECT_EQ(prefs[0].key, QStringLiteral("current_book_id"));
    EXPECT_EQ(prefs[0].value, QStringLiteral("1"));
    test::await(db->close());

    // The second object on the same file: the seed would fail on a second
    // run (its plain insert), and nothing is recreated.
    int seedRuns = 0;
    auto again = openDatabaseFile(path, DatabaseOptions{.clock = {}, .seed = [&](Connection&, qint64) { ++seedRuns; }});
    const auto count = test::await(again->run([](Connection& c) { return c.selectRows(PreferencesTable()).size(); }));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(seedRuns, 0);
    test::await(again->close());
}

TEST_F(DatabaseTest, NewerFileIsRefusedUntouchedThroughTheWorker)
{
    test::await(db->close());
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        sqlite3_exec(raw, "PRAGMA journal_mode = WAL; CREATE TABLE t (x); PRAGMA user_version = 99;", nullptr, nullptr,
                     nullptr);
        sqlite3_close(raw);
    }
    const QByteArray before = test::fileSha256(path);
    auto newer = openDatabaseFile(path);
    for (int i = 0; i < 2; ++i) {
        const Failure f = test::failureOf([&] {
            test::await(newer->read([](Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); }));
        });
        EXPECT_EQ(f.code(), FailureCode::upgradeRequired);
        EXPECT_EQ(f.message(), QStringLiteral("数据库版本较新，请使用更新的应用"));
    }
    test::await(newer->close());
    EXPECT_EQ(test::fileSha256(path), before);
}

// A read-only database: one connection that sees what the writer committed,
// refuses writes, leaves the file's bytes alone and refuses files of another
// version (and files nobody created) without touching them.
TEST_F(DatabaseTest, ReadOnlyOpenReadsRefusesWritesAndOtherVersions)
{
    prepareGadgets();
    test::await(db->write([](Connection& c) {
        return c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1});
    }));
    test::await(db->close());
    const QByteArray before = test::fileSha256(path);
    auto reader = openDatabaseFile(path, DatabaseOptions{.clock = {}, .seed = {}, .readOnly = true});
    EXPECT_EQ(test::await(reader->read([](Connection& c) { return c.selectRows(GadgetsTable()).size(); })), 1u);
    const Failure refused = test::failureOf([&] {
        test::await(reader->write([](Connection& c) {
            return c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("b"), .amountMinor = 2});
        }));
    });
    EXPECT_NE(refused.code(), FailureCode::validation);
    EXPECT_EQ(test::await(reader->read([](Connection& c) { return c.selectRows(GadgetsTable()).size(); })), 1u);
    test::await(reader->close());
    EXPECT_EQ(test::fileSha256(path), before);

    struct Case {
        const char* name;
        const char* setup; // run on a fresh file; none: the file is not there
        FailureCode code;
    };
    const Case cases[] = {
        {"newer", "CREATE TABLE t (x); PRAGMA user_version = 99;", FailureCode::upgradeRequired},
        {"older", "CREATE TABLE t (x); PRAGMA user_version = 1;", FailureCode::storageUnavailable},
        {"unknown", "CREATE TABLE t (x); PRAGMA user_version = -3;", FailureCode::migrationFailed},
        {"never created", "CREATE TABLE t (x);", FailureCode::storageUnavailable},
        {"absent", nullptr, FailureCode::storageUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.file(QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        if (c.setup) {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &raw), SQLITE_OK);
            sqlite3_exec(raw, c.setup, nullptr, nullptr, nullptr);
            sqlite3_close(raw);
        }
        const QByteArray bytes = c.setup ? test::fileSha256(file) : QByteArray();
        auto other = openDatabaseFile(file, DatabaseOptions{.clock = {}, .seed = {}, .readOnly = true});
        const Failure f = test::failureOf([&] {
            test::await(other->read([](Connection& x) { return x.select(QStringLiteral("SELECT 1")).size(); }));
        });
        EXPECT_EQ(f.code(), c.code);
        test::await(other->close());
        if (c.setup)
            EXPECT_EQ(test::fileSha256(file), bytes);
        else
            EXPECT_FALSE(QFile::exists(file));
    }
}

TEST_F(DatabaseTest, FailureFromABodyArrivesUnchangedAndRollsBack)
{
    prepareGadgets();
    try {
        test::await(db->write([](Connection& c) {
            c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1});
            throw Failure(FailureCode::validation, QStringLiteral("提交标识无效"));
            return 0;
        }));
        FAIL() << "expected the Failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::validation);
        EXPECT_EQ(f.message(), QStringLiteral("提交标识无效"));
    }
    EXPECT_EQ(test::await(db->read([](Connection& c) { return c.selectRows(GadgetsTable()).size(); })), 0u);
    // A write the table layer refuses is a programming error: one type for those.
    try {
        test::await(db->write([](Connection& c) { return c.insert(GadgetsTable(), GadgetsCompanion{}); }));
        FAIL() << "expected the ProgrammingError";
    } catch (const ProgrammingError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("gadget"))) << e.what();
    }
}

TEST_F(DatabaseTest, ASecondConnectionHoldingTheLockGivesTheRetryableConflictWithNoExtraCode)
{
    prepareGadgets();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QElapsedTimer timer;
    timer.start();
    // The caller awaits the unit and nothing else.
    EXPECT_FAILURE(test::await(db->write([](Connection& c) {
                       return c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1});
                   })),
                   conflict, "数据库忙，请重试此提交");
    EXPECT_GE(timer.elapsed(), 4500); // after the busy time-out
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The connection works again once the lock is gone.
    EXPECT_EQ(test::await(db->write([](Connection& c) {
                  return c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1});
              })),
              1);
}

TEST_F(DatabaseTest, WriteGenerationCountingRules)
{
    qint64 g = prepareGadgets();
    auto delta = [&](auto body) {
        try {
            test::await(db->run(body));
        } catch (...) {}
        const qint64 now = db->writeGeneration();
        const qint64 d = now - g;
        g = now;
        return d;
    };
    const GadgetsCompanion gadget{.name = QStringLiteral("a"), .amountMinor = 1};
    // A direct business write: interceptor and change notification.
    EXPECT_EQ(delta([=](Connection& c) { c.insert(GadgetsTable(), gadget); }), 2);
    // In a transaction: once per business statement, none at commit.
    EXPECT_EQ(delta([=](Connection& c) {
                  c.transaction([&] {
                      c.insert(GadgetsTable(), gadget);
                      c.update(GadgetsTable(), GadgetsCompanion{.sort = 1}, QStringLiteral("1"));
                  });
              }),
              2);
    // Journal row in the same transaction as a business update: it rises.
    EXPECT_GT(delta([=](Connection& c) {
                  c.transaction([&] {
                      c.update(GadgetsTable(), GadgetsCompanion{.sort = 2}, QStringLiteral("1"));
                      c.insert(WriteCommandsTable(),
                               WriteCommandsCompanion{.commandId = QStringLiteral("c1"),
                                                      .payloadHash = QStringLiteral("h"),
                                                      .resultId = QStringLiteral("r"),
                                                      .committedAt = 1});
                  });
              }),
              0);
    // Internal tables alone, layer-built and raw upserts included: unchanged.
    EXPECT_EQ(delta([](Connection& c) {
                  writePreference(c, prefs::appSettings, QStringLiteral("{}"));
                  writePreference(c, prefs::appSettings, QStringLiteral("{\"a\":1}"));
                  c.execute(QStringLiteral("INSERT INTO zm_preference (key, value) VALUES (?1, ?2) "
                                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                            {QStringLiteral("k"), QStringLiteral("v")});
                  c.transaction([&] {
                      c.upsert(PreferencesTable(),
                               PreferencesCompanion{.key = QStringLiteral("x"), .value = QStringLiteral("1")});
                  });
              }),
              0);
    // PRAGMA, EXPLAIN and selects: unchanged; an empty batch: unchanged.
    EXPECT_EQ(delta([](Connection& c) {
                  c.execute(QStringLiteral("PRAGMA user_version"));
                  c.select(QStringLiteral("EXPLAIN DELETE FROM gadget"));
                  c.select(QStringLiteral("SELECT * FROM gadget"));
                  Batch empty;
                  c.runBatch(empty);
              }),
              0);
    // Lower case after leading spaces counts; RETURNING run as a select counts.
    EXPECT_GT(delta([](Connection& c) { c.execute(QStringLiteral("   delete from gadget where id = 99")); }), 0);
    EXPECT_GT(delta([](Connection& c) {
                  c.select(QStringLiteral("INSERT INTO gadget (name, amount_minor) VALUES ('r', 1) RETURNING id"));
              }),
              0);
    // A failed insert still raises it, and the error is the constraint error.
    try {
        test::await(db->run([](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO gadget (id, name, amount_minor) VALUES (1, 'dup', 0)"));
        }));
        FAIL();
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::storageUnavailable); // the constraint error, mapped
    }
    EXPECT_GT(db->writeGeneration(), g);
    g = db->writeGeneration();
    // A batch of business statements counts once per batch.
    EXPECT_GT(delta([=](Connection& c) {
                  Batch b;
                  b.insert(GadgetsTable(), gadget);
                  b.insert(GadgetsTable(), gadget);
                  c.runBatch(b);
              }),
              0);
    // The change handler: internal names in any case do not count.
    db->notifyUpdates({QStringLiteral("ZM_PREFERENCE")});
    EXPECT_EQ(db->writeGeneration(), g);
    db->notifyUpdates({QStringLiteral("zm_preference"), QStringLiteral("record")});
    EXPECT_EQ(db->writeGeneration(), g + 1);
}

TEST_F(DatabaseTest, WatchQueriesReRunWhenTheirTablesChange)
{
    prepareGadgets();
    std::vector<size_t> seen;
    auto sub = db->watch([](Connection& c) { return c.selectRows(GadgetsTable()).size(); },
                         [&](size_t n) { seen.push_back(n); });
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], 0u);
    QSet<QString> updated;
    QObject::connect(db.get(), &AppDatabase::tablesUpdated, db.get(),
                     [&](const QSet<QString>& t) { updated.unite(t); });
    test::await(db->write([](Connection& c) {
        c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1});
    }));
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], 1u);
    EXPECT_TRUE(updated.contains(QStringLiteral("gadget")));
    // A write to another table does not re-run it; a rolled-back one neither.
    test::await(db->run([](Connection& c) {
        writePreference(c, PreferenceKey::unregistered(QStringLiteral("k")), QStringLiteral("v"));
    }));
    EXPECT_THROW(test::await(db->write([](Connection& c) {
                     c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("b"), .amountMinor = 1});
                     throw std::runtime_error("no");
                 })),
                 ProgrammingError);
    readBarrier();
    EXPECT_EQ(seen.size(), 2u);
    // Ended subscriptions hear nothing.
    sub.reset();
    test::await(db->run([](Connection& c) {
        c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("c"), .amountMinor = 1});
    }));
    readBarrier();
    EXPECT_EQ(seen.size(), 2u);
}

// A watch started after a change runs first when one of its tables is
// written (not for other tables), then as any watch; without its tables it
// is refused.
TEST_F(DatabaseTest, AWatchStartedAfterAChangeRunsFirstOnAWriteToItsTables)
{
    prepareGadgets();
    std::vector<size_t> seen;
    const QSet<QString> tables{QStringLiteral("gadget")};
    auto sub = db->watch([](Connection& c) { return c.selectRows(GadgetsTable()).size(); },
                         [&](size_t n) { seen.push_back(n); }, nullptr, tables, WatchStart::afterChange);
    test::await(db->run([](Connection& c) {
        writePreference(c, PreferenceKey::unregistered(QStringLiteral("k")), QStringLiteral("v"));
    }));
    readBarrier();
    EXPECT_TRUE(seen.empty());
    for (int i = 1; i <= 2; ++i) {
        test::await(db->write([](Connection& c) {
            c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1});
        }));
        ASSERT_TRUE(test::waitUntil([&] { return seen.size() == size_t(i); }));
        EXPECT_EQ(seen.back(), size_t(i));
    }
    EXPECT_THROW(db->watch([](Connection& c) { return c.selectRows(GadgetsTable()).size(); }, [](size_t) {}, nullptr,
                           {}, WatchStart::afterChange),
                 ProgrammingError);
}

TEST_F(DatabaseTest, AWriteCommittedDuringAWatchsFirstRunIsDelivered)
{
    prepareGadgets();
    test::await(db->read([](Connection& c) { return c.selectRows(GadgetsTable()).size(); }));
    // The first run takes its snapshot, then waits until the write below has
    // committed and been announced; its tables are not known yet then.
    auto gate = std::make_shared<std::atomic<int>>(0);
    std::vector<size_t> seen;
    auto sub = db->watch(
        [gate](Connection& c) {
            const size_t n = c.selectRows(GadgetsTable()).size();
            if (gate->exchange(1) == 0) {
                while (gate->load() != 2)
                    std::this_thread::yield();
            }
            return n;
        },
        [&](size_t n) { seen.push_back(n); });
    ASSERT_TRUE(test::waitUntil([&] { return gate->load() == 1; }));
    test::await(db->write([](Connection& c) {
        c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1});
    }));
    gate->store(2);
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }, 5000)) << "the write is never delivered";
    EXPECT_EQ(seen[0], 0u);
    EXPECT_EQ(seen[1], 1u);
}

TEST_F(DatabaseTest, AfterAWriteQueriesNobodyWatchesReRunBehindTheOthers)
{
    prepareGadgets();
    std::vector<QString> order;
    auto watchAs = [&](const QString& name) {
        return db->watch([](Connection& c) { return c.selectRows(GadgetsTable()).size(); },
                         [&order, name](size_t) { order.push_back(name); });
    };
    auto kept = watchAs(QStringLiteral("kept"));
    auto shown = watchAs(QStringLiteral("shown"));
    auto plain = watchAs(QStringLiteral("plain"));
    auto later = watchAs(QStringLiteral("later"));
    ASSERT_TRUE(test::waitUntil([&] { return order.size() == 4; }));
    bool keptWatched = false;
    kept->setWatchedProbe([&keptWatched] { return keptWatched; });
    shown->setWatchedProbe([] { return true; });
    auto insert = [this] {
        test::await(db->write([](Connection& c) {
            c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1});
        }));
        readBarrier();
    };

    // Watched queries and those without a probe keep their subscription
    // order; the one nobody watches comes last.
    order.clear();
    insert();
    EXPECT_EQ(order,
              (std::vector<QString>{QStringLiteral("shown"), QStringLiteral("plain"), QStringLiteral("later"),
                                    QStringLiteral("kept")}));

    // The probe is asked at each write.
    keptWatched = true;
    order.clear();
    insert();
    EXPECT_EQ(order,
              (std::vector<QString>{QStringLiteral("kept"), QStringLiteral("shown"), QStringLiteral("plain"),
                                    QStringLiteral("later")}));
}

TEST_F(DatabaseTest, ReplaceNotificationsAndClose)
{
    std::vector<DatabaseReplacedEvent> events;
    bool done = false;
    auto sub = db->watchDatabaseReplaced([&](DatabaseReplacedEvent e) { events.push_back(e); }, [&] { done = true; });
    const qint64 before = db->writeGeneration();
    db->notifyDatabaseReplaced(true);
    EXPECT_TRUE(events.empty()); // delivered after the call returned
    EXPECT_EQ(db->databaseReplaceGeneration(), 1);
    EXPECT_GT(db->writeGeneration(), before);
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0], (DatabaseReplacedEvent{1, true}));
    // A listener that starts later hears only later events.
    std::vector<DatabaseReplacedEvent> late;
    auto lateSub = db->watchDatabaseReplaced([&](DatabaseReplacedEvent e) { late.push_back(e); });
    db->notifyDatabaseReplaced(false);
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 2 && late.size() == 1; }));
    EXPECT_EQ(late[0], (DatabaseReplacedEvent{2, false}));

    test::await(db->close());
    EXPECT_TRUE(done);
    db->notifyDatabaseReplaced(true);
    EXPECT_EQ(db->databaseReplaceGeneration(), 3);
    // Whatever was posted before this marker has been delivered once it arrives.
    bool flushed = false;
    QMetaObject::invokeMethod(
        db.get(), [&] { flushed = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(test::waitUntil([&] { return flushed; }));
    EXPECT_EQ(events.size(), 2u);
    EXPECT_THROW(test::await(db->read([](Connection&) { return 1; })), ProgrammingError);
}

// What a closed database refuses fails with DatabaseClosed, the one error a
// step overtaken by a replacement drops: a read, a write and a watch alike.
TEST_F(DatabaseTest, AClosedDatabaseRefusesReadsWritesAndWatchesWithDatabaseClosed)
{
    test::await(db->close());
    EXPECT_THROW(test::await(db->read([](Connection&) { return 1; })), DatabaseClosed);
    EXPECT_THROW(test::await(db->write([](Connection&) {})), DatabaseClosed);
    std::exception_ptr watchError;
    auto sub = db->watch([](Connection&) { return 1; }, [](int) {}, [&](std::exception_ptr e) { watchError = e; });
    ASSERT_TRUE(test::waitUntil([&] { return bool(watchError); }));
    EXPECT_TRUE(errorAs<DatabaseClosed>(watchError).has_value());
}

// The number of gadget rows in the file at `path` opened alone, -1 when it
// cannot be read.
int gadgetRowsIn(const QString& path)
{
    sqlite3* handle = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT count(*) FROM gadget", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(handle);
    return rows;
}

TEST_F(DatabaseTest, CloseLeavesEveryCommittedWriteInTheMainFile)
{
    prepareGadgets();
    for (int i = 0; i < 50; ++i) {
        test::await(db->write([i](Connection& c) {
            c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("g%1").arg(i), .amountMinor = i});
        }));
    }
    // The reader has the file open too (a watch is running on it).
    std::vector<size_t> seen;
    auto sub = db->watch([](Connection& c) { return c.selectRows(GadgetsTable()).size(); },
                         [&](size_t n) { seen.push_back(n); });
    ASSERT_TRUE(test::waitUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.back(), 50u);
    EXPECT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0); // the writes sit in the log meanwhile
    sub.reset();
    test::await(db->close());

    // The log is folded into the main file and gone (or empty).
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    // A copy of the main file alone, as a person copies "the database", holds every row.
    const QString copy = dir.file(QStringLiteral("copy.sqlite"));
    ASSERT_TRUE(QFile::copy(path, copy));
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral("-wal")));
    EXPECT_EQ(gadgetRowsIn(copy), 50);
}

TEST_F(DatabaseTest, CloseNowRunsTheQueuedWritesAndLeavesThemInTheMainFile)
{
    prepareGadgets();
    test::await(db->write([](Connection& c) {
        c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("first"), .amountMinor = 1});
    }));
    test::await(db->read([](Connection& c) { return c.selectRows(GadgetsTable()).size(); }));
    // A write still queued when the exit cannot wait any longer runs before the close.
    bool done = false;
    auto queued = [](std::shared_ptr<AppDatabase> database, bool* finished) -> QCoro::Task<> {
        co_await database->write([](Connection& c) {
            c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("queued"), .amountMinor = 2});
        });
        *finished = true;
    };
    QCoro::Task<> writing = queued(db, &done);
    db->closeNow();
    EXPECT_TRUE(db->isClosed());
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    const QString copy = dir.file(QStringLiteral("copy.sqlite"));
    ASSERT_TRUE(QFile::copy(path, copy));
    EXPECT_EQ(gadgetRowsIn(copy), 2);
    EXPECT_TRUE(test::waitUntil([&] { return done; })); // its result still comes back
    EXPECT_THROW(test::await(db->read([](Connection&) { return 1; })), ProgrammingError);
}

TEST_F(DatabaseTest, ReadsRunBesideAWriteThatHoldsTheWriter)
{
    prepareGadgets();
    test::await(db->write([](Connection& c) {
        c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1});
    }));
    // A write unit that holds the writer thread (and its write transaction)
    // until the test lets it go.
    auto gate = std::make_shared<std::atomic<int>>(0);
    QCoro::Task<> holding = db->write([gate](Connection& c) {
        c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("b"), .amountMinor = 2});
        gate->store(1);
        while (gate->load() != 2)
            std::this_thread::yield();
    });
    ASSERT_TRUE(test::waitUntil([&] { return gate->load() == 1; }));
    // Reads and watch runs go to the reader: they finish now, and see only
    // what was committed.
    EXPECT_EQ(test::await(db->read([](Connection& c) { return c.selectRows(GadgetsTable()).size(); })), 1u);
    std::vector<size_t> seen;
    auto sub = db->watch([](Connection& c) { return c.selectRows(GadgetsTable()).size(); },
                         [&](size_t n) { seen.push_back(n); });
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], 1u);
    gate->store(2);
    test::await(std::move(holding));
    // The re-run after the commit sees the commit.
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], 2u);
    // A read issued after the write finished sees it as well.
    EXPECT_EQ(test::await(db->read([](Connection& c) { return c.selectRows(GadgetsTable()).size(); })), 2u);
}

TEST_F(DatabaseTest, AReadSeesOneSnapshotAndCannotWrite)
{
    prepareGadgets();
    // A write commits between the two statements of one read: the read keeps
    // its snapshot.
    auto phase = std::make_shared<std::atomic<int>>(0);
    auto count = [](Connection& c) {
        return std::get<qint64>(c.select(QStringLiteral("SELECT count(*) FROM gadget")).front().at(0));
    };
    QCoro::Task<std::pair<qint64, qint64>> reading = db->read([phase, count](Connection& c) {
        const qint64 before = count(c);
        phase->store(1);
        while (phase->load() != 2)
            std::this_thread::yield();
        return std::make_pair(before, count(c));
    });
    ASSERT_TRUE(test::waitUntil([&] { return phase->load() == 1; }));
    test::await(db->write([](Connection& c) {
        c.insert(GadgetsTable(), GadgetsCompanion{.name = QStringLiteral("a"), .amountMinor = 1});
    }));
    phase->store(2);
    EXPECT_EQ(test::await(std::move(reading)), std::make_pair(qint64(0), qint64(0)));

    // The reader connection is read-only: a write in a read unit fails and
    // changes nothing.
    EXPECT_FAILURE(test::await(db->read([](Connection& c) { c.execute(QStringLiteral("DELETE FROM gadget")); })),
                   storageUnavailable, "无法访问数据库，操作未提交");
    EXPECT_EQ(test::await(db->read([count](Connection& c) { return count(c); })), 1);
}

TEST(DatabaseCreation, TwoObjectsStartedTogetherOnANewFileBothOpen)
{
    // Two instances starting at the same time on an empty data directory:
    // both first units are posted in the same turn, to two writer threads.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        test::TempDir dir;
        const QString path = dir.file(QStringLiteral("race.sqlite"));
        auto first = openDatabaseFile(path);
        auto second = openDatabaseFile(path);
        auto books = [](Connection& c) { return c.selectRows(AccountBooksTable()).size(); };
        QCoro::Task<size_t> a = first->read(books);
        QCoro::Task<size_t> b = second->read(books);
        EXPECT_EQ(test::await(std::move(a)), 1u);
        EXPECT_EQ(test::await(std::move(b)), 1u); // seeded once, opened twice
        test::await(first->close());
        test::await(second->close());
    }
}

TEST(OpenAppDatabase, UsesTheDataDirectoryUnderApplicationSupport)
{
    test::TempDir home;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    auto db = test::await(openAppDatabase());
    const QString expected = location + QStringLiteral("/data/zorvelmoor.sqlite");
    EXPECT_EQ(db->file(), expected);
    EXPECT_TRUE(QFileInfo(location + QStringLiteral("/data")).isDir());
    EXPECT_FALSE(QFile::exists(expected)); // nothing touched the file yet
    test::await(db->run([](Connection& c) { c.select(QStringLiteral("SELECT 1")); }));
    EXPECT_TRUE(QFile::exists(expected));
    test::await(db->close());
    if (old.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
}

} // namespace
} // namespace zm::db

namespace zm::db {
namespace {

// Collects the warnings written while it lives.
class WarningCollector {
public:
    WarningCollector()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningCollector::handle);
    }
    ~WarningCollector()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList warnings;

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (s_current && type == QtWarningMsg)
            s_current->warnings << text;
    }
    static inline WarningCollector* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(DatabaseOpenLog, AFileThatCannotBeOpenedIsLoggedWithItsPathAndCause)
{
    test::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/not-a-database.sqlite");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    WarningCollector log;
    auto db = openDatabaseFile(path);
    EXPECT_THROW(test::await(db->read([](Connection& c) { return c.select(QStringLiteral("SELECT 1")).size(); })),
                 Failure);
    test::await(db->close());
    ASSERT_FALSE(log.warnings.isEmpty());
    EXPECT_TRUE(log.warnings.front().contains(path)) << log.warnings.front().toStdString();
    EXPECT_TRUE(log.warnings.front().contains(QStringLiteral("not a database"))) << log.warnings.front().toStdString();
}

TEST(DatabaseOpenLog, ADataFolderThatCannotBeCreatedIsLoggedAndRefused)
{
    // XDG_DATA_HOME names a regular file: no folder can be made under it.
    test::TempDir home;
    const QString blocker = home.file(QStringLiteral("not-a-folder"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/data");
    WarningCollector log;
    EXPECT_FAILURE(test::await(openAppDatabase()), storageUnavailable, "无法访问数据库，操作未提交");
    if (old.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
    const QString line = log.warnings.join(QLatin1Char('\n'));
    EXPECT_TRUE(line.contains(QStringLiteral("cannot create the data folder ") + folder)) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("OS error %1").arg(ENOTDIR))) << line.toStdString();
    EXPECT_TRUE(line.contains(QString::fromUtf8(std::strerror(ENOTDIR)))) << line.toStdString();
}

} // namespace zm::db
