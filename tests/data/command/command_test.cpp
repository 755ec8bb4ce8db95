// The Command value: one operation built once, run inside a transaction the
// caller holds (a failed command rolls back alone, or with the caller's level
// when it has no savepoint of its own) or awaited on the writer, with the same
// journal row either way.
#include "data/command/command.h"
#include "data/command/open_level_command.h"
#include "data/db/preferences.h"
#include "data/command/command_journal.h"
#include "data/ledger/ledger_fixture.h"
#include "data/settings/settings_service.h"

namespace zm::test {
namespace {

using CommandValueTest = LedgerFixture;

// Writes `value` under the asset trend key and returns it; fails on "bad".
Command storeMode(const QString& value)
{
    // The value is part of the payload, so the same id with another value is a conflict and not a
    // replay. The lambda holds its own copy of the value, as the command may run after this
    // function has returned. "bad" throws ahead of the write.
    return Command{Json::array({"test-store-mode-v1", jsontext::toStd(value)}), [value](db::Connection& c, qint64) {
                       if (value == QLatin1String("bad"))
                           throw Failure(FailureCode::validation, QStringLiteral("坏值"));
                       db::writePreference(c, db::prefs::assetTrendMode, value);
                       return value;
                   }};
}

TEST_F(CommandValueTest, InsideAnOpenTransactionAFailedCommandRollsBackAlone)
{
    // The name of a command is the first element of its payload array.
    EXPECT_EQ(storeMode(QStringLiteral("1")).name(), QStringLiteral("test-store-mode-v1"));
    conn.transaction([&] {
        EXPECT_EQ(runCommandIn(conn, kNow, QStringLiteral("one"), storeMode(QStringLiteral("1"))), QStringLiteral("1"));
        // Another service's command composes the same way.
        runCommandIn(conn, kNow, QStringLiteral("pins"),
                     settings::SettingsService::sidebarPinsCommand(QStringList{"/notes"}));
        // The failure is caught inside the transaction body, so the body ends normally and the
        // outer transaction commits "one" and "pins". Let through, it would take both of them down
        // as well.
        EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("two"), storeMode(QStringLiteral("bad"))), validation,
                       "坏值");
    });
    EXPECT_EQ(db::readPreference(conn, db::prefs::assetTrendMode), std::optional<QString>(QStringLiteral("1")));
    EXPECT_EQ(settings::AppSettings::parse(db::readPreference(conn, db::prefs::appSettings)).sidebarPinnedRoutes(),
              std::optional<QStringList>(QStringList{"/notes"}));
    EXPECT_TRUE(findWriteCommand(conn, QStringLiteral("one")));
    EXPECT_TRUE(findWriteCommand(conn, QStringLiteral("pins")));
    EXPECT_FALSE(findWriteCommand(conn, QStringLiteral("two")));

    // A replay answers the stored result without running; another payload
    // under a used id conflicts.
    db::writePreference(conn, db::prefs::assetTrendMode, QStringLiteral("0"));
    // The setting was changed to 0 behind the command's back. The replay still answers 1 and
    // leaves the 0 in place, which shows that the body did not run again.
    EXPECT_EQ(runCommandIn(conn, kNow, QStringLiteral("one"), storeMode(QStringLiteral("1"))), QStringLiteral("1"));
    EXPECT_EQ(db::readPreference(conn, db::prefs::assetTrendMode), std::optional<QString>(QStringLiteral("0")));
    EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("one"), storeMode(QStringLiteral("2"))), conflict,
                   "同一提交标识的内容发生变化");
}

