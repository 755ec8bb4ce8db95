// The PIN lock's service on a database file: what each command stores and
// journals, that misses are kept, and that no PIN reaches the file.
#include "data/settings/app_lock_service.h"

#include "data/command/command_journal.h"
#include "data/db/preferences.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::settings;
namespace {

// Stands in for a device whose biometrics are available and succeed. The counter rises in
// authenticate alone, so it tells whether the prompt was reached, not whether availability was
// asked.
class CountingAuthenticator : public BiometricAuthenticator {
public:
    int calls = 0;
    QCoro::Task<BiometricAvailability> checkAvailability() override
    {
        co_return BiometricAvailability{BiometricAvailabilityStatus::available, QString()};
    }
    QCoro::Task<BiometricAuthResult> authenticate(std::optional<QString>, std::optional<QString>,
                                                  std::optional<QString>) override
    {
        ++calls;
        co_return BiometricAuthResult{BiometricAuthOutcome::authenticated, QString()};
    }
};

class AppLockServiceTest : public ::testing::Test {
public:
    TempDir dir;
    // The database's clock shares this value through its own pointer, so a test moves time by
    // changing the number, and time stands still otherwise.
    std::shared_ptr<qint64> now = std::make_shared<qint64>(1'767'225'600'000);
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("lock.sqlite")),
                                                                     db::DatabaseOptions{[n = now] { return *n; }, {}});
    std::shared_ptr<CountingAuthenticator> authenticator = std::make_shared<CountingAuthenticator>();
    AppLockService service{database, authenticator};

    // Waits for the close before the members are destroyed, so the file is no longer in use when
    // the temporary directory goes.
    ~AppLockServiceTest() override { await(database->close()); }

    // Gives no value while nothing has been written, which differs from a stored default document.
    std::optional<QString> storedText()
    {
        return await(database->read([](db::Connection& c) { return db::readPreference(c, db::prefs::appLockConfig); }));
    }
    AppLockConfig stored() { return AppLockConfig::parse(storedText()); }
    void store(const QString& text)
    {
        // Writes the text past the service and its checks, which is how a test can plant a
        // malformed document.
        await(database->write([text](db::Connection& c) { db::writePreference(c, db::prefs::appLockConfig, text); }));
    }
    std::optional<db::WriteCommand> journal(const QString& id)
    {
        return await(database->read([id](db::Connection& c) { return findWriteCommand(c, id); }));
    }
    int journalRows()
    {
        return int(await(database->read([](db::Connection& c) -> qint64 {
            const db::ResultRows rows = c.select(QStringLiteral("SELECT COUNT(*) AS n FROM zm_write_command"), {});
            return rows.empty() ? 0 : rows.front().intValue(QStringLiteral("n")).value_or(0);
        })));
    }
    // The database file and its WAL as they lie on disk.
    QByteArray fileBytes()
    {
        // In WAL mode recent commits may still lie in the side file, so the main file alone could
        // hide them. A file that cannot be opened, such as a WAL removed on close, adds nothing.
        QByteArray all;
        for (const QString& path : {database->file(), database->file() + QStringLiteral("-wal")}) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }
};

TEST_F(AppLockServiceTest, EnablingStoresTheSaltedKeyInTableOrderAndNeverThePin)
{
    EXPECT_EQ(await(service.getConfig()), AppLockConfig());
    // Five digits fit neither allowed length. The refusal comes before any write: no preference
    // and no journal row.
    EXPECT_FAILURE(await(service.enableAppLock("e0", "12345")), validation, "请输入 4 位或 6 位纯数字密码");
    EXPECT_FALSE(storedText().has_value());
    EXPECT_EQ(journalRows(), 0);

    const AppLockConfig config = await(service.enableAppLock("e1", "123456"));
    const Json json = Json::parse(storedText()->toStdString());
    std::vector<std::string> keys;
    // The expected order is not alphabetical, so this comparison relies on Json keeping the keys
    // as they stand in the text.
    for (const auto& item : json.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"enabled", "pinLength", "saltHex", "hashHex", "iterations", "biometricEnabled",
                                        "timeoutSeconds", "failedAttempts", "cooldownUntilMs", "updatedAtMs"}));
    EXPECT_EQ(json["iterations"], 10000);
    // Hexadecimal takes two digits a byte: a salt of 16 bytes and a key of 32.
    EXPECT_EQ(json["saltHex"].get<std::string>().size(), 32u);
    EXPECT_EQ(json["hashHex"].get<std::string>().size(), 64u);
    EXPECT_EQ(json["timeoutSeconds"], 0);
    EXPECT_EQ(json["biometricEnabled"], false);
    EXPECT_EQ(json["updatedAtMs"], *now);
    EXPECT_EQ(stored(), config);
    EXPECT_EQ(journal("e1")->payloadHash,
              QStringLiteral("25875c7c7d4c206585e2d236282ca7ca29b4608b63e0f7d636da133a7a72565f"));

    // Under the same command id a PIN of another length conflicts, while other digits of the same
    // length pass as a replay. The journalled hash thus reflects the length but not the digits,
    // and the replay returns the first configuration without adopting 654321.
    EXPECT_FAILURE(await(service.enableAppLock("e1", "1234")), conflict, "同一提交标识的内容发生变化");
    EXPECT_EQ(await(service.enableAppLock("e1", "654321")).saltHex(), config.saltHex());
    EXPECT_EQ(stored(), config);

    // A miss and a hit come before the scan, so that whatever verification writes is searched too.
    await(service.verifyPin("000000"));
    await(service.verifyPin("123456"));
    await(database->close());
    EXPECT_FALSE(fileBytes().contains("123456"));
    EXPECT_FALSE(fileBytes().contains("654321"));
    // The fixture's destructor closes this member, so an open database is put back.
    database = db::openDatabaseFile(dir.file(QStringLiteral("lock.sqlite")),
                                    db::DatabaseOptions{[n = now] { return *n; }, {}});
}

