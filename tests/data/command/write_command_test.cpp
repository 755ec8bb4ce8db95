// The idempotent write command: id check, payload text and hash, journal
// replay and conflict, rollback of a failed action, nesting, the variants.
#include "data/command/command_journal.h"
#include "data/ledger/ledger_fixture.h"
#include "data/command/command.h"
#include "data/command/write_command.h"
#include "data/installment/installment_service.h"

#include <QFileInfo>
#include <QUuid>

namespace zm::test {
namespace {

using CommandTest = LedgerFixture;

// Builds the array one push_back at a time from Json::array(), so an empty list stays [] and a
// single item becomes a one-element array. The payload tests and the hand-made commands below all
// get their arrays here.
Json payloadOf(std::initializer_list<Json> items)
{
    Json p = Json::array();
    for (const auto& i : items)
        p.push_back(i);
    return p;
}

TEST(CommandPayloadTest, CompactTextFollowsTheEscapingRules)
{
    struct Case {
        Json payload;
        const char* text;
    };
    const Case cases[] = {
        {payloadOf({"delete-record-v1", "r1"}), R"(["delete-record-v1","r1"])"},
        {payloadOf({"x", nullptr, true, false, -12, Json::array()}), R"(["x",null,true,false,-12,[]])"},
        {payloadOf({"q\"b\\s/"}), R"(["q\"b\\s/"])"},
        {payloadOf({"\b\t\n\f\r"}), R"(["\b\t\n\f\r"])"},
        {payloadOf({std::string("\x01\x1f\x7f", 3)}), "[\"\\u0001\\u001f\x7f\"]"},
        {payloadOf({"午饭 🍜"}), "[\"午饭 🍜\"]"},
        {payloadOf({Money::minor(1234).toJson()}), R"([{"units":"1234","scale":2,"currency":"CNY"}])"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandPayloadText(c.payload).toStdString(), c.text);
}

TEST(CommandPayloadTest, HashIsSha256OfTheCompactText)
{
    // The digest is written out in full because stored rows are compared by hash. If the payload
    // or its text changed, a repeat of an already journalled command would look like a conflict.
    EXPECT_EQ(commandPayloadHash(ledger::LedgerService::deleteRecordCommand(QStringLiteral("r1")).payload),
              QStringLiteral("f64b3012e51d04b25c82ea9f1175682553497fb35b8b487f7aefd36b01db0f4f"));
}

// A result is stored redacted when an object key in it names a secret;
// lists of ids and plain texts are kept as they are.
TEST(CommandPayloadTest, AResultIsRedactedOnlyWhenAnObjectKeyNamesASecret)
{
    // The third case holds JSON only inside a string element, so its "token" is not a key and does
    // not count. The last two show that keys are found at any depth shown here, inside arrays, and
    // after leading whitespace.
    const std::pair<const char*, bool> cases[] = {
        {"rec-1", false},
        {R"(["3f1c","9a2b"])", false},
        {R"(["{\"token\":1}"])", false},
        {R"({"id":1})", false},
        {R"({"apiKey":"k"})", true},
        {R"([1,{"nested":{"password":"p"}}])", true},
        {R"( [{"accessKey":"a"}] )", true},
    };
    for (const auto& [text, secret] : cases)
        EXPECT_EQ(resultCarriesSecret(QString::fromUtf8(text)), secret) << text;
}

TEST(CommandPayloadTest, IdMustHaveOneTo128Utf16Units)
{
    EXPECT_NO_THROW(checkCommandId(QString(128, QLatin1Char('a'))));
    // These 64 characters take 64 UTF-16 units but 192 bytes in UTF-8, so a limit counted in bytes
    // would refuse them.
    EXPECT_NO_THROW(checkCommandId(QString(64, QChar(0x4E2D))));
    // 64 characters outside the BMP are 128 UTF-16 units; one more is 130.
    QString astral;
    for (int i = 0; i < 64; ++i)
        astral += QString::fromUcs4(U"😀", 1);
    EXPECT_NO_THROW(checkCommandId(astral));
    // The extra letter is a single unit, so this id has 129 units, the shortest length over the
    // limit.
    EXPECT_FAILURE(checkCommandId(astral + QStringLiteral("a")), validation, "提交标识无效");
    EXPECT_FAILURE(checkCommandId(QString(129, QLatin1Char('a'))), validation, "提交标识无效");
    EXPECT_FAILURE(checkCommandId(QString()), validation, "提交标识无效");
}

TEST_F(CommandTest, DeleteJournalsTheHashOfItsPayloadAndTheRecordId)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 10000);
    const QString id = save(expense(500, cash));
    // The record is renamed to a fixed id because the id is part of the hashed payload; with the
    // id that save returned, the digest expected below would not match.
    conn.execute(QStringLiteral("UPDATE record SET record_id = 'r1' WHERE record_id = ?1"), {id});
    runCommandIn(conn, kNow + 5, QStringLiteral("c1"),
                 ledger::LedgerService::deleteRecordCommand(QStringLiteral("r1")));
    const auto row = findWriteCommand(conn, QStringLiteral("c1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->payloadHash, QStringLiteral("f64b3012e51d04b25c82ea9f1175682553497fb35b8b487f7aefd36b01db0f4f"));
    EXPECT_EQ(row->resultId, QStringLiteral("r1"));
    EXPECT_EQ(row->committedAt, kNow + 5);
    // The expense took the balance from 10000 to 9500, and deleting the record gives the 500 back.
    EXPECT_EQ(balance(cash), 10000);

    // A replay returns without touching the ledger, although r1 is gone.
    EXPECT_NO_THROW(runCommandIn(conn, kNow + 9, QStringLiteral("c1"),
                                 ledger::LedgerService::deleteRecordCommand(QStringLiteral("r1"))));
    // The replay passed kNow + 9, yet the row still holds kNow + 5: a replay leaves the journal
    // row as the first run wrote it.
    EXPECT_EQ(findWriteCommand(conn, QStringLiteral("c1"))->committedAt, kNow + 5);
}

TEST_F(CommandTest, ReplayReturnsTheStoredIdAndChangedPayloadConflicts)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 10000);
    const QString first =
        runCommandIn(conn, kNow, QStringLiteral("k"), ledger::LedgerService::createRecordCommand(expense(500, cash)));
    const QString again =
        runCommandIn(conn, kNow, QStringLiteral("k"), ledger::LedgerService::createRecordCommand(expense(500, cash)));
    EXPECT_EQ(first, again);
    EXPECT_EQ(count(QStringLiteral("record")), 1);
    EXPECT_EQ(count(QStringLiteral("zm_write_command")), 1);
    // One expense of 500 leaves 9500; had the second call run its action too, the balance would be
    // 9000.
    EXPECT_EQ(balance(cash), 9500);

