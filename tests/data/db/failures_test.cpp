// Storage-error mapping, exercised with errors made by real SQLite handles on
// files in a temporary directory.
#include "data/db/failures.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace zm;

namespace {

// Feeds exceptions, held as std::exception_ptr, to databaseFailure and rethrowUnitError and checks
// the failure code and user message that come out. Handle runs SQL on a raw connection and throws
// a SqliteError when a call fails; errorOf captures that error, and expectFailure compares its
// mapping with the expected code and text. Where no database is needed, the tests build the
// exceptions by hand with chosen result codes. An empty result from databaseFailure means "not a
// storage failure", which rethrowUnitError turns into a ProgrammingError.
struct Handle {
    sqlite3* db = nullptr;
    explicit Handle(const QString& path)
    {
        // SQLite expects the path as UTF-8; the temporary byte array lives until the call returns,
        // so the pointer stays valid.
        const int rc =
            sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK)
            throw SqliteError::fromHandle(db, rc);
        // From here on failures carry extended codes: a NOT NULL violation returns 1299, which is
        // 5 * 256 + 19, so tests must compare the primary code 19.
        sqlite3_extended_result_codes(db, 1);
    }
    ~Handle() { sqlite3_close_v2(db); }
    void exec(const char* sql)
    {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        // The handle keeps just its latest error, so the exception is built before another call on
        // the connection can replace it.
        if (rc != SQLITE_OK)
            throw SqliteError::fromHandle(db, rc);
    }
};

// Catches whatever the action throws, and the returned pointer keeps the exception alive after the
// connections used by the action are closed. An action that succeeds fails the test and yields
// null, so check the result before rethrowing it.
std::exception_ptr errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        return std::current_exception();
    }
    ADD_FAILURE() << "the action did not fail";
    return nullptr;
}

// The ASSERT leaves this helper but not the calling test; it stops an empty optional from being
// dereferenced.
void expectFailure(const std::exception_ptr& error, FailureCode code, const char* message)
{
    const auto mapped = databaseFailure(error);
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ(mapped->code(), code);
    EXPECT_EQ(mapped->message(), QString::fromUtf8(message));
}

} // namespace

// Real SQLite errors.
TEST(DatabaseFailureTest, RealSqliteErrorsMapByPrimaryCode)
{
    test::TempDir dir;
    struct Case {
        const char* name;
        std::function<std::exception_ptr()> make;
        int primary;
        FailureCode code;
        const char* message;
    };
    // Each case gets its own file, so a lock, page limit or damaged content cannot affect another
    // case.
    const QString lockedPath = dir.file(QStringLiteral("locked.sqlite"));
    const QString fullPath = dir.file(QStringLiteral("full.sqlite"));
    const QString garbagePath = dir.file(QStringLiteral("garbage.sqlite"));
    const QString plainPath = dir.file(QStringLiteral("plain.sqlite"));

    const std::vector<Case> cases = {
        {"busy from a second connection",
         [&] {
             Handle a(lockedPath);
             a.exec("CREATE TABLE t (x INTEGER)");
             // EXCLUSIVE takes the lock at once rather than at the first write. The table is
             // created before it, outside the transaction, so the later ROLLBACK does not remove
             // it.
             a.exec("BEGIN EXCLUSIVE");
             a.exec("INSERT INTO t VALUES (1)");
             Handle b(lockedPath);
             // Without a wait the INSERT reports busy immediately; waiting would be pointless, as
             // the lock holder runs on this same thread.
             b.exec("PRAGMA busy_timeout = 0");
             auto e = errorOf([&] { b.exec("INSERT INTO t VALUES (2)"); });
             a.exec("ROLLBACK");
             return e;
         },
         5, FailureCode::conflict, "数据库忙，请重试此提交"},
        {"full through max_page_count",
         [&] {
             Handle h(fullPath);
             h.exec("CREATE TABLE t (x TEXT)");
             // The 100 rows of 2000 characters need about 200,000 bytes, while three pages of
             // SQLite's largest size, 65,536, hold 196,608. The loop therefore hits the limit
             // whatever the page size, and the first failing INSERT ends it by throwing.
             h.exec("PRAGMA max_page_count = 3");
             return errorOf([&] {
                 for (int i = 0; i < 100; ++i)
                     h.exec("INSERT INTO t VALUES (printf('%.2000c', 'x'))");
             });
         },
         13, FailureCode::storageFull, "存储空间不足，未提交"},
        {"not a database",
         [&] {
             QFile f(garbagePath);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(4096, '\x5a'));
             f.close();
             // Opening succeeds because SQLite reads the file header lazily; the error appears at
             // the first statement that needs the content.
             Handle h(garbagePath);
             return errorOf([&] { h.exec("SELECT * FROM sqlite_master"); });
         },
         26, FailureCode::corruptData, "数据库损坏，已保留原文件"},
        {"constraint violation",
         [&] {
             Handle h(plainPath);
             h.exec("CREATE TABLE u (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
             return errorOf([&] { h.exec("INSERT INTO u (id) VALUES (1)"); });
         },
         19, FailureCode::storageUnavailable, "无法访问数据库，操作未提交"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::exception_ptr error = c.make();
        // Rethrowing a null exception_ptr is undefined behaviour, so a case that produced no error
        // must stop here.
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const SqliteError& e) {
            EXPECT_EQ(e.primaryCode(), c.primary) << e.what();
        }
        expectFailure(error, c.code, c.message);
    }
}

