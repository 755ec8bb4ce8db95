// The engine settings storage on a real ledger file with the in-memory
// credential store: commands, replays, the journal scrub, the watch, the
// credential references and the move of an older document's clear values.
#include "data/recognition/ocr_service.h"

#include "data/db/preferences.h"
#include "data/ledger/ledger_service.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::recognition;

namespace {

// A file-level variable because a Qt message handler is a plain function pointer and cannot reach
// into a fixture. It is therefore shared by the tests of this program, and the fixture's
// destructor empties it so that one test's messages cannot be found by the next.
QStringList g_log;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) { g_log << message; }

// Members are built in the order they stand: the clock reads `now`, and the service takes both the
// database and the credential store, so those come before it. The message handler goes in last, so
// what the other members log while being built is not captured.
class OcrServiceTest : public ::testing::Test {
public:
    TempDir dir;
    qint64 now = 1798165861000;
    // The clock captures the fixture rather than a value, so a test that changes `now` changes the
    // time the database sees from then on.
    std::shared_ptr<db::AppDatabase> database = [this] {
        db::DatabaseOptions options;
        options.clock = [this] { return now; };
        return std::make_shared<db::AppDatabase>(dir.file(QStringLiteral("ledger.db")), options);
    }();
    // The fixture keeps its own pointer to the store it hands to the service. Tests use it to look
    // at the entries and to switch `available` off under a running service.
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    OcrService service{database, std::make_shared<ledger::LedgerService>(database), {}, nullptr, nullptr, credentials};
    QtMessageHandler previousHandler = qInstallMessageHandler(captureMessage);

    ~OcrServiceTest() override
    {
        // The body of a destructor runs before the members are destroyed, so messages from closing
        // the service and the database go to the previous handler and not into the list being
        // cleared.
        qInstallMessageHandler(previousHandler);
        g_log.clear();
    }

    // Every watch run set off so far has delivered.
    void settle()
    {
        // Two steps are needed: the first waits for the database to hand its deliveries out, the
        // second lets this thread's event loop run the ones queued for it. Counting callbacks
        // after the first alone could miss a late one.
        await(database->waitUntilDelivered());
        QCoreApplication::processEvents();
    }
    // Reads the stored text past the service, so a test can tell an absent row (nullopt) from a
    // stored default and see references instead of resolved secrets.
    std::optional<QString> row(const db::PreferenceKey& key)
    {
        return await(database->read([&](db::Connection& c) { return db::readPreference(c, key); }));
    }
    // Stores the text exactly as given, past the service's validation and credential handling.
    void writeRow(const db::PreferenceKey& key, const QString& value)
    {
        await(database->write([&](db::Connection& c) { db::writePreference(c, key, value); }));
    }
    // Results in row order, which lets tests address entries by position. A null result is listed
    // as an empty string, so positions do not shift.
    QStringList journal()
    {
        return await(database->read([](db::Connection& c) {
            QStringList results;
            for (const auto& r : c.select(QStringLiteral("SELECT result_id FROM zm_write_command ORDER BY rowid")))
                results.append(r.textValue(u"result_id").value_or(QString()));
            return results;
        }));
    }
    // No secret in the file, its write-ahead log, the journal or the log.
    void expectNowhere(const QStringList& secrets)
    {
        const QString results = journal().join(QLatin1Char('\n'));
        for (const QString& secret : secrets) {
            EXPECT_FALSE(results.contains(secret)) << secret.toStdString();
            EXPECT_FALSE(g_log.join(QLatin1Char('\n')).contains(secret)) << secret.toStdString();
            // A committed page can still sit in the write-ahead log and not yet in the main file,
            // so both are searched as raw bytes. This also finds text left in freed pages that no
            // query would return. A file that does not open, such as an absent log, is passed
            // over.
            for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
                QFile file(dir.file(QStringLiteral("ledger.db")) + suffix);
                if (file.open(QIODevice::ReadOnly))
                    EXPECT_FALSE(file.readAll().contains(secret.toUtf8()))
                        << secret.toStdString() << suffix.toStdString();
            }
        }
    }
};