    // Only the amount differs, 501 against 500, which is enough to change the hash. The stored id
    // is then not returned; the call fails, and the checks at the end show the ledger untouched.
    EXPECT_FAILURE(
        runCommandIn(conn, kNow, QStringLiteral("k"), ledger::LedgerService::createRecordCommand(expense(501, cash))),
        conflict, "同一提交标识的内容发生变化");
    // The hash covers the command name: the same id under another command.
    EXPECT_FAILURE(runCommandIn(conn, kNow, QStringLiteral("k"), ledger::LedgerService::deleteRecordCommand(first)),
                   conflict, "同一提交标识的内容发生变化");
    EXPECT_EQ(balance(cash), 9500);
    EXPECT_EQ(record(first)->moneyMinor, 500);
}

TEST_F(CommandTest, FailedActionLeavesNoJournalRowSoTheIdCanBeReused)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 10000);
    EXPECT_FAILURE(
        runCommandIn(conn, kNow, QStringLiteral("k"), ledger::LedgerService::createRecordCommand(expense(-1, cash))),
        validation, "金额不能为负数");
    EXPECT_EQ(count(QStringLiteral("zm_write_command")), 0);
    // This payload differs from the failed one, so a row left behind under "k" would make the call
    // end in a conflict instead of creating the record.
    const QString id =
        runCommandIn(conn, kNow, QStringLiteral("k"), ledger::LedgerService::createRecordCommand(expense(1, cash)));
    EXPECT_EQ(record(id)->moneyMinor, 1);
}

TEST_F(CommandTest, NestedCommandRollsBackAloneInsideTheOuterTransaction)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 10000);
    QString kept;
    conn.transaction([&] {
        kept = runCommandIn(conn, kNow, QStringLiteral("a"),
                            ledger::LedgerService::createRecordCommand(expense(100, cash)));
        // The transfer from an account to itself makes the second command fail. EXPECT_THROW
        // catches the exception inside the lambda, so it never reaches conn.transaction and the
        // outer transaction can still commit command "a".
        EXPECT_THROW(runCommandIn(conn, kNow, QStringLiteral("b"),
                                  ledger::LedgerService::createRecordCommand(transfer(100, cash, cash))),
                     Failure);
    });
    EXPECT_TRUE(record(kept));
    EXPECT_EQ(balance(cash), 9900);
    EXPECT_TRUE(findWriteCommand(conn, QStringLiteral("a")));
    EXPECT_FALSE(findWriteCommand(conn, QStringLiteral("b")));
}

TEST_F(CommandTest, MapVariantStoresCompactTextAndReplaysTheObject)
{
    // Counts real executions; the action captures it by reference, so a replay that called the
    // action again would make it 2.
    int runs = 0;
    auto action = [&](db::Connection&) {
        ++runs;
        Json result = Json::object();
        result["updated"] = 2;
        result["ids"] = payloadOf({"a", "b"});
        return result;
    };
    const CommandKey key = CommandKey::of(QStringLiteral("m"), payloadOf({"batch-edit-v1", 1}));
    const Json first = executeMapCommand(conn, key, kNow, action);
    const Json replay = executeMapCommand(conn, key, kNow, action);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(first, replay);
    // The stored text keeps the keys in the order the action set them, "updated" before "ids".
    EXPECT_EQ(findWriteCommand(conn, QStringLiteral("m"))->resultId,
              QStringLiteral(R"({"updated":2,"ids":["a","b"]})"));

    // [1] is valid JSON but not an object. The id and payload are unchanged, so the call gets past
    // the conflict check and fails on the stored result.
    conn.execute(QStringLiteral("UPDATE zm_write_command SET result_id = '[1]' WHERE command_id = 'm'"));
    EXPECT_FAILURE(executeMapCommand(conn, key, kNow, action), corruptData, "提交结果格式损坏");
}