// The low byte picks the failure: 517 = 2 * 256 + 5 and 262 = 256 + 6 are conflicts, 267 = 256 +
// 11 is corrupt data. 2067 = 8 * 256 + 19 and plain 10 have no mapping of their own and end as
// storageUnavailable.
TEST(DatabaseFailureTest, ExtendedCodesUseTheirLowBits)
{
    // 517 is SQLITE_BUSY_SNAPSHOT, 262 SQLITE_LOCKED_SHAREDCACHE, 2067 a UNIQUE constraint.
    const std::vector<std::tuple<int, FailureCode>> cases = {
        {517, FailureCode::conflict},
        {262, FailureCode::conflict},
        {267, FailureCode::corruptData},
        {13, FailureCode::storageFull},
        {2067, FailureCode::storageUnavailable},
        {10, FailureCode::storageUnavailable},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code);
        const auto mapped = databaseFailure(std::make_exception_ptr(SqliteError(code, QStringLiteral("x"))));
        ASSERT_TRUE(mapped);
        EXPECT_EQ(mapped->code(), expected);
    }
}

TEST(DatabaseFailureTest, TextFormsReadBackWithPerCodeMessages)
{
    const QString marker = QStringLiteral("ZORVELMOOR_FAILURE:");
    // The cast relies on the enum values running from 0 without gaps. Three codes have their own
    // message and the rest share the general one.
    for (int i = 0; i < kFailureCodeCount; ++i) {
        const auto code = static_cast<FailureCode>(i);
        SCOPED_TRACE(failureCodeName(code).toStdString());
        const char* message = code == FailureCode::upgradeRequired ? "数据库版本较新，请使用更新的应用"
            : code == FailureCode::migrationFailed                 ? "升级未完成，原数据库已保留"
            : code == FailureCode::corruptData                     ? "数据库校验失败，原文件已保留"
                                                                   : "数据库操作未完成，请重试";
        const auto text = std::make_exception_ptr(TextError(marker + failureCodeName(code)));
        expectFailure(text, code, message);
    }
    // The match is exact: a capital letter, a missing name, a missing marker or a trailing space
    // each leaves the text unmapped.
    for (const QString& unmapped : {marker + QStringLiteral("Conflict"), marker, QStringLiteral("conflict"),
                                    marker + QStringLiteral("conflict ")}) {
        SCOPED_TRACE(unmapped.toStdString());
        EXPECT_FALSE(databaseFailure(std::make_exception_ptr(TextError(unmapped))));
    }
}