// Holds two secrets, the key and the header list, which become two credential entries. The URL has
// a blank at each end; expectations compare with validated() of this value, not with the value as
// built.
OcrEndpointConfig httpOcr(const char* key = "sk-ocr-1")
{
    OcrEndpointConfig c;
    c.mode = OcrModePreference::customHttp;
    c.endpointUrl = QStringLiteral(" https://ocr.example.com/v1 ");
    c.apiKey = QString::fromUtf8(key);
    c.customHeaders = {{QStringLiteral("X-Token"), QStringLiteral("tok-ocr-1")}};
    return c;
}

SpeechEngineConfig httpSpeech()
{
    SpeechEngineConfig c;
    c.mode = SpeechEngineMode::customHttp;
    c.endpointUrl = QStringLiteral("http://127.0.0.1:9000");
    c.model = QStringLiteral("whisper-1");
    c.apiKey = QStringLiteral("sk-e2e");
    c.customHeaders = {{QStringLiteral("X-Token"), QStringLiteral("t1")}};
    return c;
}

} // namespace

TEST_F(OcrServiceTest, SavesReplaysAndRefuses)
{
    // The defaults leave no row.
    EXPECT_TRUE(await(service.saveConfig(QStringLiteral("c-0"), OcrEndpointConfig())).isDefault());
    EXPECT_EQ(row(db::prefs::ocrProviderConfig), std::nullopt);
    EXPECT_TRUE(await(service.getConfig()).isDefault());

    const OcrEndpointConfig saved = await(service.saveConfig(QStringLiteral("c-1"), httpOcr()));
    EXPECT_EQ(saved, httpOcr().validated());
    EXPECT_EQ(await(service.getConfig()), saved);
    // Counted here instead of written as a number, since the check is just that the replay below
    // adds no journal entry.
    const int rows = int(journal().size());
    EXPECT_EQ(await(service.saveConfig(QStringLiteral("c-1"), httpOcr())), saved);
    EXPECT_EQ(journal().size(), rows);
    EXPECT_EQ(credentials->secrets().size(), 2); // a replay leaves no stray entry

    // The key is the sole difference from the first c-1, so this shows that a changed secret alone
    // makes the payload a different one.
    expectFailure([&] { await(service.saveConfig(QStringLiteral("c-1"), httpOcr("sk-other"))); }, FailureCode::conflict,
                  QStringLiteral("同一提交标识的内容发生变化"));
    // The id is new and the config is the one that saved above, so the refusal can come from
    // nothing but the 129-character id.
    expectFailure([&] { await(service.saveConfig(QString(129, QLatin1Char('x')), httpOcr())); },
                  FailureCode::validation, QStringLiteral("提交标识无效"));
    expectFailure(
        [&] {
            OcrEndpointConfig bad = httpOcr();
            bad.fileFieldName = QStringLiteral("图片");
            await(service.saveConfig(QStringLiteral("c-2"), bad));
        },
        FailureCode::validation, QStringLiteral("图片字段名仅支持字母、数字、下划线或短横线"));
    // The three refusals left neither new entries nor a changed config behind.
    EXPECT_EQ(credentials->secrets().size(), 2);
    EXPECT_EQ(await(service.getConfig()), saved);

    // A clear deletes the row and its entries.
    await(service.clearConfig(QStringLiteral("c-3")));
    EXPECT_EQ(row(db::prefs::ocrProviderConfig), std::nullopt);
    EXPECT_TRUE(credentials->secrets().isEmpty());
    EXPECT_EQ(journal().last(), QStringLiteral("cleared"));
}

TEST_F(OcrServiceTest, ASaveReplacesTheEntriesItNamed)
{
    await(service.saveSpeechConfig(QStringLiteral("s-1"), httpSpeech()));
    // Kept to show below that the second save dropped these references and did not write over them
    // in place.
    const QStringList first = credentials->secrets().keys();
    SpeechEngineConfig changed = httpSpeech();
    changed.apiKey = QStringLiteral("sk-e2e-2");
    // Without headers there is one secret left to store, so the entries go from two to one.
    changed.customHeaders.clear();
    await(service.saveSpeechConfig(QStringLiteral("s-2"), changed));
    EXPECT_EQ(credentials->secrets().size(), 1);
    for (const QString& ref : first)
        EXPECT_FALSE(credentials->secrets().contains(ref));
    // The prefix names the kind of secret; what follows it is not fixed by this test.
    EXPECT_TRUE(credentials->secrets().begin().key().startsWith(QStringLiteral("zorvelmoor-speech-key-")));
    EXPECT_EQ(await(service.getSpeechConfig()), changed.validated());
    // Saving the defaults removes the row and the key.
    await(service.saveSpeechConfig(QStringLiteral("s-3"), SpeechEngineConfig()));
    EXPECT_EQ(row(db::prefs::speechEngineConfig), std::nullopt);
    EXPECT_TRUE(credentials->secrets().isEmpty());
}