// Members are initialised in declaration order, and each builds on an earlier one: the file path
// on the directory, the database on the path, the service on the database. Keep that order when
// adding fields.
class CommandServiceTest : public ::testing::Test {
protected:
    TempDir dir;
    QString file = dir.file(QStringLiteral("svc.sqlite"));
    std::shared_ptr<db::AppDatabase> database =
        db::openDatabaseFile(file, db::DatabaseOptions{[] { return kNow; }, {}});
    ledger::LedgerService service{database};
    // The body runs before any member is destroyed, so the close has finished while the service
    // and the temporary directory still exist.
    ~CommandServiceTest() override { await(database->close()); }
};

TEST_F(CommandServiceTest, BadIdFailsBeforeTheDatabaseIsTouched)
{
    EXPECT_FAILURE(await(service.deleteRecord(QString(129, QLatin1Char('x')), QStringLiteral("r1"))), validation,
                   "提交标识无效");
    // Opening the database in the fixture has not created the file, so its absence shows that the
    // id was refused before any database work began.
    EXPECT_FALSE(QFileInfo::exists(file));
    // This id is valid, so the command reaches the database and fails there because no such record
    // exists. The file appears although the command failed.
    EXPECT_FAILURE(await(service.deleteRecord(QStringLiteral("c1"), QStringLiteral("r1"))), conflict,
                   "账单不存在或已删除");
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(CommandServiceTest, SaveThroughTheWorkerReplaysTheSameId)
{
    auto cash = await(database->run([](db::Connection& c) {
        return c.insert(db::AssetsTable(),
                        db::AssetsCompanion{.name = QStringLiteral("现金"),
                                            .balanceMinor = BigInt(1000),
                                            .type = 0,
                                            .createDate = kNow,
                                            .initMoneyMinor = BigInt(1000)});
    }));
    ledger::RecordDraft draft;
    draft.money = Money::minor(250);
    draft.bookId = 1;
    draft.recordTime = kNow;
    draft.categoryId = 1; // a seeded expense category of book 1
    draft.assetId = cash;
    const QString id = await(service.createRecord(QStringLiteral("s1"), draft));
    EXPECT_EQ(await(service.createRecord(QStringLiteral("s1"), draft)), id);
    // The id returned for a new record is a random (version 4) UUID.
    EXPECT_EQ(QUuid::fromString(id).version(), QUuid::Random);
    const qint64 left = await(database->run([cash](db::Connection& c) {
        return storageMinor(
            c.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {cash}).front().balanceMinor);
    }));
    // 1000 less one expense of 250; a second execution under "s1" would have left 500.
    EXPECT_EQ(left, 750);
    // The second delete succeeds only as a replay of "d1". Run afresh, it would fail with the
    // conflict for a missing record, as in the test above.
    await(service.deleteRecord(QStringLiteral("d1"), id));
    await(service.deleteRecord(QStringLiteral("d1"), id));
}

TEST_F(CommandServiceTest, InstalmentVariantRunsUnderTheDatabaseLock)
{
    db::ExclusiveLock& lock = installment::installmentCommandLock(*database);
    // Both calls must give the same object, since commands on one database exclude each other only
    // if they share one lock.
    EXPECT_EQ(&lock, &installment::installmentCommandLock(*database));
    // The empty id is refused before the action is needed, which is why a null action can be
    // passed here.
    EXPECT_FAILURE(await(awaitCommandUnderLock(lock, database, QString(), Command{payloadOf({"x"}), nullptr})),
                   validation, "提交标识无效");
    EXPECT_FALSE(lock.isHeld());
    auto action = [](db::Connection&, qint64) -> QString {
        throw Failure(FailureCode::validation, QStringLiteral("坏"));
    };
    EXPECT_FAILURE(
        await(awaitCommandUnderLock(lock, database, QStringLiteral("i1"), Command{payloadOf({"x"}), action})),
        validation, "坏");
    // The lock must also be released when the action throws; otherwise the next command on this
    // database could not get it.
    EXPECT_FALSE(lock.isHeld());
    auto ok = [](db::Connection&, qint64) { return QStringLiteral("7"); };
    // Reusing "i1" after the failure runs the new action and returns its "7", so the failed
    // attempt left neither a held lock nor a stored result.
    EXPECT_EQ(await(awaitCommandUnderLock(lock, database, QStringLiteral("i1"), Command{payloadOf({"x"}), ok})),
              QStringLiteral("7"));
}

} // namespace
} // namespace zm::test