TEST(DatabaseFailureTest, FailedRollbackRules)
{
    test::TempDir dir;
    Handle h(dir.file(QStringLiteral("rollback.sqlite")));
    h.exec("CREATE TABLE t (x TEXT)");
    h.exec("PRAGMA max_page_count = 3");
    h.exec("BEGIN");
    // A full disk inside a transaction: SQLite rolls back by itself, so the
    // caller's ROLLBACK fails with "no transaction is active".
    const std::exception_ptr full = errorOf([&] {
        for (int i = 0; i < 100; ++i)
            h.exec("INSERT INTO t VALUES (printf('%.3000c', 'x'))");
    });
    std::exception_ptr rollback;
    // Autocommit is on again once SQLite has ended the transaction itself, so ROLLBACK then gives
    // the real error. Otherwise ROLLBACK must succeed, and the same kind of error is built by
    // hand; both branches leave no open transaction.
    if (sqlite3_get_autocommit(h.db)) {
        rollback = errorOf([&] { h.exec("ROLLBACK"); });
    } else {
        h.exec("ROLLBACK");
        rollback =
            std::make_exception_ptr(SqliteError(1, QStringLiteral("cannot rollback - no transaction is active")));
    }
    const std::exception_ptr other = std::make_exception_ptr(SqliteError(10, QStringLiteral("disk I/O error")));
    const std::exception_ptr noTxn =
        std::make_exception_ptr(SqliteError(1, QStringLiteral("cannot rollback - no transaction is active")));

    struct Case {
        const char* name;
        std::exception_ptr cause;
        std::exception_ptr rollback;
        FailureCode code;
        const char* message;
    };
    // Both halves decide the result. A full disk followed by "no transaction" proves the rollback
    // already happened, so storageFull is reported. Changing either half, such as rollback code 10
    // or cause code 5, leaves the state unknown and gives storageUnavailable.
    const std::vector<Case> cases = {
        {"full, then no transaction", full, rollback, FailureCode::storageFull, "存储空间不足，操作已回滚"},
        {"full, other rollback error", full, other, FailureCode::storageUnavailable,
         "存储事务状态无法确认，请关闭应用后重新核对"},
        {"busy, then no transaction", std::make_exception_ptr(SqliteError(5, QStringLiteral("busy"))), noTxn,
         FailureCode::storageUnavailable, "存储事务状态无法确认，请关闭应用后重新核对"},
        {"non-SQLite cause", std::make_exception_ptr(std::runtime_error("boom")), noTxn,
         FailureCode::storageUnavailable, "存储事务状态无法确认，请关闭应用后重新核对"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = std::make_exception_ptr(RollbackFailedError(c.cause, c.rollback));
        expectFailure(error, c.code, c.message);
    }
}

TEST(DatabaseFailureTest, OtherErrorsAreNotMapped)
{
    EXPECT_FALSE(databaseFailure(std::make_exception_ptr(std::runtime_error("programming error"))));
    EXPECT_FALSE(databaseFailure(std::make_exception_ptr(InvalidDataError(QStringLiteral("name: missing")))));
    const Failure validation(FailureCode::validation, QStringLiteral("金额无效"));
    // Comparing the optional with a Failure checks presence and equality together, since an empty
    // optional equals no value.
    EXPECT_EQ(databaseFailure(std::make_exception_ptr(validation)), validation);
}

namespace {

// Unlike errorOf, returns null without failing the test when nothing is thrown.
std::exception_ptr caught(const std::function<void()>& f)
{
    try {
        f();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

// What callers of a unit see: a Failure (the same object when the body threw
// one), or a ProgrammingError carrying anything unmapped.
TEST(UnitErrorTest, FailuresPassAsTheSameObjectOtherErrorsBecomeProgrammingErrors)
{
    const std::exception_ptr validation =
        std::make_exception_ptr(Failure(FailureCode::validation, QStringLiteral("金额无效")));
    // The address stays valid after the catch block because `validation` still owns the exception
    // object.
    const Failure* thrownAddress = nullptr;
    try {
        std::rethrow_exception(validation);
    } catch (const Failure& f) {
        thrownAddress = &f;
    }
    try {
        rethrowUnitError(validation);
    } catch (const Failure& f) {
        EXPECT_EQ(&f, thrownAddress);
    }

    EXPECT_FAILURE(rethrowUnitError(std::make_exception_ptr(SqliteError(517, QStringLiteral("busy")))), conflict,
                   "数据库忙，请重试此提交");

    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* what;
    };
    const std::vector<Case> cases = {
        {"out of range", std::make_exception_ptr(std::out_of_range("index")), "index"},
        {"invalid data", std::make_exception_ptr(InvalidDataError(QStringLiteral("gadget: name missing"))),
         "gadget: name missing"},
        {"unmapped text", std::make_exception_ptr(TextError(QStringLiteral("ZORVELMOOR_FAILURE:Conflict"))),
         "ZORVELMOOR_FAILURE:Conflict"},
        {"not an exception", std::make_exception_ptr(42), "unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::exception_ptr seen = caught([&] { rethrowUnitError(c.error); });
        try {
            std::rethrow_exception(seen);
        } catch (const ProgrammingError& e) {
            EXPECT_STREQ(e.what(), c.what);
            // Equal exception_ptrs refer to the same exception object, so this proves the original
            // error is kept, even for a thrown int that has no what() text.
            EXPECT_EQ(e.cause(), c.error);
            // Passing it again keeps it as it is.
            EXPECT_EQ(caught([&] { rethrowUnitError(seen); }), seen);
        } catch (...) {
            ADD_FAILURE() << "not a ProgrammingError";
        }
    }
}
