// The engine settings page's view model over a real database file, the
// in-memory credential store and a loopback HTTP peer of the test's own:
// start values against stored values, apply-if-untouched, the order and
// outcome of the three writes, reset, the refusals while saving, the
// question before a key travels over plain http, the three connection tests
// beside each other, and that no key or header value reaches the database
// file or its WAL.
#include "features/integrations/ocr_ai_settings_notifier.h"

#include "data/recognition/loopback_chat_server.h"
#include "platform/credential_store.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace zm::test {
using namespace zm::integrations;

namespace {

// Answers each recognition client as its protocol expects, by path.
PlannedReply engineReply(const RecordedRequest& request)
{
    // The paths are matched by their ending, so a client may put any base such as /v1 in front.
    // Whatever is not speech or chat gets the image recognition answer; the status is left at its
    // default.
    PlannedReply reply;
    if (request.target.endsWith("/audio/transcriptions"))
        reply.body = R"({"text":"午饭三十五"})";
    else if (request.target.endsWith("/chat/completions"))
        reply.body = R"({"choices":[{"message":{"content":"OK"}}]})";
    else
        reply.body = R"({"text":"合计 35.00"})";
    return reply;
}

// Each test gets its own database file, credential store, container and loopback server. The page
// under test is created by open(), while the service handles let a test seed and read stored
// values without going through the page.
class OcrAiSettingsTest : public ::testing::Test {
public:
    void SetUp() override
    {
        buildLedger(database, [](LedgerBuilder&) { return 0; });
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        // The database and the credential store are put into the container before the first
        // service is read, so the services are built on these and the tests can look into both
        // afterwards.
        fw::ScreenInputs::injectDatabase(scope->container(), database);
        scope->container()->setState(backupCredentialStoreProvider,
                                     std::shared_ptr<platform::CredentialStore>(credentials));
        ocr = await(scope->container()->read(capture::ocrServiceProvider));
        autoBill = await(scope->container()->read(capture::autoBillServiceProvider));
        server.responder = &engineReply;
    }
    void TearDown() override
    {
        // The order matters. The page goes first because it uses the container, then pending work
        // is given time to finish, then the scope goes, and the database is closed last because
        // the services work on it.
        page.reset();
        waitUntil([this] { return scope->container()->isIdle(); }, 3000);
        QCoreApplication::processEvents();
        scope.reset();
        await(database->close());
    }

    // Opens the page (start values first, as QML sets them) and waits for
    // its one read of the stored configurations.
    OcrAiSettingsNotifier* open(const QVariant& startOcr = {}, const QVariant& startAi = {}, bool canClose = false)
    {
        // A second call within a test replaces the page and all three spies, so counts start again
        // from zero, while stored values remain. Start values are set before the container because
        // handing over the container starts the load, which must already know which sections are
        // taken.
        page = std::make_unique<OcrAiSettingsNotifier>();
        page->setStartOcr(startOcr);
        page->setStartAi(startAi);
        page->setProperty("canClose", canClose);
        // The spies are attached before the container is set, so a signal sent during loading
        // would be counted too.
        messages = std::make_unique<QSignalSpy>(page.get(), &OcrAiSettingsNotifier::message);
        closes = std::make_unique<QSignalSpy>(page.get(), &OcrAiSettingsNotifier::closeRequested);
        questions = std::make_unique<QSignalSpy>(page.get(), &OcrAiSettingsNotifier::insecureSaveRequested);
        page->setContainer(scope->container());
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void.
        EXPECT_TRUE(waitUntil([this] { return page->storedConfigsLoaded() && scope->container()->isIdle(); }));
        return page.get();
    }
    bool idle()
    {
        // Saving, the three connection tests and the container's own work must all have ended.
        // Checking just the page could return while a stored value is still on its way to it.
        return waitUntil([this] {
            return !page->saving() && !page->ocrTest().running && !page->speechTest().running && !page->aiTest().running
                && scope->container()->isIdle();
        });
    }
    // Saves and waits until the page is idle again.
    void saveAndWait()
    {
        // Works without a race because save() sets the saving state before it returns, so the wait
        // can't see the page as idle too early. It also returns when a save ends in an error or in
        // a question.
        page->save();
        EXPECT_TRUE(idle());
    }
    // These three ask the services, not the page, so they show what was really stored, with the
    // keys put back from the credential store.
    OcrEndpointConfig storedOcr() { return await(ocr->getConfig()); }
    SpeechEngineConfig storedSpeech() { return await(ocr->getSpeechConfig()); }
    AiBillParserConfig storedAi() { return await(autoBill->configuration().getAiParserConfig()); }
    OcrEndpointConfig httpOcr(const QString& url)
    {
        OcrEndpointConfig c;
        c.mode = OcrModePreference::customHttp;
        c.endpointUrl = url;
        return c;
    }
    // No key is set, and the address uses https, so storing or showing this value never involves
    // the question about plain http.
    AiBillParserConfig enabledAi(const QString& model)
    {
        AiBillParserConfig c;
        c.enabled = true;
        c.baseUrl = QStringLiteral("https://api.example.com/v1");
        c.model = model;
        return c;
    }