TEST_F(AppLockServiceTest, VerifyingStoresOnlyChangedCounters)
{
    await(service.enableAppLock("e", "1234"));
    const AppLockConfig clean = stored();

    // The miss is an ordinary result, not a failure, and it is stored: one of five tries is used,
    // four remain.
    const PinAttemptEvaluation miss = await(service.verifyPin("0000"));
    EXPECT_FALSE(miss.unlocked);
    EXPECT_EQ(miss.message, QStringLiteral("密码不正确，还可尝试 4 次"));
    EXPECT_EQ(stored().failedAttempts(), 1);

    EXPECT_TRUE(await(service.verifyPin("1234")).unlocked);
    EXPECT_EQ(stored().failedAttempts(), 0);
    EXPECT_EQ(stored().cooldownUntilMs(), 0);
    const QString text = *storedText();

    *now += 1000;
    // There is no counter left to clear, so nothing is written. A rewrite one second later could
    // show in the text as a new updatedAtMs.
    EXPECT_TRUE(await(service.verifyPin("1234")).unlocked);
    EXPECT_EQ(*storedText(), text);
    EXPECT_EQ(stored(), clean);
    // A PIN of the wrong length is refused as input and does not count as a miss.
    EXPECT_FAILURE(await(service.verifyPin("12")), validation, "请输入 4 位纯数字密码");
    EXPECT_EQ(*storedText(), text);
}

TEST_F(AppLockServiceTest, ChangingThePinNeedsTheCurrentOneAndKeepsTheOptions)
{
    await(service.enableAppLock("e", "1234"));
    // Sets values that differ from the defaults, so that losing them in the PIN change would show.
    await(service.updateLockOptions("o", true, 60));
    const AppLockConfig before = stored();

    // The command fails, yet its miss stays counted; rolling everything back would allow unlimited
    // guesses through this call. No journal row is left, so the id c1 has not been used up.
    const Failure refused = failureOf([&] { await(service.changePin("c1", "0000", "123456")); });
    EXPECT_EQ(refused.code(), FailureCode::authRequired);
    EXPECT_EQ(refused.message(), QStringLiteral("密码不正确，还可尝试 4 次"));
    EXPECT_EQ(stored().failedAttempts(), 1);
    EXPECT_FALSE(journal("c1"));

    const AppLockConfig changed = await(service.changePin("c2", "1234", "123456"));
    EXPECT_EQ(changed.pinLength(), 6);
    EXPECT_EQ(changed.timeoutSeconds(), 60);
    EXPECT_TRUE(changed.biometricEnabled());
    EXPECT_EQ(changed.failedAttempts(), 0);
    // The new PIN gets a fresh salt and does not reuse the old one.
    EXPECT_NE(changed.saltHex(), before.saltHex());
    // A replay answers from the journal without a PIN attempt.
    EXPECT_EQ(await(service.changePin("c2", "9999", "654321")), changed);
    EXPECT_EQ(stored().failedAttempts(), 0);

    // Separate ids keep the five attempts from being replays, and six digits match the PIN now in
    // force, so they count as misses. The fifth starts a cooldown of 30000 ms, exact because the
    // clock does not move.
    for (int i = 0; i < 5; ++i)
        failureOf([&] { await(service.changePin(QStringLiteral("m%1").arg(i), "000000", "1234")); });
    EXPECT_EQ(stored().failedAttempts(), 5);
    EXPECT_EQ(stored().cooldownUntilMs(), *now + 30000);
}