TEST_F(OcrServiceTest, SavesAndClearsScrubOlderJournalResults)
{
    // Writes journal rows directly, standing for commands committed earlier. The hash 'h' matches
    // no real payload, which is harmless as these ids are not sent again.
    const auto insertResult = [&](const char* id, const char* result) {
        await(database->write([&](db::Connection& c) {
            c.execute(QStringLiteral("INSERT INTO zm_write_command (command_id, payload_hash, result_id, committed_at) "
                                     "VALUES (?, 'h', ?, 1)"),
                      {QString::fromUtf8(id), QString::fromUtf8(result)});
        }));
    };
    // The member name is in capitals: the scrub has to find it whatever its case.
    insertResult("old-1", R"({"APIKEY":"sk-leak"})");
    insertResult("old-2", R"({"note":"keep"})");
    await(service.saveSpeechConfig(QStringLiteral("s-1"), httpSpeech()));
    // The two inserted rows are at 0 and 1; the save's own entry follows at 2 and is left out of
    // the comparison.
    EXPECT_EQ(journal().mid(0, 2), (QStringList{QStringLiteral("redacted"), QStringLiteral(R"({"note":"keep"})")}));

    insertResult("old-3", R"({"customHeaders":{"X":"t"}})");
    insertResult("old-4", R"({"a":"customHeaders_"})");
    await(service.clearConfig(QStringLiteral("c-1")));
    const QStringList results = journal();
    // Positions continue from before: 0 and 1 are the first inserts, 2 is s-1, 3 is old-3 and 4 is
    // old-4.
    EXPECT_EQ(results[3], QStringLiteral("redacted"));
    // Here the name is merely part of a longer value, so the row must stay as it was. A looser
    // match would destroy results that hold no secret.
    EXPECT_EQ(results[4], QStringLiteral(R"({"a":"customHeaders_"})"));
}

