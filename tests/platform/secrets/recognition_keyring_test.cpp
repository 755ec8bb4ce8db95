// The speech settings' key and header value in the desktop keyring (run on
// the keyring's private bus by run_with_keyring.sh): the row names them by
// reference, sqlite3 shows the references, the database file holds neither
// value, and a fresh service reads both back.
#include "data/ledger/ledger_service.h"
#include "data/recognition/ocr_service.h"
#include "platform/secrets/keyring_credential_store.h"
#include "support/test_support.h"

#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// Returns the trimmed standard output and ignores the exit status, which suits grep: it exits with
// 1 when nothing matches but still prints the count. A program that cannot start gives an empty
// string. No shell is involved, so the quotes in the SQL need no escaping.
QString commandOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(KeyringCredentialStoreTest, TheSpeechSettingsKeepKeyAndHeaderInTheKeyring)
{
    if (qEnvironmentVariable("ZM_SECRET_SERVICE") != QLatin1String("present"))
        GTEST_SKIP() << "runs on the keyring's bus (tests/platform/secrets/run_with_keyring.sh)";
    TempDir dir;
    const QString file = dir.file(QStringLiteral("ledger.db"));
    // Kept in a variable because both services below must use the same name; the second would not
    // find the entries under another.
    const QString service = QStringLiteral("Zorvelmoor-test-") + QUuid::createUuid().toString(QUuid::Id128);
    recognition::SpeechEngineConfig config;
    config.mode = recognition::SpeechEngineMode::customHttp;
    config.endpointUrl = QStringLiteral("http://127.0.0.1:9000");
    config.model = QStringLiteral("whisper-1");
    config.apiKey = QStringLiteral("sk-e2e");
    config.customHeaders = {{QStringLiteral("X-Token"), QStringLiteral("t1")}};
    {
        // The block ends the first service and its database, so the tools below read a closed file
        // and nothing in memory can serve the later read.
        auto database = std::make_shared<db::AppDatabase>(file);
        recognition::OcrService ocr(database, std::make_shared<ledger::LedgerService>(database), {}, nullptr, nullptr,
                                    std::make_shared<platform::KeyringCredentialStore>(service));
        await(ocr.saveSpeechConfig(QStringLiteral("speech-e2e"), config));
        await(database->close());
    }
    // Read with the command line tool, so the stored text is seen without the service resolving
    // its references.
    const QString row =
        commandOutput(QStringLiteral("sqlite3"),
                      {file, QStringLiteral("SELECT value FROM zm_preference WHERE key = 'speech_engine_config'")});
    EXPECT_TRUE(row.contains(QStringLiteral("\"apiKey_ref\":\"zorvelmoor-speech-key-"))) << row.toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral("\"customHeaders_ref\":\"zorvelmoor-speech-headers-")));
    // The count must be exactly "0". If grep could not run or open the file, the output would be
    // empty and the check would fail.
    EXPECT_EQ(commandOutput(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("sk-e2e"), file}),
              QStringLiteral("0"));

    auto database = std::make_shared<db::AppDatabase>(file);
    // New objects throughout: only the file and the service name are shared with the first
    // service, so the key and header must come from the keyring by way of the stored references.
    recognition::OcrService fresh(database, std::make_shared<ledger::LedgerService>(database), {}, nullptr, nullptr,
                                  std::make_shared<platform::KeyringCredentialStore>(service));
    const recognition::SpeechEngineConfig read = await(fresh.getSpeechConfig());
    EXPECT_EQ(read.apiKey, QStringLiteral("sk-e2e"));
    EXPECT_EQ(read.customHeaders, config.customHeaders);
    // Clearing needs the open database, so it comes before the close.
    await(fresh.clearSpeechConfig(QStringLiteral("speech-e2e-clear")));
    await(database->close());
}

} // namespace zm::test