TEST_F(AppLockServiceTest, OptionsNeedALockAndAnAllowedDelay)
{
    EXPECT_FAILURE(await(service.updateLockOptions("o0", std::nullopt, 30)), validation, "请先启用数字密码应用锁");
    await(service.enableAppLock("e", "1234"));
    // An option passed as nullopt keeps its stored value: this call sets biometrics, the next sets
    // the delay, and both hold afterwards.
    await(service.updateLockOptions("o1", true, std::nullopt));
    const AppLockConfig config = await(service.updateLockOptions("o2", std::nullopt, 300));
    EXPECT_EQ(config.timeoutSeconds(), 300);
    EXPECT_TRUE(config.biometricEnabled());
    const int rows = journalRows();
    // A delay of 45 seconds is not among 0, 30, 60 and 300, and the refused command adds no
    // journal row.
    EXPECT_FAILURE(await(service.updateLockOptions("o3", std::nullopt, 45)), validation,
                   "锁定延迟仅支持立即、30秒、1分钟或5分钟");
    EXPECT_EQ(journalRows(), rows);
}

TEST_F(AppLockServiceTest, DisablingWritesTheDefaultDocument)
{
    await(service.enableAppLock("e", "1234"));
    // The miss is counted but the command is not journalled, so the same id can be used again with
    // the right PIN.
    EXPECT_EQ(failureOf([&] { await(service.disableAppLock("d", "0000")); }).code(), FailureCode::authRequired);
    EXPECT_EQ(stored().failedAttempts(), 1);
    await(service.disableAppLock("d", "1234"));
    // Compared as text, so key order and number format count too. The document returns to the
    // defaults, with an updatedAtMs of 0 and not the time of the command.
    EXPECT_EQ(
        *storedText(),
        QStringLiteral("{\"enabled\":false,\"pinLength\":4,\"saltHex\":\"\",\"hashHex\":\"\",\"iterations\":10000,"
                       "\"biometricEnabled\":false,\"timeoutSeconds\":0,\"failedAttempts\":0,"
                       "\"cooldownUntilMs\":0,\"updatedAtMs\":0}"));
    EXPECT_EQ(journal("d")->resultId, QStringLiteral("disabled"));
    EXPECT_FALSE(await(service.getConfig()).isConfigured());
    // The replay ends at once, although no lock is left to check a PIN against.
    await(service.disableAppLock("d", "0000"));
}

TEST_F(AppLockServiceTest, BiometricsAskTheSystemOnlyWhenSwitchedOn)
{
    await(service.enableAppLock("e", "1234"));
    const BiometricAuthResult off = await(service.authenticateWithBiometrics());
    EXPECT_EQ(off.outcome, BiometricAuthOutcome::unavailable);
    EXPECT_EQ(off.message, QStringLiteral("尚未开启生物识别解锁，请输入数字密码"));
    EXPECT_EQ(authenticator->calls, 0);

    await(service.updateLockOptions("o", true, std::nullopt));
    // Five misses start the cooldown. Biometrics still work during it, and their success clears
    // the miss count and the cooldown together.
    for (int i = 0; i < 5; ++i)
        await(service.verifyPin("0000"));
    EXPECT_GT(stored().cooldownUntilMs(), 0);
    EXPECT_EQ(await(service.authenticateWithBiometrics()).outcome, BiometricAuthOutcome::authenticated);
    EXPECT_EQ(authenticator->calls, 1);
    EXPECT_EQ(stored().failedAttempts(), 0);
    EXPECT_EQ(stored().cooldownUntilMs(), 0);
}

TEST_F(AppLockServiceTest, WatchingReportsACorruptDocumentAndGoesOn)
{
    std::vector<AppLockConfig> values;
    int errors = 0;
    auto sub =
        service.watchConfig([&](AppLockConfig c) { values.push_back(c); }, [&](std::exception_ptr) { ++errors; });
    // The initial value must be in before the next write, or the watcher might go straight to the
    // malformed text.
    ASSERT_TRUE(waitUntil([&] { return values.size() == 1; }));
    EXPECT_EQ(values[0], AppLockConfig());
    // The flag is a string where a boolean belongs. The watcher gets an error and stays
    // subscribed, while a direct read fails with corruptData.
    store(QStringLiteral("{\"enabled\":\"true\"}"));
    ASSERT_TRUE(waitUntil([&] { return errors == 1; }));
    EXPECT_FAILURE(await(service.getConfig()), corruptData, "应用安全锁配置格式损坏");
    store(AppLockConfig().encode());
    ASSERT_TRUE(waitUntil([&] { return values.size() == 2; }));
}

} // namespace
} // namespace zm::test