    // The order of the members is needed: the file path is made from the directory, and the
    // database is opened from the path. Destruction runs the other way round, so the directory
    // outlives the database.
    TempDir dir;
    QString file = dir.file(QStringLiteral("app.sqlite"));
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(file);
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    std::unique_ptr<fw::AppScope> scope;
    capture::OcrServicePtr ocr;
    capture::AutoBillServicePtr autoBill;
    LoopbackChatServer server;
    std::unique_ptr<OcrAiSettingsNotifier> page;
    std::unique_ptr<QSignalSpy> messages;
    std::unique_ptr<QSignalSpy> closes;
    std::unique_ptr<QSignalSpy> questions;
    // Numbers the clearing calls of a test that loops over cases, so that each pass hands over
    // different ids.
    int writes = 0;
};

} // namespace

TEST_F(OcrAiSettingsTest, StartValuesShowAtOnceAndStoredValuesNeverReplaceThem)
{
    await(ocr->saveConfig(QStringLiteral("seed-ocr"), httpOcr(QStringLiteral("https://stored.example.com/ocr"))));
    await(autoBill->configuration().saveAiParserConfig(QStringLiteral("seed-ai"),
                                                       enabledAi(QStringLiteral("stored-model"))));
    // Speech gets a stored value but no start value below, which lets one page show both rules:
    // given sections keep theirs, the remaining one loads.
    SpeechEngineConfig speech;
    speech.mode = SpeechEngineMode::customHttp;
    speech.endpointUrl = QStringLiteral("https://speech.example.com/v1");
    speech.model = QStringLiteral("whisper-1");
    await(ocr->saveSpeechConfig(QStringLiteral("seed-speech"), speech));

    // Both start values differ from what was stored above, so a page that let the database win
    // would show the stored address or model.
    open(QVariant::fromValue(httpOcr(QStringLiteral("https://start.example.com/ocr"))),
         QVariant::fromValue(enabledAi(QStringLiteral("start-model"))));
    EXPECT_EQ(page->form().ocrUrl, QStringLiteral("https://start.example.com/ocr"));
    EXPECT_EQ(page->form().aiModel, QStringLiteral("start-model"));
    // The speech section still loads.
    EXPECT_EQ(page->form().speechModel, QStringLiteral("whisper-1"));
    EXPECT_TRUE(page->form().showsSpeechCustomFields);

    // A later stored value does not replace a start value either.
    await(ocr->saveConfig(QStringLiteral("later-ocr"), httpOcr(QStringLiteral("https://later.example.com/ocr"))));
    // Waiting for idle gives a wrong replacement the time to happen; checking right after the save
    // could pass too early.
    ASSERT_TRUE(idle());
    EXPECT_EQ(page->form().ocrUrl, QStringLiteral("https://start.example.com/ocr"));
}

