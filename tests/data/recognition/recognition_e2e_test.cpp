// Recognised images and speech end to end, against peers of ours around real
// recognisers, each started on a free loopback port and stopped by its PID:
// tests/peers/ocr_peer.py (Debian's tesseract, chi_sim) reads the committed
// bill images (tests/fixtures/recognition/, made by make_ocr_images.sh) sent
// as multipart and as Base64 JSON; npm's @dwmkerr/mock-llm answers the AI
// vision request that carries the image; the candidates are booked on a
// fresh profile and read back with the sqlite3 program, the record command
// ids recomputed by python3's hashlib; tests/peers/speech_peer.py (soxi and
// pocketsphinx with a digits grammar) transcribes espeak-ng's "three five".
#include "data/recognition/http/ai_bill_parser_client.h"
#include "data/recognition/http/http_ocr_exchange.h"
#include "data/recognition/http/speech_transcriber.h"
#include "data/recognition/ocr_service.h"

#include "data/db/preferences.h"
#include "data/ledger/ledger_service.h"
#include "domain/recognition/speech_audio.h"
#include "support/failure_expect.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::recognition;

namespace {

QString sourceDir() { return qEnvironmentVariable("ZM_SOURCE_DIR"); }

// Listening without a port number lets the system choose a free one. The probe closes when the
// function returns, which releases the port for the peer to bind.
quint16 recognitionPeerPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A peer program on a free port, killed by its PID at the end.
class PeerProcess {
public:
    // "{port}" in an argument is the port; with `portInEnvironment` the
    // program reads it from HOST and PORT instead.
    PeerProcess(const QString& program, QStringList arguments, bool portInEnvironment = false)
    {
        // The port has to be known before the arguments and the environment are filled in, as both
        // carry it to the program.
        port = recognitionPeerPort();
        for (QString& a : arguments)
            a.replace(QStringLiteral("{port}"), QString::number(port));
        if (portInEnvironment) {
            // Starts from the system environment so that PATH and the rest stay available to the
            // program; a new, empty environment would hold just HOST and PORT.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOST"), QStringLiteral("127.0.0.1"));
            env.insert(QStringLiteral("PORT"), QString::number(port));
            m_process.setProcessEnvironment(env);
        }
        // Standard error joins standard output, so output() also shows why a peer failed to come
        // up.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
        // A started process is not yet a listening one, so connections are tried, for up to 100 ms
        // at a time, until one is accepted or the overall limit runs out. If the program does not
        // start at all, the polling is skipped.
        ready = m_process.waitForStarted()
            && waitUntil(
                    [&] {
                        QTcpSocket s;
                        s.connectToHost(QHostAddress::LocalHost, port);
                        return s.waitForConnected(100);
                    },
                    20000);
    }
    ~PeerProcess()
    {
        // kill() returns without waiting for the end, so the wait of at most 5 s lets the process
        // finish before m_process is destroyed. A peer is local to its test and goes before the
        // fixture's temporary directory, where its echo file lies.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString url(const char* path = "") const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(port) + QString::fromUtf8(path);
    }
    // Reading drains the buffer: a second call returns just what arrived since the first.
    QString output() { return QString::fromUtf8(m_process.readAll()); }