TEST_F(OcrServiceTest, TheWatchDeliversOnListeningAndOncePerCommit)
{
    // The file is set up before the watch starts.
    EXPECT_EQ(row(db::prefs::speechEngineConfig), std::nullopt);
    settle();
    QList<SpeechEngineConfig> seen;
    // The callback runs later through the event loop, which is why every count below is waited
    // for. `seen` is declared before the subscription and so outlives it.
    auto subscription = service.watchSpeechConfig([&](SpeechEngineConfig c) { seen.append(c); });
    waitUntil([&] { return seen.size() == 1; });
    EXPECT_TRUE(seen[0].isDefault());
    await(service.saveSpeechConfig(QStringLiteral("s-1"), httpSpeech()));
    waitUntil([&] { return seen.size() == 2; });
    EXPECT_EQ(seen[1], httpSpeech().validated());
    // The watch delivers the key itself, as getSpeechConfig() does, not the reference under which
    // it is stored.
    EXPECT_EQ(seen[1].apiKey, QStringLiteral("sk-e2e"));
    await(service.clearSpeechConfig(QStringLiteral("s-2")));
    waitUntil([&] { return seen.size() == 3; });
    EXPECT_TRUE(seen[2].isDefault());
    // Reaching three does not show that a fourth is not on its way; settling first makes the count
    // final.
    settle();
    EXPECT_EQ(seen.size(), 3);
    // Dropping the subscription ends the watch: the commit of s-3 below must leave the count at
    // three.
    subscription.reset();
    await(service.saveSpeechConfig(QStringLiteral("s-3"), httpSpeech()));
    settle();
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(OcrServiceTest, AnUnreachableStoreRefusesTheSaveAndKeepsTheRow)
{
    await(service.saveConfig(QStringLiteral("c-1"), httpOcr()));
    const std::optional<QString> before = row(db::prefs::ocrProviderConfig);
    credentials->available = false;
    expectFailure([&] { await(service.saveConfig(QStringLiteral("c-2"), httpOcr("sk-new"))); },
                  FailureCode::storageUnavailable, QStringLiteral("系统凭据存储不可用，无法安全保存密码"));
    EXPECT_EQ(row(db::prefs::ocrProviderConfig), before);
    // The one entry is from c-1. A refused save leaves no journal entry, so c-2 is not recorded as
    // done.
    EXPECT_EQ(journal().size(), 1);
    expectNowhere({QStringLiteral("sk-new"), QStringLiteral("sk-ocr-1"), QStringLiteral("tok-ocr-1")});
}

TEST_F(OcrServiceTest, AnOlderDocumentsClearValuesMoveOnFirstRead)
{
    // Written in clear, as an older version did.
    const SpeechEngineConfig legacy = httpSpeech();
    // encode() keeps the key and the headers in the text, so this row holds both secrets in clear.
    writeRow(db::prefs::speechEngineConfig, legacy.encode());

    // The store cannot take them yet: the read uses them as stored.
    credentials->available = false;
    EXPECT_EQ(await(service.getSpeechConfig()), legacy.validated());
    // The row must be untouched: replacing the values before the store has taken them would lose
    // them.
    EXPECT_EQ(row(db::prefs::speechEngineConfig), legacy.encode());

    // A later read moves them.
    credentials->available = true;
    EXPECT_EQ(await(service.getSpeechConfig()), legacy.validated());
    const QString stored = row(db::prefs::speechEngineConfig).value_or(QString());
    // After the move the document names entries in the store in place of the values.
    EXPECT_TRUE(stored.contains(QStringLiteral("\"apiKey_ref\":\"zorvelmoor-speech-key-")));
    EXPECT_TRUE(stored.contains(QStringLiteral("\"customHeaders_ref\":\"zorvelmoor-speech-headers-")));
    EXPECT_EQ(credentials->secrets().size(), 2);
    // This read has no clear values left to fall back on, so it goes through the references.
    EXPECT_EQ(await(service.getSpeechConfig()), legacy.validated());
    // The header value is searched with its JSON quotes, because two bare characters could turn up
    // by chance in a binary file.
    expectNowhere({QStringLiteral("sk-e2e"), QStringLiteral("\"t1\"")});

    // Save, read and a failed save: still nowhere.
    await(service.saveConfig(QStringLiteral("c-1"), httpOcr()));
    EXPECT_EQ(await(service.getConfig()).apiKey, QStringLiteral("sk-ocr-1"));
    credentials->available = false;
    EXPECT_ANY_THROW(await(service.saveConfig(QStringLiteral("c-2"), httpOcr("sk-failed"))));
    expectNowhere({QStringLiteral("sk-ocr-1"), QStringLiteral("tok-ocr-1"), QStringLiteral("sk-failed")});
}

} // namespace zm::test

namespace zm::test {

// The journal hashes these texts: they never change.
TEST(OcrServiceCommandsTest, PayloadTexts)
{
    using recognition::OcrService;
    // Another text gives another hash, so repeating a command already in a journal would be
    // refused as a conflict instead of replayed.
    EXPECT_EQ(OcrService::clearConfigCommand().payload.dump(), R"(["ocr-clear-config-v1"])");
    EXPECT_EQ(OcrService::clearSpeechConfigCommand().payload.dump(), R"(["speech-clear-config-v1"])");
    // The config goes in as a string holding its own JSON, hence the escaped quotes. Member order,
    // defaults and the timeout of 30 are therefore all part of the hashed text.
    EXPECT_EQ(
        OcrService::saveConfigCommand(recognition::OcrEndpointConfig(), std::nullopt).payload.dump(),
        R"(["ocr-save-config-v1","{\"mode\":\"native_offline\",\"endpointUrl\":\"\",\"apiKey\":\"\",\"timeoutSeconds\":30}"])");
    EXPECT_EQ(
        OcrService::saveSpeechConfigCommand(recognition::SpeechEngineConfig(), std::nullopt).payload.dump(),
        R"(["speech-save-config-v1","{\"v\":1,\"mode\":\"native_offline\",\"endpointUrl\":\"\",\"apiKey\":\"\",\"model\":\"\",\"language\":\"zh\",\"timeoutSeconds\":30}"])");
}

} // namespace zm::test