TEST_F(OcrAiSettingsTest, AStoredValueReplacesTheFieldsOnlyBeforeTheFirstEdit)
{
    // With nothing stored and no start values the page shows the defaults, and there is nothing to
    // reset.
    open();
    EXPECT_FALSE(page->offersReset());
    EXPECT_EQ(page->form().ocrMode, OcrModePreference::nativeOffline);

    // Before any edit: the stored value arrives and replaces the section.
    await(ocr->saveConfig(QStringLiteral("first"), httpOcr(QStringLiteral("https://first.example.com/ocr"))));
    // Nobody touches the page here: it follows the stored value, which arrives some time after the
    // save, hence the wait for the address itself.
    ASSERT_TRUE(waitUntil([this] { return page->form().ocrUrl == QStringLiteral("https://first.example.com/ocr"); }));
    EXPECT_EQ(page->form().ocrMode, OcrModePreference::customHttp);
    EXPECT_TRUE(page->offersReset());

    // After one typed character: later values are no longer shown.
    page->editAiModel(QStringLiteral("m"));
    await(ocr->saveConfig(QStringLiteral("second"), httpOcr(QStringLiteral("https://second.example.com/ocr"))));
    await(autoBill->configuration().saveAiParserConfig(QStringLiteral("ai"), enabledAi(QStringLiteral("stored"))));
    ASSERT_TRUE(idle());
    EXPECT_EQ(page->form().ocrUrl, QStringLiteral("https://first.example.com/ocr"));
    EXPECT_EQ(page->form().aiModel, QStringLiteral("m"));
    // The stored AI value is enabled, so this flag would have turned on had the value been
    // applied.
    EXPECT_FALSE(page->form().aiSectionOn);
}

TEST_F(OcrAiSettingsTest, SavingTheDefaultsKeepsTheResetHiddenOnAPageLeftOpen)
{
    open();
    EXPECT_FALSE(page->offersReset());
    // Saving untouched defaults is allowed and counts as success. The reset must stay hidden even
    // so, because it depends on whether the values differ from the defaults and not on whether
    // something was saved.
    saveAndWait();
    EXPECT_TRUE(page->errorText().isEmpty());
    EXPECT_FALSE(page->offersReset());
    ASSERT_EQ(messages->size(), 1);
    EXPECT_EQ(messages->at(0).at(0).toString(), QStringLiteral("智能识别引擎设置已保存"));
    // The page was opened without the ability to close, so success is told by a message and no
    // close is asked for.
    EXPECT_TRUE(closes->isEmpty());
    // A finished save makes the fields count as untouched again.
    EXPECT_FALSE(page->session().touched);
    EXPECT_TRUE(storedOcr().isDefault());
    EXPECT_TRUE(storedSpeech().isDefault());
    EXPECT_EQ(storedAi(), AiBillParserConfig{});

    // A stored engine offers the reset; the reset on a page left open
    // empties the fields and hides it again.
    page->chooseOcrMode(OcrModePreference::customHttp);
    page->editOcrUrl(QStringLiteral("https://ocr.example.com/v1/recognize"));
    saveAndWait();
    EXPECT_TRUE(page->offersReset());
    // Unlike a save, this changes the fields too: they go back to the defaults together with the
    // stored values.
    page->reset();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(page->offersReset());
    EXPECT_TRUE(page->form().ocrUrl.isEmpty());
    EXPECT_EQ(page->form().ocrMode, OcrModePreference::nativeOffline);
    // Two saves have already sent messages, so the one for the reset is the last in the list.
    EXPECT_EQ(messages->last().at(0).toString(), QStringLiteral("已恢复默认识别引擎设置"));
    EXPECT_TRUE(storedOcr().isDefault());
}