    quint16 port = 0;
    // Stays false when the program did not start or did not accept a connection in time. Tests
    // assert it before sending anything, with the peer's output as the message.
    bool ready = false;

private:
    QProcess m_process;
};

// Runs a program to its end; its standard output, trimmed.
QString runToEnd(const QString& program, const QStringList& arguments)
{
    // Standard error is kept apart here, unlike in PeerProcess, because the returned text is
    // compared literally. A non-zero exit marks the test as failed but still returns what was
    // printed; trimming removes the final line break that would spoil the comparison.
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QByteArray billImage(const char* name)
{
    QFile f(sourceDir() + QStringLiteral("/tests/fixtures/recognition/") + QString::fromUtf8(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Reads the peer's note of the request it received, which lets a test check what went over the
// wire and not just the answer. A missing file gives a null value, and parsing is told not to
// throw on malformed text.
Json echoOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(f.readAll().toStdString(), nullptr, false);
}

// Run by the CTest recognition_e2e (ZM_RECOGNITION_E2E=1); the plain run of
// test_data skips it.
class RecognitionE2eTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Skipping in SetUp() keeps the test body from running, so no peer is started. The members
        // below are already built by then.
        if (qEnvironmentVariable("ZM_RECOGNITION_E2E") != u"1")
            GTEST_SKIP() << "run by the CTest recognition_e2e";
    }

    // Must stay the first member: `now` right below is computed in local time, and so are the
    // expected record times. Being first, it is also destroyed last.
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    // A fixed clock, which also makes the record time of an undated candidate predictable.
    qint64 now = localMs(2024, 6, 1, 9, 30);
    std::shared_ptr<db::AppDatabase> database = [this] {
        db::DatabaseOptions options;
        options.clock = [this] { return now; };
        return std::make_shared<db::AppDatabase>(dir.file(QStringLiteral("zorvelmoor.sqlite")), options);
    }();
    std::shared_ptr<OpenAiCompatibleBillParserClient> ai = std::make_shared<OpenAiCompatibleBillParserClient>(nullptr);
    // Uses `database` and `ai`, so it has to be declared after both. The HTTP exchange is a real
    // one, while credentials stay in memory and do not touch the system's store.
    OcrService service = [this] {
        OcrEngineParts parts;
        parts.http = std::make_shared<HttpOcrExchange>(nullptr);
        return OcrService(database, std::make_shared<ledger::LedgerService>(database), {}, nullptr, ai,
                          std::make_shared<platform::InMemoryCredentialStore>(), parts);
    }();

    // The same two bills are expected from the image by each route and from the typed text, so one
    // helper states them once. Amounts are in minor units: -25.50 becomes type 0 with 2550,
    // +8000.00 becomes type 1 with 800000.
    void expectListCandidates(const QList<OcrBillCandidate>& got)
    {
        // Guards the indexing below. It leaves this helper alone; the calling test carries on.
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(got[0].index, 0);
        EXPECT_EQ(got[0].type, 0);
        EXPECT_EQ(got[0].money, Money(2550));
        EXPECT_EQ(got[0].title, QStringLiteral("美团外卖"));
        EXPECT_EQ(got[0].categoryHint, QStringLiteral("餐饮"));
        EXPECT_EQ(got[0].recordTime, localMs(2024, 3, 2, 12, 10));
        EXPECT_EQ(got[1].index, 1);
        EXPECT_EQ(got[1].type, 1);
        EXPECT_EQ(got[1].money, Money(800000));
        EXPECT_EQ(got[1].title, QStringLiteral("工资"));
        EXPECT_EQ(got[1].categoryHint, QStringLiteral("工资"));
        // The salary line has no date of its own, so it takes the clock's time, while the first
        // bill keeps its 03-02 12:10.
        EXPECT_EQ(got[1].recordTime, now);
    }
    // Each different config needs an id not used before in the same test: a known id with other
    // content is refused as a conflict.
    void saveOcr(OcrModePreference mode, const QString& url, OcrHttpPayloadFormat format, const char* id)
    {
        OcrEndpointConfig config;
        config.mode = mode;
        config.endpointUrl = url;
        config.payloadFormat = format;
        // The round trip is what this checks, not the default limit: tesseract
        // behind the peer can take longer than 30 s on a loaded machine.
        config.timeoutSeconds = 120;
        await(service.saveConfig(QString::fromUtf8(id), config));
    }
};

} // namespace

TEST_F(RecognitionE2eTest, BillImagesThroughTesseractAndTheAiPeer)
{
    // The peer describes the latest request in this file, so a test has to read it before sending
    // the next one.
    const QString echo = dir.file(QStringLiteral("ocr-echo.json"));
    PeerProcess ocr(QStringLiteral("/usr/bin/python3"),
                    {sourceDir() + QStringLiteral("/tests/peers/ocr_peer.py"), QStringLiteral("{port}"), echo});
    ASSERT_TRUE(ocr.ready) << ocr.output().toStdString();
    const QByteArray list = billImage("ocr_bill_list.png");
    const QByteArray receipt = billImage("ocr_receipt.png");

    // Multipart, then Base64 JSON.
    saveOcr(OcrModePreference::customHttp, ocr.url("/ocr"), OcrHttpPayloadFormat::multipartForm, "cfg-1");
    const auto [listText, listCandidates] =
        await(service.recognizeImageToCandidates(list, std::nullopt, QStringLiteral("list.png")));
    // Checked before the candidates, so that a misread image shows up with its text and is not
    // mistaken for a parsing failure.
    EXPECT_TRUE(listText.contains(QStringLiteral("美团外卖"))) << listText.toStdString();
    expectListCandidates(listCandidates);
    Json read = echoOf(echo);
    // The field name was left at its default, and the file name is the one passed in.
    EXPECT_EQ(read["field"], "file");
    EXPECT_EQ(read["file_name"], "list.png");
    EXPECT_EQ(read["type"], "image/png");

    // No file name is given this time; the echo below shows that bill.png is sent in its place.
    const auto receiptCandidates = await(service.recognizeImageToCandidates(receipt, std::nullopt)).second;
    ASSERT_EQ(receiptCandidates.size(), 1);
    EXPECT_EQ(receiptCandidates[0].type, 0);
    EXPECT_EQ(receiptCandidates[0].money, Money(5000));
    EXPECT_EQ(receiptCandidates[0].title, QStringLiteral("某某超市"));
    EXPECT_EQ(receiptCandidates[0].recordTime, localMs(2024, 3, 5, 18, 20));
    EXPECT_EQ(echoOf(echo)["file_name"], "bill.png");

    saveOcr(OcrModePreference::customHttp, ocr.url("/ocr"), OcrHttpPayloadFormat::base64Json, "cfg-2");
    expectListCandidates(await(service.recognizeImageToCandidates(list, std::nullopt, QStringLiteral("a.png"))).second);
    read = echoOf(echo);
    EXPECT_EQ(read["field"], "image_base64");
    EXPECT_EQ(read["file_name"], "a.png");
    // The size the peer reports equals that of the original file and not of its longer Base64
    // form, so the image arrived whole.
    EXPECT_EQ(read["bytes"], list.size());

    // AI vision: the mock answers the list's text only to the image request.
    const QString peers = sourceDir() + QStringLiteral("/tests/peers");
    const QString mockMain = peers + QStringLiteral("/node_modules/@dwmkerr/mock-llm/dist/main.js");
    // Without this check a missing npm package would show up as nothing more than a peer that did
    // not become ready.
    ASSERT_TRUE(QFile::exists(mockMain)) << "scripts/setup installs the npm test peers";
    // The mock takes its port from the environment, hence the final argument.
    PeerProcess llm(QStringLiteral("node"),
                    {mockMain, QStringLiteral("--config"), peers + QStringLiteral("/mock-llm.yaml")}, true);
    ASSERT_TRUE(llm.ready) << llm.output().toStdString();
    auto_bill::AiBillParserConfig aiConfig;
    aiConfig.enabled = true;
    aiConfig.baseUrl = llm.url();
    aiConfig.model = QStringLiteral("gpt-4o-mini");
    // Needed besides `enabled`, since this request carries an image and not text.
    aiConfig.useForImages = true;
    const QString aiRow = auto_bill::encodeAiBillParserDocument(aiConfig, {}, {});
    // Written straight to the preferences; the service picks the AI settings up from there.
    await(database->write([&](db::Connection& c) { db::writePreference(c, db::prefs::aiBillParserConfig, aiRow); }));
    // The URL stays empty because the vision route goes to the base URL of the AI settings.
    saveOcr(OcrModePreference::aiVision, QString(), OcrHttpPayloadFormat::base64Json, "cfg-3");
    // Confirms that the switch took effect; the candidates alone would look the same if the HTTP
    // peer had still answered.
    EXPECT_EQ(await(service.getProvider())->id(), QStringLiteral("ai_vision"));
    expectListCandidates(await(service.recognizeImageToCandidates(list, std::nullopt)).second);
}

TEST_F(RecognitionE2eTest, BookedCandidatesAsTheDatabaseShowsThem)
{
    // No recogniser takes part: the text has the lines of the bill image, so this test depends on
    // parsing and booking alone.
    const auto candidates = await(service.parseTextToCandidates(
        QStringLiteral("2024年3月\n美团外卖\n-25.50\n03-02 12:10\n工资\n+8000.00"), std::nullopt));
    expectListCandidates(candidates);
    // The commit id covers the whole batch. The ids returned are those of the records, in
    // candidate order.
    const QStringList ids =
        await(service.confirmCandidates(std::nullopt, candidates, QStringLiteral("e2e-b1"), std::nullopt));
    ASSERT_EQ(ids.size(), 2);
    const QString file = dir.file(QStringLiteral("zorvelmoor.sqlite"));
    // A separate program reads the file while the service still has it open, so it sees what was
    // really committed and nothing held in memory.
    const auto sql = [&](const char* query) {
        return runToEnd(QStringLiteral("sqlite3"), {file, QString::fromUtf8(query)});
    };
    // The program separates columns with | and rows with a line break. Ordering by time puts the
    // March bill before the salary, which has the clock's June time.
    EXPECT_EQ(sql("SELECT r.type, r.money_minor, c.name, r.record_time FROM record r JOIN record_category c ON "
                  "c.id = r.record_cat_id ORDER BY r.record_time"),
              QStringLiteral("0|2550|餐饮|%1\n1|800000|工资|%2").arg(localMs(2024, 3, 2, 12, 10)).arg(now));
    // The batch's journal entry keeps the record ids as a JSON array, which is what a repeated
    // call can answer from.
    EXPECT_EQ(sql("SELECT result_id FROM zm_write_command WHERE command_id = 'e2e-b1'"),
              QStringLiteral("[\"%1\",\"%2\"]").arg(ids[0], ids[1]));
    // Each record has its own command id, made from the batch id and the candidate's index: the
    // first is ocr-rec: followed by the SHA-256 of e2e-b1:0 in hex. Computing it outside the
    // program shows that the scheme itself is kept, not just that it agrees with itself.
    const QString expected =
        runToEnd(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import hashlib\nfor i in (0, 1): "
                                 "print('ocr-rec:' + hashlib.sha256(('e2e-b1:%d' % i).encode()).hexdigest())")});
    // Hashes do not sort by index, so the expected ids are put in the order the query uses.
    QStringList sortedExpected = expected.split(u'\n');
    sortedExpected.sort();
    EXPECT_EQ(sql("SELECT command_id FROM zm_write_command WHERE command_id LIKE 'ocr-rec:%' ORDER BY command_id"),
              sortedExpected.join(u'\n'));

    // A second call writes nothing.
    const QString before = sql("SELECT COUNT(*) FROM record") + u'/' + sql("SELECT COUNT(*) FROM zm_write_command");
    // The same batch id with the same candidates is a replay: it returns the first call's ids, and
    // the row counts taken before must still hold.
    EXPECT_EQ(await(service.confirmCandidates(std::nullopt, candidates, QStringLiteral("e2e-b1"), std::nullopt)), ids);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM record") + u'/' + sql("SELECT COUNT(*) FROM zm_write_command"), before);
}

