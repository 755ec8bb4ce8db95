// The schema strategy on real files: creation in one transaction, a second
// open that creates nothing, and files refused untouched.
#include "core/failure.h"
#include "data/db/connection.h"
#include "data/db/failures.h"
#include "data/db/schema_check.h"
#include "data/db/seed.h"
#include "data/db/tables/schema.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

#include <sqlite3.h>

namespace zm::db {
namespace {

// Drives checkSchema through the hook a Connection runs when its first statement opens the file,
// using real files in a temporary directory. The tests open a path with a constant clock and a
// chosen seed, issue a statement to trigger the hook, and close the connection by leaving its
// scope. Results are then read through a Connection without a hook, or by hashing the file, so
// that looking at a file cannot create or upgrade it.
qint64 fixedClock() { return 1700000000123; }

// The seed is copied into the hook, because the hook runs at the first statement, after this
// function has returned.
std::unique_ptr<Connection> openWithFixedClock(const QString& path, SeedFunction seed = seedDefaults)
{
    auto conn =
        std::make_unique<Connection>(path, nullptr, [seed](Connection& c) { checkSchema(c, fixedClock, seed); });
    return conn;
}

// No hook is passed: with one, a file at version 0 would be created while its version was being
// read.
qint64 userVersion(const QString& path)
{
    Connection plain(path, nullptr, nullptr);
    return std::get<qint64>(plain.select(QStringLiteral("PRAGMA user_version")).front().at(0));
}

// The filter leaves out SQLite's own entries, such as the automatic indices behind text primary
// keys.
QStringList schemaNames(Connection& c)
{
    QStringList names;
    for (const ResultRow& r :
         c.select(QStringLiteral("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name")))
        names << *r.textValue(u"name");
    return names;
}

// Writes a WAL database (as every file of this application is) with the given
// user_version, then closes it.
void makeFile(const QString& path, int version)
{
    sqlite3* db = nullptr;
    // A fatal assertion here returns from this helper alone; the calling test goes on.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const QByteArray sql = QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1); "
                                          "PRAGMA user_version = %1;")
                               .arg(version)
                               .toUtf8();
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing the last connection moves the WAL content into the main file, so a hash of that one
    // file covers the table and the version.
    sqlite3_close(db);
}

TEST(SchemaCheck, NewFileIsCreatedAndSeededOnce)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("new.sqlite"));
    {
        auto conn = openWithFixedClock(path);
        EXPECT_FALSE(QFile::exists(path)); // nothing opens before the first statement
        QStringList expected;
        for (const SchemaEntity& e : allSchemaEntities())
            expected << e.name;
        // allSchemaEntities comes in creation order, schemaNames in name order.
        expected.sort();
        EXPECT_EQ(schemaNames(*conn), expected);
        EXPECT_EQ(std::get<QString>(conn->select(QStringLiteral("PRAGMA journal_mode")).front().at(0)),
                  QStringLiteral("wal"));
        const auto prefs = conn->selectRows(PreferencesTable());
        ASSERT_EQ(prefs.size(), 1u);
        EXPECT_EQ(prefs[0].key, QStringLiteral("current_book_id"));
        EXPECT_EQ(prefs[0].value, QStringLiteral("1"));
    }
    EXPECT_EQ(userVersion(path), kSchemaVersion);
    // A second open: the seed (a plain insert that would now violate the key)
    // does not run, and nothing is recreated.
    int seedRuns = 0;
    auto again = openWithFixedClock(path, [&](Connection& c, qint64 t) {
        ++seedRuns;
        seedDefaults(c, t);
    });
    // This select is what opens the file; before it, a seed count of zero would prove nothing.
    EXPECT_EQ(again->selectRows(PreferencesTable()).size(), 1u);
    EXPECT_EQ(seedRuns, 0);
}