TEST_F(OcrAiSettingsTest, ASpeechFailureKeepsTheImageWrittenAndTheAiUnchanged)
{
    // Seeded so that an AI section left alone can be told from one reset to its defaults.
    await(autoBill->configuration().saveAiParserConfig(QStringLiteral("seed-ai"),
                                                       enabledAi(QStringLiteral("stored-model"))));
    open();
    page->chooseOcrMode(OcrModePreference::customHttp);
    page->editOcrUrl(QStringLiteral("https://ocr.example.com/v1/recognize"));
    page->chooseSpeechMode(SpeechEngineMode::customHttp);
    // The model is left out on purpose. The image section is complete and the speech section is
    // not, so the save must fail between the two.
    page->editSpeechUrl(QStringLiteral("https://speech.example.com/v1"));
    page->editAiModel(QStringLiteral("changed-model"));
    saveAndWait();

    EXPECT_EQ(page->errorText(), QStringLiteral("请填写语音识别模型名称"));
    // The writes run image, speech, AI and are not undone together: the image part stays stored,
    // speech stops the run, and AI is not reached and keeps stored-model.
    EXPECT_EQ(storedOcr().endpointUrl, QStringLiteral("https://ocr.example.com/v1/recognize"));
    EXPECT_TRUE(storedSpeech().isDefault());
    EXPECT_EQ(storedAi().model, QStringLiteral("stored-model"));
    // The page keeps the user's values and stays open.
    EXPECT_EQ(page->form().aiModel, QStringLiteral("changed-model"));
    EXPECT_EQ(page->form().speechUrl, QStringLiteral("https://speech.example.com/v1"));
    // The edits still count as unsaved after a failure, which keeps stored values from replacing
    // what the user typed.
    EXPECT_TRUE(page->session().touched);
    EXPECT_TRUE(closes->isEmpty());
    EXPECT_TRUE(messages->isEmpty());
}

TEST_F(OcrAiSettingsTest, ASaveOrResetThatCanCloseClosesWithoutAMessage)
{
    await(ocr->saveConfig(QStringLiteral("seed"), httpOcr(QStringLiteral("https://stored.example.com/ocr"))));
    open({}, {}, true);
    // Nothing in the test reacts to the close request, so the same page can be used again for the
    // save below and the count goes on to 2.
    page->reset();
    ASSERT_TRUE(idle());
    EXPECT_EQ(closes->size(), 1);
    EXPECT_TRUE(messages->isEmpty());
    EXPECT_TRUE(storedOcr().isDefault());

    page->editAiModel(QStringLiteral("m"));
    saveAndWait();
    EXPECT_EQ(closes->size(), 2);
    // Closing takes the place of the message for both actions; sending both would announce success
    // on a page that is going away.
    EXPECT_TRUE(messages->isEmpty());
}

TEST_F(OcrAiSettingsTest, WhileSavingEveryEditAndTestIsRefused)
{
    open();
    page->chooseOcrMode(OcrModePreference::customHttp);
    // Points at the test's own server, so a connection test that was not refused would show up as
    // a connection. There is no key or header, so the save starts without a question.
    page->editOcrUrl(server.baseUrl() + QStringLiteral("/ocr"));
    page->save();
    ASSERT_TRUE(page->saving());
    // No event loop runs between the check above and these calls, so all of them fall within the
    // save. They cover a text edit, a mode, a switch, a preset, the header visibility and a
    // connection test.
    page->editOcrUrl(QStringLiteral("https://typed-while-saving.example.com"));
    page->chooseSpeechMode(SpeechEngineMode::customHttp);
    page->setAiEnabled(true);
    page->pickAiPreset(QStringLiteral("claude"));
    page->toggleOcrHeadersHidden();
    page->testOcrEndpoint();
    EXPECT_FALSE(page->ocrTest().running);
    // The headers start hidden, so one accepted toggle would have made this false.
    EXPECT_TRUE(page->ocrHeadersHidden());
    ASSERT_TRUE(idle());
    // Had the typed text been accepted, the page would show an address that is different from the
    // one being written.
    EXPECT_EQ(page->form().ocrUrl, server.baseUrl() + QStringLiteral("/ocr"));
    EXPECT_EQ(page->form().speechMode, SpeechEngineMode::nativeOffline);
    EXPECT_FALSE(page->form().aiSectionOn);
    EXPECT_EQ(server.connections, 0);
    EXPECT_EQ(storedOcr().endpointUrl, server.baseUrl() + QStringLiteral("/ocr"));
}