TEST_F(RecognitionE2eTest, SpokenDigitsThroughPocketsphinx)
{
    const QString echo = dir.file(QStringLiteral("speech-echo.json"));
    PeerProcess peer(QStringLiteral("/usr/bin/python3"),
                     {sourceDir() + QStringLiteral("/tests/peers/speech_peer.py"), QStringLiteral("{port}"), echo});
    ASSERT_TRUE(peer.ready) << peer.output().toStdString();
    const QString spoken = dir.file(QStringLiteral("spoken.wav"));
    const QString mono = dir.file(QStringLiteral("mono16k.wav"));
    runToEnd(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), spoken, QStringLiteral("three five")});
    // Brings the synthesised speech to 16 kHz, one channel and 16 bits, the form the peer reports
    // back further down.
    runToEnd(QStringLiteral("sox"),
             {spoken, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
              QStringLiteral("-b"), QStringLiteral("16"), mono});
    QFile wav(mono);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));

    // Given to the transcriber directly and not saved, so neither the service nor the credential
    // store is involved.
    SpeechEngineConfig config;
    config.mode = SpeechEngineMode::customHttp;
    config.endpointUrl = peer.url("/v1");
    config.model = QStringLiteral("digits");
    CustomHttpSpeechTranscriber transcriber;
    EXPECT_EQ(await(transcriber.transcribeWav(wav.readAll(), config)), QStringLiteral("three five"));
    const Json read = echoOf(echo);
    // An array of pairs, so the order of the form fields is checked as well. The language was not
    // set above and comes from the config's default.
    EXPECT_EQ(read["fields"], Json::parse(R"([["model","digits"],["language","zh"],["response_format","json"]])"));
    EXPECT_EQ(read["field"], "file");
    EXPECT_EQ(read["file_name"], "speech.wav");
    EXPECT_EQ(read["type"], "audio/wav");
    EXPECT_EQ(read["rate"], "16000");
    EXPECT_EQ(read["channels"], "1");
    EXPECT_EQ(read["bits"], "16");

    // The silent probe: heard as nothing, which the test accepts and a
    // transcription does not.
    EXPECT_TRUE(await(transcriber.testConnection(config)).startsWith(QStringLiteral("语音接口连通正常（digits · ")));
    // The different file name shows that the connection test really sent a request of its own,
    // since the echo no longer describes the speech.
    EXPECT_EQ(echoOf(echo)["file_name"], "probe.wav");
    // Silence gives no text, and that is reported as a validation failure rather than returned as
    // an empty transcript.
    EXPECT_FAILURE(await(transcriber.transcribeWav(buildSilentMono16kWavBytes(), config)), validation,
                   "未识别到有效语音内容，请靠近麦克风重试");
}

} // namespace zm::test