TEST_F(CommandValueTest, InTheCallersOpenLevelACommandJournalsAlikeAndFailsWithThatLevel)
{
    // Journalled and replayed as under a savepoint of its own.
    conn.transaction([&] {
        EXPECT_EQ(runCommandInOpenLevel(conn, kNow, QStringLiteral("open"), storeMode(QStringLiteral("1"))),
                  QStringLiteral("1"));
        // Overwritten between the two calls, so that a replay that ran the body would show as 1 in
        // the check after the transaction.
        db::writePreference(conn, db::prefs::assetTrendMode, QStringLiteral("0"));
        EXPECT_EQ(runCommandInOpenLevel(conn, kNow, QStringLiteral("open"), storeMode(QStringLiteral("1"))),
                  QStringLiteral("1"));
        // The conflict is caught within the level, so the transaction still commits the first
        // command and the 0 written after it.
        EXPECT_FAILURE(runCommandInOpenLevel(conn, kNow, QStringLiteral("open"), storeMode(QStringLiteral("2"))),
                       conflict, "同一提交标识的内容发生变化");
    });
    const auto open = findWriteCommand(conn, QStringLiteral("open"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->resultId, QStringLiteral("1"));
    EXPECT_EQ(db::readPreference(conn, db::prefs::assetTrendMode), std::optional<QString>(QStringLiteral("0")));

    // A caller that fails after it rolls it back with the rest: no journal
    // row and no write remain.
    EXPECT_FAILURE(conn.transaction([&] {
        // This one succeeds and is journalled within the open level. The failure of the next
        // command then leaves the transaction body and discards both, so the setting stays 0 and
        // does not become 2.
        runCommandInOpenLevel(conn, kNow, QStringLiteral("gone"), storeMode(QStringLiteral("2")));
        runCommandInOpenLevel(conn, kNow, QStringLiteral("after"), storeMode(QStringLiteral("bad")));
    }),
                   validation, "坏值");
    EXPECT_FALSE(findWriteCommand(conn, QStringLiteral("gone")));
    EXPECT_EQ(db::readPreference(conn, db::prefs::assetTrendMode), std::optional<QString>(QStringLiteral("0")));

    // Outside a transaction it is a command of its own.
    EXPECT_EQ(runCommandInOpenLevel(conn, kNow, QStringLiteral("alone"), storeMode(QStringLiteral("3"))),
              QStringLiteral("3"));
    EXPECT_TRUE(findWriteCommand(conn, QStringLiteral("alone")));
    // With no level open the failed command undoes just itself, and the 3 from the command before
    // it survives.
    EXPECT_FAILURE(runCommandInOpenLevel(conn, kNow, QStringLiteral("alone-bad"), storeMode(QStringLiteral("bad"))),
                   validation, "坏值");
    EXPECT_FALSE(findWriteCommand(conn, QStringLiteral("alone-bad")));
    EXPECT_EQ(db::readPreference(conn, db::prefs::assetTrendMode), std::optional<QString>(QStringLiteral("3")));
}

TEST_F(CommandValueTest, AMapCommandStoresTheObjectTextAndReadsItBackOnAReplay)
{
    int runs = 0;
    // Builds an equal command on each call, all counting into the same variable, so the number of
    // times the body ran can be told apart from the number of submissions.
    auto counted = [&runs] {
        return mapCommand(Json::array({"test-map-v1"}), [&runs](db::Connection&, qint64) {
            ++runs;
            return Json::object({{"updated", 2}, {"ids", Json::array({"a", "b"})}});
        });
    };
    const QString first = runCommandIn(conn, kNow, QStringLiteral("m"), counted());
    // The object is stored as compact text with its keys in the order they were given, "updated"
    // before "ids".
    EXPECT_EQ(first, QStringLiteral(R"({"updated":2,"ids":["a","b"]})"));
    EXPECT_EQ(mapResultOf(runCommandIn(conn, kNow, QStringLiteral("m"), counted())), mapResultOf(first));
    EXPECT_EQ(runs, 1);

    // A stored result has to be a JSON object: "[1]" parses well enough but is an array, and is
    // reported as corrupt just like broken text.
    for (const char* stored : {"[1]", "{broken", ""}) {
        SCOPED_TRACE(stored);
        EXPECT_FAILURE(mapResultOf(QString::fromUtf8(stored)), corruptData, "提交结果格式损坏");
    }
}

TEST(CommandAwaitTest, AwaitedOnTheWriterWithTheSameJournalRow)
{
    TempDir dir;
    // The fixed clock value 42 comes back below as the commit time of the journal row.
    auto database =
        db::openDatabaseFile(dir.file(QStringLiteral("c.sqlite")), db::DatabaseOptions{[] { return qint64(42); }, {}});
    EXPECT_EQ(await(awaitCommand(database, QStringLiteral("a"), storeMode(QStringLiteral("1")))), QStringLiteral("1"));
    EXPECT_EQ(await(awaitCommand(database, QStringLiteral("a"), storeMode(QStringLiteral("1")))), QStringLiteral("1"));
    EXPECT_FAILURE(await(awaitCommand(database, QString(), storeMode(QStringLiteral("1")))), validation,
                   "提交标识无效");
    EXPECT_FAILURE(await(awaitCommand(database, QStringLiteral("b"), storeMode(QStringLiteral("bad")))), validation,
                   "坏值");
    const auto rows = await(database->read([](db::Connection& c) {
        return c.selectRows(db::WriteCommandsTable(), QStringLiteral("ORDER BY command_id"));
    }));
    // Four submissions leave one row: the second "a" is a replay, the null id is refused, and "b"
    // rolls back along with its journal entry.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].commandId, QStringLiteral("a"));
    // The row keeps a hash of the payload, so the expected value is computed from an equal
    // command.
    EXPECT_EQ(rows[0].payloadHash, commandPayloadHash(storeMode(QStringLiteral("1")).payload));
    EXPECT_EQ(rows[0].committedAt, 42);
    await(database->close());
}

} // namespace
} // namespace zm::test