TEST_F(OcrAiSettingsTest, ABadHeaderLineGoesToThePageOnSaveAndToTheSectionOnTest)
{
    open();
    page->chooseOcrMode(OcrModePreference::customHttp);
    page->editOcrUrl(server.baseUrl() + QStringLiteral("/ocr"));
    // A space is not allowed in an HTTP header name, so the line is refused before anything is
    // written or sent.
    page->editOcrHeaders(QStringLiteral("X Token: a"));
    const QString message = QStringLiteral("请求头名称“X Token”包含非法字符");

    saveAndWait();
    EXPECT_EQ(page->errorText(), message);
    EXPECT_TRUE(storedOcr().isDefault());

    // The same bad line, now reported by the image section's own result. The page banner left by
    // the failed save must be gone.
    page->testOcrEndpoint();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(page->errorText().isEmpty()) << "a test clears the page banner and never uses it";
    EXPECT_TRUE(page->ocrTest().shown);
    EXPECT_FALSE(page->ocrTest().succeeded);
    EXPECT_EQ(page->ocrTest().message, message);
    EXPECT_EQ(server.connections, 0);
}

TEST_F(OcrAiSettingsTest, PlainHttpWithAKeyAsksFirstAndDecliningWritesNothing)
{
    // Each row edits a fresh page and says whether saving has to ask first. What decides is plain
    // http to another machine together with something confidential: a key or any header.
    struct Case {
        const char* name;
        std::function<void(OcrAiSettingsNotifier&)> edit;
        bool asks;
    };
    const std::vector<Case> cases = {
        {"remote http AI with a key",
         [](OcrAiSettingsNotifier& p) {
             p.setAiEnabled(true);
             // An address in the local network still counts as remote, since the traffic leaves
             // the machine.
             p.editAiBaseUrl(QStringLiteral("http://192.168.1.9/v1"));
             p.editAiModel(QStringLiteral("m1"));
             p.editAiApiKey(QStringLiteral("k-ai"));
         },
         true},
        {"remote http OCR with a header only",
         [](OcrAiSettingsNotifier& p) {
             p.chooseOcrMode(OcrModePreference::customHttp);
             p.editOcrUrl(QStringLiteral("http://ocr.lan:8080/ocr"));
             // No key is set, so the header alone has to trigger the question; its value may be a
             // credential.
             p.editOcrHeaders(QStringLiteral("X-Team: a"));
         },
         true},
        {"the Ollama preset with a key",
         [](OcrAiSettingsNotifier& p) {
             p.setAiEnabled(true);
             p.pickAiPreset(QStringLiteral("ollama"));
             p.editAiApiKey(QStringLiteral("k-ai"));
         },
         false},
        {"remote http speech without key or header",
         [](OcrAiSettingsNotifier& p) {
             p.chooseSpeechMode(SpeechEngineMode::customHttp);
             p.editSpeechUrl(QStringLiteral("http://192.168.1.9/v1"));
             // Plain http alone does not ask: with neither key nor header the save goes straight
             // through.
             p.editSpeechModel(QStringLiteral("whisper-1"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and an accepted case leaves its engine stored, so all three
        // sections are put back to defaults. For AI this is done by saving an empty configuration.
        await(ocr->clearConfig(QStringLiteral("c-ocr-%1").arg(++writes)));
        await(ocr->clearSpeechConfig(QStringLiteral("c-speech-%1").arg(writes)));
        await(
            autoBill->configuration().saveAiParserConfig(QStringLiteral("c-ai-%1").arg(writes), AiBillParserConfig{}));
        open();
        c.edit(*page);
        // When the question comes up the save has ended for now, so the page becomes idle and this
        // returns with the answer still open.
        saveAndWait();
        if (!c.asks) {
            EXPECT_TRUE(questions->isEmpty());
            EXPECT_TRUE(page->errorText().isEmpty()) << page->errorText().toStdString();
            continue;
        }
        // The signal carries title, text and the label of the accepting button. The count is
        // asserted first because the next lines read entry 0.
        ASSERT_EQ(questions->size(), 1);
        EXPECT_EQ(questions->at(0).at(0).toString(), QStringLiteral("未加密连接"));
        EXPECT_EQ(questions->at(0).at(1).toString(),
                  QStringLiteral("该地址使用 http，API Key 与账单内容将以明文经过网络，仍要保存吗？"));
        EXPECT_EQ(questions->at(0).at(2).toString(), QStringLiteral("仍要保存"));
        // Declined: nothing was written.
        EXPECT_TRUE(storedOcr().isDefault());
        // Not confirming is the same as declining: the question comes before the first write, so
        // there is no partly saved state to undo.
        EXPECT_EQ(storedAi(), AiBillParserConfig{});
        EXPECT_TRUE(messages->isEmpty());
        // Accepted: the save goes through.
        page->confirmInsecureSave();
        ASSERT_TRUE(idle());
        EXPECT_TRUE(page->errorText().isEmpty()) << page->errorText().toStdString();
        // Holds when at least one of the two sections was written, so the same check serves the AI
        // case and the image case.
        EXPECT_FALSE(storedOcr().isDefault() && storedAi() == AiBillParserConfig{});
    }
}

TEST_F(OcrAiSettingsTest, TheThreeTestsRunBesideEachOtherAgainstTheirPeers)
{
    open();
    // The custom mode is chosen first to fill in its fields, then the mode is switched away
    // further down. The values have to survive the switch, because the endpoint test still uses
    // them.
    page->chooseOcrMode(OcrModePreference::customHttp);
    page->editOcrUrl(server.baseUrl() + QStringLiteral("/ocr"));
    page->editOcrApiKey(QStringLiteral("k-ocr"));
    page->chooseOcrPayloadFormat(OcrHttpPayloadFormat::multipartForm);
    page->chooseSpeechMode(SpeechEngineMode::customHttp);
    page->editSpeechUrl(server.baseUrl() + QStringLiteral("/v1"));
    page->editSpeechModel(QStringLiteral("whisper-1"));
    // The endpoint test sends the hidden HTTP fields under AI 识图 too.
    page->chooseOcrMode(OcrModePreference::aiVision);
    // The AI switch is never turned on here. The vision mode needs the AI section by itself, so
    // its fields can be edited and tested.
    page->editAiBaseUrl(server.baseUrl() + QStringLiteral("/v1"));
    page->editAiModel(QStringLiteral("m1"));
    page->editAiApiKey(QStringLiteral("k-ai"));

    // All three are started without waiting in between, and then all must be running at once. A
    // shared busy flag would refuse the second and third.
    page->testOcrEndpoint();
    page->testSpeechConnection();
    page->testAiConnection();
    EXPECT_TRUE(page->ocrTest().running);
    EXPECT_TRUE(page->speechTest().running);
    EXPECT_TRUE(page->aiTest().running);
    ASSERT_TRUE(idle());

    // The time taken varies, so it is matched as digits; the anchors keep any other text from
    // slipping in around it.
    const QRegularExpression ocrOk(QStringLiteral("^接口连通正常（HTTP 200 · \\d+ms）$"));
    const QRegularExpression speechOk(QStringLiteral("^语音接口连通正常（whisper-1 · \\d+ms）$"));
    const QRegularExpression aiOk(QStringLiteral("^连接正常（OpenAI 兼容 · m1 · \\d+ms）$"));
    EXPECT_TRUE(ocrOk.match(page->ocrTest().message).hasMatch()) << page->ocrTest().message.toStdString();
    EXPECT_TRUE(speechOk.match(page->speechTest().message).hasMatch()) << page->speechTest().message.toStdString();
    EXPECT_TRUE(aiOk.match(page->aiTest().message).hasMatch()) << page->aiTest().message.toStdString();
    EXPECT_TRUE(page->ocrTest().succeeded && page->speechTest().succeeded && page->aiTest().succeeded);
    EXPECT_TRUE(page->errorText().isEmpty());

    // The requests can arrive in any order, so they are looked up by path instead of by position.
    QHash<QByteArray, RecordedRequest> byTarget;
    for (const RecordedRequest& r : server.requests)
        byTarget.insert(r.target, r);
    ASSERT_TRUE(byTarget.contains("/ocr"));
    EXPECT_EQ(byTarget["/ocr"].headers.value("authorization"), "Bearer k-ocr");
    // The multipart format was chosen above, so the test image travels as a named file part.
    EXPECT_TRUE(byTarget["/ocr"].body.contains("filename=\"probe.png\""));
    ASSERT_TRUE(byTarget.contains("/v1/audio/transcriptions"));
    EXPECT_TRUE(byTarget["/v1/audio/transcriptions"].body.contains("filename=\"probe.wav\""));
    ASSERT_TRUE(byTarget.contains("/v1/chat/completions"));
    EXPECT_TRUE(byTarget["/v1/chat/completions"].body.contains("请仅回复 OK"));
    // Tests write nothing.
    EXPECT_TRUE(storedOcr().isDefault());
    EXPECT_TRUE(storedSpeech().isDefault());
}

TEST_F(OcrAiSettingsTest, TestRefusalsStayInTheirSectionAndSendNothing)
{
    // The action and the place of its result are functions, so one loop can cover three sections
    // that have different methods. The address is missing, has a wrong scheme, or is fine while
    // the model is missing.
    struct Case {
        const char* name;
        std::function<void(OcrAiSettingsNotifier&)> edit;
        std::function<void(OcrAiSettingsNotifier&)> test;
        std::function<EngineProbeResult(const OcrAiSettingsNotifier&)> result;
        QString message;
    };
    const std::vector<Case> cases = {
        {"OCR without an address", [](OcrAiSettingsNotifier& p) { p.chooseOcrMode(OcrModePreference::customHttp); },
         [](OcrAiSettingsNotifier& p) { p.testOcrEndpoint(); },
         [](const OcrAiSettingsNotifier& p) { return p.ocrTest(); }, QStringLiteral("请填写自定义 OCR 接口地址")},
        {"OCR at ftp",
         [](OcrAiSettingsNotifier& p) {
             p.chooseOcrMode(OcrModePreference::customHttp);
             p.editOcrUrl(QStringLiteral("ftp://x"));
         },
         [](OcrAiSettingsNotifier& p) { p.testOcrEndpoint(); },
         [](const OcrAiSettingsNotifier& p) { return p.ocrTest(); },
         QStringLiteral("OCR 接口地址须以 http:// 或 https:// 开头且包含有效域名或 IP")},
        {"AI under AI 识图 without a model",
         [this](OcrAiSettingsNotifier& p) {
             // The AI switch is off, yet a model is demanded, because this mode relies on the AI
             // engine.
             p.chooseOcrMode(OcrModePreference::aiVision);
             p.editAiBaseUrl(server.baseUrl() + QStringLiteral("/v1"));
         },
         [](OcrAiSettingsNotifier& p) { p.testAiConnection(); },
         [](const OcrAiSettingsNotifier& p) { return p.aiTest(); }, QStringLiteral("启用 AI 识账前请填写模型名称")},
        {"speech without a model",
         [this](OcrAiSettingsNotifier& p) { p.editSpeechUrl(server.baseUrl() + QStringLiteral("/v1")); },
         [](OcrAiSettingsNotifier& p) { p.testSpeechConnection(); },
         [](const OcrAiSettingsNotifier& p) { return p.speechTest(); }, QStringLiteral("请填写语音识别模型名称")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case, so no edit or result from the previous one can satisfy the
        // checks.
        open();
        c.edit(*page);
        c.test(*page);
        ASSERT_TRUE(idle());
        const EngineProbeResult r = c.result(*page);
        EXPECT_TRUE(r.shown);
        EXPECT_FALSE(r.succeeded);
        EXPECT_EQ(r.message, c.message);
        // The refusal must appear only in the tested section, not in the page banner that belongs
        // to saving.
        EXPECT_TRUE(page->errorText().isEmpty());
    }
    // Checked once after all cases. The two cases without a model use the server's real address,
    // so a request sent in spite of the refusal would have been counted here.
    EXPECT_EQ(server.connections, 0);
}

TEST_F(OcrAiSettingsTest, KeysAndHeaderValuesReachOnlyTheCredentialStore)
{
    open();
    page->chooseOcrMode(OcrModePreference::customHttp);
    // An https address, so the save is not held up by the question about keys over plain http.
    page->editOcrUrl(QStringLiteral("https://ocr.example.com/v1/recognize"));
    page->editOcrApiKey(QStringLiteral("secret-ocr-7f3a"));
    page->editOcrHeaders(QStringLiteral("X-Ocr-Token: secret-ocrh-19be"));
    page->chooseSpeechMode(SpeechEngineMode::customHttp);
    // No model is typed for speech, and saving without one is an error, so the clean save below
    // also relies on the preset to fill it in.
    page->pickSpeechPreset(QStringLiteral("openai_whisper"));
    page->editSpeechApiKey(QStringLiteral("secret-speech-2c81"));
    page->editSpeechHeaders(QStringLiteral("X-Speech-Token: secret-speechh-5d07"));
    page->setAiEnabled(true);
    page->pickAiPreset(QStringLiteral("deepseek"));
    page->editAiApiKey(QStringLiteral("secret-ai-9e44"));
    page->editAiHeaders(QStringLiteral("X-Ai-Token: secret-aih-a612"));
    saveAndWait();
    ASSERT_TRUE(page->errorText().isEmpty()) << page->errorText().toStdString();

    // Six different values, one for each key and header, so a failure names the very field that
    // leaked.
    const QStringList secrets = {QStringLiteral("secret-ocr-7f3a"),    QStringLiteral("secret-ocrh-19be"),
                                 QStringLiteral("secret-speech-2c81"), QStringLiteral("secret-speechh-5d07"),
                                 QStringLiteral("secret-ai-9e44"),     QStringLiteral("secret-aih-a612")};
    // The services read them back from the store.
    EXPECT_EQ(storedOcr().apiKey, secrets[0]);
    EXPECT_EQ(storedSpeech().apiKey, secrets[2]);
    EXPECT_EQ(storedAi().apiKey, secrets[4]);
    // The entries are joined and searched, not compared, since a header value may be kept inside a
    // longer text along with its name.
    const QStringList kept = credentials->secrets().values();
    for (const QString& secret : secrets)
        EXPECT_TRUE(kept.join(u'\n').contains(secret)) << secret.toStdString();

    // Neither the database file nor its journal holds any of them.
    for (const QString& path : {file, file + QStringLiteral("-wal")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = f.readAll();
        // An empty file would pass the search below without proving anything.
        EXPECT_GT(bytes.size(), 0);
        for (const QString& secret : secrets)
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << path.toStdString() << " holds " << secret.toStdString();
    }
}

} // namespace zm::test