TEST(SchemaCheck, CreationIsOneTransactionAndAFailedSeedLeavesAnEmptyFile)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("seedfail.sqlite"));
    qint64 seenTime = 0;
    {
        auto conn = openWithFixedClock(path, [&](Connection& c, qint64 createdAt) {
            seenTime = createdAt;
            // Rows are written before the throw, so the rollback has both tables and data to undo.
            seedDefaults(c, createdAt);
            throw SqliteError(13, QStringLiteral("database or disk is full"));
        });
        try {
            conn->select(QStringLiteral("SELECT 1"));
            FAIL() << "creation should fail";
        } catch (const SqliteError& e) {
            EXPECT_EQ(e.primaryCode(), 13);
        }
        EXPECT_FALSE(conn->isOpen());
    }
    EXPECT_EQ(seenTime, fixedClock());
    // 0 is what SQLite reports for a file never given a version, so the version must be set inside
    // the transaction that was undone.
    EXPECT_EQ(userVersion(path), 0);
    {
        Connection plain(path, nullptr, nullptr);
        EXPECT_TRUE(schemaNames(plain).isEmpty());
    }
    // The next open creates the file cleanly.
    auto conn = openWithFixedClock(path);
    EXPECT_EQ(conn->selectRows(PreferencesTable()).size(), 1u);
    EXPECT_EQ(userVersion(path), kSchemaVersion);

    // A Failure raised while creating crosses as its text form.
    const QString other = dir.file(QStringLiteral("failure.sqlite"));
    auto failing = openWithFixedClock(
        other, [](Connection&, qint64) { throw Failure(FailureCode::validation, QStringLiteral("x")); });
    try {
        failing->select(QStringLiteral("SELECT 1"));
        FAIL();
    } catch (const TextError& e) {
        // The text carries the name of the code but not the message x.
        EXPECT_EQ(e.text(), QStringLiteral("ZORVELMOOR_FAILURE:validation"));
    }
}

TEST(SchemaCheck, RefusedFilesAreLeftUntouched)
{
    test::TempDir dir;
    struct Case {
        const char* name;
        int version; // -100: garbage bytes
        FailureCode code;
        const char* message;
    };
    const Case cases[] = {
        {"newer", kSchemaVersion + 1, FailureCode::upgradeRequired, "数据库版本较新，请使用更新的应用"},
        // An older version whose upgrade cannot run (no batch table to add
        // the file name to): nothing of the upgrade is kept.
        {"older, its upgrade failing", 1, FailureCode::migrationFailed, "升级未完成，原数据库已保留"},
        {"negative", -1, FailureCode::migrationFailed, "升级未完成，原数据库已保留"},
        {"garbage", -100, FailureCode::corruptData, "数据库损坏，已保留原文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        if (c.version == -100) {
            // The QFile closes at the end of this branch, which flushes the bytes before the file
            // is hashed.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            QByteArray bytes(4096, '\0');
            for (char& b : bytes)
                b = static_cast<char>(QRandomGenerator::global()->bounded(256));
            f.write(bytes);
        } else {
            makeFile(path, c.version);
        }
        const QByteArray before = test::fileSha256(path);
        // Two empty hashes would compare equal at the end, so an empty one stops the test here.
        ASSERT_FALSE(before.isEmpty());
        {
            auto conn = openWithFixedClock(path);
            for (int attempt = 0; attempt < 2; ++attempt) { // every statement fails the same way
                try {
                    conn->select(QStringLiteral("SELECT 1"));
                    FAIL() << "expected a refusal";
                } catch (...) {
                    // The cases may throw different types, so everything is caught and
                    // databaseFailure maps it to one comparable form.
                    const auto failure = databaseFailure(std::current_exception());
                    ASSERT_TRUE(failure.has_value());
                    EXPECT_EQ(failure->code(), c.code);
                    EXPECT_EQ(failure->message(), QString::fromUtf8(c.message));
                }
            }
        }
        // The connection is closed by now, so a write made while closing would show up too.
        EXPECT_EQ(test::fileSha256(path), before);
    }
}

} // namespace
} // namespace zm::db
