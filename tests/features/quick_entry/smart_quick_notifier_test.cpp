// The smart quick-entry panel over a real ledger file and the app-wide
// container: the parse pipeline's outcomes and messages, the AI reader on a
// loopback peer (its requests counted), an HTTP OCR engine on another, a
// scripted file chooser, shared payloads (only regular files read), the
// opening of the smart-bill page, the panel's confirmation and hand-over,
// the candidate actions and the voice button's rule.
#include "features/quick_entry/smart_quick_notifier.h"

#include "data/db/tables/record_table.h"
#include "data/recognition/loopback_chat_server.h"
#include "platform/credential_store.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/quick_entry/pending_shared_payloads.h"
#include "features/framework/screen_inputs.h"
#include "support/ledger_builder.h"
#include "support/scripted_chooser.h"
#include "support/test_support.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zm::test {
using namespace zm::quick_entry;
using recognition::OcrBillCandidate;

namespace {

QString sqn(const char* text) { return QString::fromUtf8(text); }

// The loopback AI peer's reply of `billsJson` (a JSON list of bills).
QByteArray aiReply(const char* billsJson)
{
    // The bills go in as a string, not as nested JSON, so the reader has to parse the reply and
    // then its content. The extra pair of braces makes choices a list with one object in it.
    const Json reply = {{"choices", {{{"message", {{"content", std::string(billsJson)}}}}}}};
    return QByteArray::fromStdString(reply.dump());
}

// An OCR endpoint's reply carrying `text`.
QByteArray ocrReply(const QString& text)
{
    // nlohmann's dump throws on text that is not UTF-8, and toStdString gives UTF-8, so Chinese
    // text passes.
    const Json reply = {{"text", text.toStdString()}};
    return QByteArray::fromStdString(reply.dump());
}

// One container serves the whole test, while panels come and go through open(). The helpers write
// settings through the same services that the panels read from that container, so a change counts
// from the next parse on.
class SmartQuickNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::tie(wechat, alipay) = buildLedger(database, [](LedgerBuilder& b) {
            return std::tuple{b.account(QStringLiteral("微信")), b.account(QStringLiteral("支付宝"))};
        });
        // The seeded book's own categories.
        food = categoryId("餐饮");
        salary = categoryId("工资");
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        // The overrides go in before the first provider is read: the services read at the end of
        // SetUp are built on this database, credential store and chooser.
        fw::ScreenInputs::injectDatabase(scope->container(), database);
        // The in-memory store keeps the test's key out of the system's own credential storage. The
        // cast to the base pointer gives the state the interface type.
        scope->container()->setState(
            backupCredentialStoreProvider,
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        scope->container()->setState(capture::ocrFileAccessProvider, std::make_shared<files::FileAccess>(chooser));
        service = await(scope->container()->read(capture::autoBillServiceProvider));
        ocr = await(scope->container()->read(capture::ocrServiceProvider));
    }
    void TearDown() override
    {
        // The order matters: the panel goes first, then its running work is waited for, then the
        // container and its services, and the database they all use is closed last.
        panel.reset();
        waitUntil([this] { return scope->container()->isIdle(); }, 3000);
        scope.reset();
        await(database->close());
    }

    // A panel of the given host, attached and opened.
    SmartQuickNotifier& open(const std::function<void(SmartQuickNotifier&)>& host = {})
    {
        // This destroys the panel opened before. References, spies and model pointers taken from
        // it belong to the old panel, so a test has to take them again after each open().
        panel = std::make_unique<SmartQuickNotifier>();
        // The reader returns the member as it is at the time of the call, so a test can change the
        // clipboard after opening the panel.
        panel->setClipboardReader([this] { return clipboard; });
        // The host's settings must be in place before the container is attached, because attaching
        // starts the opening, which reads the initial text, the clipboard query and the pending
        // payload.
        if (host)
            host(*panel);
        panel->setContainer(scope->container());
        settle();
        return *panel;
    }
    void settle()
    {
        // The wait is done twice with one round of events between, because an event still queued
        // when the panel first looks idle can start further work.
        waitUntil([this] { return scope->container()->isIdle() && panel && !panel->parsing(); }, 5000);
        QCoreApplication::processEvents();
        waitUntil([this] { return scope->container()->isIdle() && panel && !panel->parsing(); }, 5000);
    }
    void parseText(const QString& text)
    {
        panel->setInputText(text);
        // The parse is awaited to its end, so banners, draft and candidates can be checked
        // directly after this helper.
        await(panel->parseInputText(std::nullopt));
    }
    void ai(bool fallbackOnly)
    {
        auto_bill::AiBillParserConfig c;
        c.enabled = true;
        c.baseUrl = aiPeer.baseUrl();
        c.model = QStringLiteral("gpt-4o-mini");
        c.apiKey = QStringLiteral("sk-test");
        // With false the AI reader is asked about a typed text even when the offline reader has a
        // result; with true, only when that result is weak.
        c.fallbackOnly = fallbackOnly;
        // The three writing helpers share one counter, which gives ids such as settings-1 and
        // ai-2, so no two writes in a test carry the same id.
        await(service->configuration().saveAiParserConfig(QStringLiteral("ai-%1").arg(++writes), c));
    }
    void httpOcr()
    {
        recognition::OcrEndpointConfig c;
        c.mode = recognition::OcrModePreference::customHttp;
        c.endpointUrl = ocrPeer.baseUrl() + QStringLiteral("/ocr");
        await(ocr->saveConfig(QStringLiteral("ocr-%1").arg(++writes), c));
    }
    void settings(const auto_bill::AutoBillSettingsChanges& changes)
    {
        // The changes are applied to default settings and not to the saved ones, so a second call
        // in one test would drop what the first one set.
        await(service->configuration().saveSettings(QStringLiteral("settings-%1").arg(++writes),
                                                    auto_bill::AutoBillSettings().copyWith(changes)));
    }
    std::vector<db::LedgerRecord> records()
    {
        return await(database->read([](db::Connection& c) { return c.selectRows(db::RecordsTable()); }));
    }
    qint64 categoryId(const char* name)
    {
        // The name is converted first and captured by value, so the query handed to the database
        // holds its own copy.
        const QString n = sqn(name);
        return await(database->read([n](db::Connection& c) {
            // The id stays -1 when no top-level category has the name. With several of them the
            // lowest id is taken.
            qint64 id = -1;
            c.forEachRow(QStringLiteral("SELECT id FROM record_category WHERE name = ?1 AND parent_cat_id <= 0 "
                                        "ORDER BY id LIMIT 1"),
                         {n}, [&](const db::RowCursor& row) { id = row.integer(0); });
            return id;
        }));
    }
    // An unset banner and an empty one both read as an empty string here, so comparing with
    // QString() means that nothing is shown. A panel must be open.
    QString error() const { return panel->single().error.value_or(QString()); }
    QString info() const { return panel->single().info.value_or(QString()); }

    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::unique_ptr<fw::AppScope> scope;
    capture::AutoBillServicePtr service;
    capture::OcrServicePtr ocr;
    // The test and the container's file access share this object, so answers set later reach the
    // panel, and asked shows whether a dialog was opened at all.
    std::shared_ptr<ScriptedOpenChooser> chooser = std::make_shared<ScriptedOpenChooser>();
    // The peers belong to the fixture and outlive both panel and container, which TearDown resets
    // first, so a request still running there does not lose its server.
    LoopbackChatServer aiPeer;
    LoopbackChatServer ocrPeer;
    std::unique_ptr<SmartQuickNotifier> panel;
    QString clipboard;
    qint64 food = 0;
    qint64 salary = 0;
    qint64 wechat = 0;
    qint64 alipay = 0;
    int writes = 0;
};

} // namespace

TEST_F(SmartQuickNotifierTest, TheMessagesOfAParseThatEndsEarly)
{
    settings({.excludedKeywords = QStringList{sqn("测试单")}});
    open();
    const struct {
        const char* input;
        const char* error;
    } cases[] = {
        {" \n ", "请输入一句记账口语（如“早饭买煎饼微信花了9块5”）或粘贴支付通知"},
        {"测试单 午饭 35", "当前文本命中排除词规则，已跳过识别"},
        {"【某某银行】您的验证码为123456，5分钟内有效，请勿泄露。",
         "检测到验证码、未完成交易或周期汇总通知，已拦截入账"},
        {"今天天气不错", "未能从内容中提取有效金额，请包含数字或中文金额（如“早饭9块5”或“消费 18.50 元”）"},
    };
    // The inputs end at different checks. The second has a valid amount, 35, and the third the
    // digits 123456, so their messages show that the keyword and the notification rules come
    // before the search for an amount.
    for (const auto& c : cases) {
        parseText(sqn(c.input));
        EXPECT_EQ(error(), sqn(c.error)) << c.input;
        EXPECT_FALSE(panel->parsing());
    }

    clipboard = sqn("  \n ");
    await(panel->pasteFromClipboardAndParse());
    // A blank clipboard has a message of its own and is not reported as blank input.
    EXPECT_EQ(error(), sqn("剪贴板中暂无可识别的文本内容"));
    // A failed parse changes only the banners: a review shown before stays.
    parseText(sqn("午饭花了三十五块"));
    ASSERT_TRUE(panel->single().hasDraft);
    parseText(sqn("今天天气不错"));
    EXPECT_TRUE(panel->single().hasDraft);
    EXPECT_EQ(panel->single().form.amountText, sqn("35.00"));
    EXPECT_TRUE(records().empty());
}

TEST_F(SmartQuickNotifierTest, ABillListBecomesCandidatesBeforeTheOtherReaders)
{
    ai(false);
    // 工资 is excluded and yet stands in the text below. Both bills come out all the same, which
    // shows that the list is split before the keyword rule could drop the text.
    settings({.excludedKeywords = QStringList{sqn("工资")}});
    open();
    parseText(sqn("2026年3月\n美团外卖\n-25.50\n03-02 12:10\n工资\n+8000.00"));
    EXPECT_EQ(error(), QString());
    ASSERT_EQ(panel->candidates().items.size(), 2);
    EXPECT_FALSE(panel->single().hasDraft);
    EXPECT_EQ(info(), sqn("已识别出 2 笔待核对账单"));
    // The AI reader is switched on without fallbackOnly and would be asked about an ordinary text;
    // a recognised list ends the parse before that.
    EXPECT_EQ(aiPeer.requests.size(), 0);
    EXPECT_EQ(panel->candidateModel()->batchButtonText(), sqn("批量入账 (2)"));
}

TEST_F(SmartQuickNotifierTest, TheOfflineReaderAndWhenTheAiReaderIsAsked)
{
    open();
    parseText(sqn("午饭花了三十五块"));
    ASSERT_TRUE(panel->single().hasDraft);
    EXPECT_EQ(info(), sqn("已识别（口语离线识账），请核对后确认"));
    // The amount is spelt out in Chinese numerals, 三十五块, and the form gets it as the plain decimal
    // 35.00.
    EXPECT_EQ(panel->single().form.amountText, sqn("35.00"));
    EXPECT_EQ(panel->single().form.categoryId, food);
    EXPECT_EQ(panel->single().form.remarkText, sqn("午饭"));
    EXPECT_EQ(panel->single().form.engineLabel, sqn("口语离线识账"));

    // With fallbackOnly a bill the offline reader is sure enough of stays
    // offline; a weak one is asked.
    ai(true);
    // The planned reply says 36.00 where the offline reader finds 35.00, so the amount in the form
    // tells which reader's result was taken.
    aiPeer.plan.body = aiReply(R"({"bills":[{"type":"expense","amount":"36.00","remark":"午餐","category":"餐饮"}]})");
    parseText(sqn("午饭花了三十五块"));
    EXPECT_EQ(aiPeer.requests.size(), 0);
    parseText(sqn("35"));
    // A bare 35 gives an amount but nothing to file it by, so the AI reader is asked and its
    // remark, category and amount replace the weak result.
    EXPECT_EQ(aiPeer.requests.size(), 1);
    EXPECT_EQ(panel->single().form.amountText, sqn("36.00"));
    EXPECT_EQ(info(), sqn("已识别（AI 智能解析），请核对后确认"));

    // A refusal of the AI reader leaves the offline result.
    ai(false);
    aiPeer.plan = PlannedReply{500, QByteArrayLiteral("{}")};
    parseText(sqn("午饭花了三十五块"));
    // The count includes the request from before, so 2 means that the reader was asked once more.
    // Its HTTP 500 is not shown as an error, since the offline bill is there to fall back on.
    EXPECT_EQ(aiPeer.requests.size(), 2);
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(info(), sqn("已识别（口语离线识账），请核对后确认"));
    EXPECT_EQ(panel->single().form.amountText, sqn("35.00"));
}

// The page's parts change once per short parse, at its end, and only the
// parts whose value changed; a parse that lasts shows "识别中…" and cleared
// banners once it has run for a moment.
TEST_F(SmartQuickNotifierTest, ThePageSeesAShortParseOnlyAtItsEndAndALongOneWhileItRuns)
{
    open();
    parseText(sqn("午饭花了三十五块"));
    ASSERT_TRUE(panel->shownHasSingleDraft());
    ASSERT_EQ(panel->shownInfoText(), sqn("已识别（口语离线识账），请核对后确认"));

    // panelChanged reports the panel's inner value, the others what the page is shown. They are
    // attached after the first parse, so the counts start from a page that already shows a draft
    // and a notice.
    QSignalSpy value(panel.get(), &SmartQuickNotifier::panelChanged);
    QSignalSpy running(panel.get(), &SmartQuickNotifier::parsingShownChanged);
    QSignalSpy infos(panel.get(), &SmartQuickNotifier::infoTextChanged);
    QSignalSpy errors(panel.get(), &SmartQuickNotifier::errorTextChanged);
    QSignalSpy drafts(panel.get(), &SmartQuickNotifier::hasSingleDraftChanged);
    QSignalSpy inputs(panel.get(), &SmartQuickNotifier::inputTextChanged);
    // The same text with the same result: each part ends with the value it had, so a page that
    // followed every step would flicker for nothing.
    parseText(sqn("午饭花了三十五块"));
    EXPECT_GE(value.size(), 2); // the value still went through the parse's steps
    EXPECT_EQ(running.size(), 0);
    EXPECT_EQ(infos.size(), 0); // the same banner: cleared and set again unseen
    EXPECT_EQ(errors.size(), 0);
    EXPECT_EQ(drafts.size(), 0);
    EXPECT_EQ(inputs.size(), 0);

    // A failed short parse: the notice goes and the error comes in one step.
    parseText(sqn("今天天气不错"));
    EXPECT_EQ(running.size(), 0);
    EXPECT_EQ(infos.size(), 1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(inputs.size(), 1);
    EXPECT_EQ(panel->shownInfoText(), QString());
    EXPECT_EQ(panel->shownErrorText(), error());
    EXPECT_TRUE(panel->shownHasSingleDraft()); // the review shown before stays

    // A parse held at the AI peer: at first the page still shows the former
    // state, then the running state with the banners cleared.
    ai(false);
    aiPeer.plan.body = aiReply(R"({"bills":[{"type":"expense","amount":"36.00","remark":"午餐","category":"餐饮"}]})");
    // The peer takes the request but keeps its reply back, which holds the parse open for as long
    // as the test needs to look at the page.
    aiPeer.holdReplies = true;
    const QString failed = panel->shownErrorText();
    ASSERT_FALSE(failed.isEmpty());
    panel->setInputText(sqn("午饭花了三十五块"));
    // parse() starts the work and returns without waiting, unlike the awaited call in parseText,
    // so the state can be looked at in mid-parse.
    panel->parse();
    ASSERT_TRUE(panel->parsing());
    // parsing and parsingShown part here: the work has begun, but the page is told only after a
    // short delay, so a quick parse would finish unseen.
    EXPECT_FALSE(panel->parsingShown());
    EXPECT_EQ(panel->shownErrorText(), failed);
    EXPECT_TRUE(panel->panel().errorText.isEmpty()); // the value has it cleared already
    waitUntil([this] { return panel->parsingShown(); }, 5000);
    ASSERT_TRUE(panel->parsingShown());
    EXPECT_EQ(panel->shownErrorText(), QString());
    EXPECT_EQ(panel->shownInfoText(), QString());
    EXPECT_TRUE(panel->shownHasSingleDraft());
    // The reply can be released only after the request has reached the peer, and the running state
    // may be shown before that, hence a second wait.
    waitUntil([this] { return aiPeer.requests.size() == 1; }, 5000);
    aiPeer.releaseHeld();
    settle();
    // The running state must be taken back at the end, since this parse lasted long enough to show
    // it.
    EXPECT_FALSE(panel->parsingShown());
    EXPECT_EQ(panel->single().form.amountText, sqn("36.00"));
    EXPECT_EQ(panel->shownInfoText(), sqn("已识别（AI 智能解析），请核对后确认"));
}

TEST_F(SmartQuickNotifierTest, SeveralAiBillsBecomeTickedCandidatesATransferAnExpense)
{
    ai(false);
    aiPeer.plan.body = aiReply(R"({"bills":[{"type":"expense","amount":"12.00","remark":"咖啡"},
        {"type":"transfer","amount":"500.00","remark":"还款","asset":"微信","toAsset":"支付宝"},
        {"type":"income","amount":"8000.00","remark":"工资"}]})");
    open();
    // The text has no amount, so the offline reader has nothing to offer and the list can come
    // only from the planned reply.
    parseText(sqn("帮我记一下今天的几笔"));
    const QList<OcrBillCandidate>& list = panel->candidates().items;
    ASSERT_EQ(list.size(), 3) << aiPeer.requests.size() << error().toStdString() << "|" << info().toStdString();
    EXPECT_EQ(info(), sqn("AI 已识别出 3 笔待核对账单"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].index, i);
        EXPECT_TRUE(list[i].selected);
    }
    // Candidates come out here as expense or income, so the transfer of 500.00 is kept as type 0
    // and not dropped from the list.
    EXPECT_EQ(list[1].type, 0);
    EXPECT_EQ(list[1].money.decimal(), sqn("500.00"));
    EXPECT_EQ(list[2].type, 1);
    // The reply names no category for this bill, so it has to be found on this side.
    EXPECT_EQ(list[2].categoryId, salary);
    EXPECT_FALSE(panel->single().hasDraft);
}

TEST_F(SmartQuickNotifierTest, APaymentTextWithoutAccountTakesTheAccountOfItsSourceApp)
{
    open();
    auto_bill::AutoBillSharedPayload shared;
    shared.kind = auto_bill::AutoBillSharedPayloadKind::text;
    // The slash in the literal becomes a line break, which makes this a two-line payment text. The
    // blanks around it must be gone from the input afterwards.
    shared.text = sqn("  支付成功/¥ 12.00  ").replace(QLatin1Char('/'), QLatin1Char('\n'));
    shared.source = sqn("com.eg.android.AlipayGphone");
    await(panel->processSharedPayload(shared));
    ASSERT_TRUE(panel->single().hasDraft) << error().toStdString();
    EXPECT_EQ(panel->inputText(), sqn("支付成功\n¥ 12.00"));
    EXPECT_EQ(panel->single().form.amountText, sqn("12.00"));
    // The shared text names no account. 支付宝 follows from the source app's package name alone, and
    // 微信, which the ledger also has, is not taken.
    EXPECT_EQ(panel->single().form.assetId, alipay);
    EXPECT_EQ(info(), sqn("已识别支付文本（支付宝）"));

    // A shortcut does nothing.
    auto_bill::AutoBillSharedPayload shortcut;
    shortcut.kind = auto_bill::AutoBillSharedPayloadKind::shortcut;
    shortcut.shortcutAction = sqn("smart_bill");
    await(panel->processSharedPayload(shortcut));
    // The input and the notice of the earlier payload are still there, so the shortcut neither
    // cleared them nor started a parse.
    EXPECT_EQ(panel->inputText(), sqn("支付成功\n¥ 12.00"));
    EXPECT_EQ(info(), sqn("已识别支付文本（支付宝）"));
}

TEST_F(SmartQuickNotifierTest, ImagesAreRecognisedByTheCurrentEngine)
{
    httpOcr();
    open();
    // Two images with one bill each: one list, indexes across both.
    QStringList texts{sqn("美团外卖\n-25.50\n03-02 12:10"), sqn("滴滴出行\n-12.00\n03-03 08:10")};
    int served = 0;
    // The texts are served in the order of the requests, so the first image must be sent first.
    // Past the end of the list value() gives an empty text and does not fail. The references let
    // the test swap the texts later.
    ocrPeer.responder = [&](const RecordedRequest&) { return PlannedReply{200, ocrReply(texts.value(served++))}; };
    await(panel->runImageBytesOcr({{sqn("a.png"), QByteArray("one")}, {sqn("b.png"), QByteArray("two")}}));
    ASSERT_EQ(panel->candidates().items.size(), 2) << error().toStdString();
    EXPECT_EQ(panel->candidates().items[0].index, 0);
    // Each image has one bill, and numbering them per image would give index 0 twice. The index is
    // what tells candidates apart later, so the count has to go on across images.
    EXPECT_EQ(panel->candidates().items[1].index, 1);
    EXPECT_EQ(panel->inputText(), texts[0] + QLatin1Char('\n') + texts[1]);
    EXPECT_EQ(info(), sqn("已接口识别图片，共提取 2 笔账单"));

    // A text without a bill is parsed again without the list split and
    // without the AI reader.
    ai(false);
    // With the AI reader switched on and able to answer, the count of 0 below shows that the image
    // path leaves it out; an unreachable reader would prove nothing.
    aiPeer.plan.body = aiReply(R"({"bills":[]})");
    texts = {sqn("午饭花了三十五块")};
    served = 0;
    await(panel->runImageBytesOcr({{sqn("c.png"), QByteArray("three")}}));
    EXPECT_EQ(aiPeer.requests.size(), 0);
    ASSERT_TRUE(panel->single().hasDraft) << error().toStdString() << panel->inputText().toStdString();
    EXPECT_EQ(panel->single().form.amountText, sqn("35.00"));
    // The list of the two images before is gone: a single draft takes the place of the candidates
    // and does not stand beside them.
    EXPECT_TRUE(panel->candidates().items.isEmpty());
}

TEST_F(SmartQuickNotifierTest, PickingAnImageAsksAnUnconfiguredEngineFirstAndACancelShowsNothing)
{
    open();
    // One planned answer, a cancel. The first call ends before any dialog, so this answer is still
    // waiting for the second call.
    chooser->answers = {std::nullopt};
    await(panel->pickAndRecognizeImage());
    EXPECT_FALSE(error().isEmpty());
    EXPECT_TRUE(chooser->asked.isEmpty()); // the engine's message came before the dialog

    httpOcr();
    await(panel->pickAndRecognizeImage());
    EXPECT_EQ(chooser->asked.size(), 1);
    // The cancel leaves no message, and the error about the unconfigured engine is gone as well,
    // so it cannot be mistaken for the result of this attempt.
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(info(), QString());
    EXPECT_FALSE(panel->parsing());
    EXPECT_EQ(ocrPeer.requests.size(), 0);

    const QString png = dir.file(QStringLiteral("bill.png"));
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is no real image. The peer answers with its planned text whatever it is sent, so
    // only reading and sending the file are tried here.
    file.write("png bytes");
    file.close();
    ocrPeer.plan.body = ocrReply(sqn("美团外卖\n-25.50\n03-02 12:10"));
    chooser->answers = {png};
    await(panel->pickAndRecognizeImage());
    // One bill found in an image goes to the review form; in the test above, two bills became a
    // candidate list.
    ASSERT_TRUE(panel->single().hasDraft) << error().toStdString();
    EXPECT_EQ(panel->single().form.amountText, sqn("25.50"));
    EXPECT_EQ(panel->single().form.engineLabel, sqn("HTTP 识图"));
    EXPECT_EQ(info(), sqn("已从图片接口识别出 1 笔账单，请核对后确认"));
}

TEST_F(SmartQuickNotifierTest, SharedImagePathsAreReadOnlyWhenRegularFiles)
{
    httpOcr();
    ocrPeer.plan.body = ocrReply(sqn("美团外卖\n-25.50\n03-02 12:10"));
    open();
    const QString fifo = dir.file(QStringLiteral("pipe"));
    // A pipe without a writer: opening it for reading in the usual blocking way would wait
    // forever, so the kind of file has to be checked before it is opened.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString big = dir.file(QStringLiteral("big.png"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Setting the length gives a file of 40 MiB without writing its content. The inner block
        // closes the file before the panel looks at it.
        ASSERT_TRUE(f.resize(40LL * 1024 * 1024));
    }
    auto_bill::AutoBillSharedPayload shared;
    shared.kind = auto_bill::AutoBillSharedPayloadKind::image;
    // None of these may be read: /dev/zero has no end, the pipe would block, one is a folder and
    // one does not exist. Together they give one message, as no image remains.
    shared.imagePaths = {sqn("/dev/zero"), fifo, dir.path(), dir.file(QStringLiteral("missing.png"))};
    await(panel->processSharedPayload(shared));
    EXPECT_EQ(error(), sqn("未能读取分享的账单图片，请重新选择图片识别"));
    shared.imagePaths = {big};
    await(panel->processSharedPayload(shared));
    EXPECT_EQ(error(), sqn("图片体积过大，请裁剪后重试"));
    // Neither the special files nor the oversized one got as far as a request to the engine.
    EXPECT_EQ(ocrPeer.requests.size(), 0);

    // A link to an image is read through.
    const QString png = dir.file(QStringLiteral("real.png"));
    {
        QFile f(png);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png bytes");
    }
    const QString link = dir.file(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(png, link));
    shared.imagePaths = {link};
    await(panel->processSharedPayload(shared));
    EXPECT_EQ(ocrPeer.requests.size(), 1);
    // The body holds the target's bytes in base64, so the link was followed to its content and its
    // own path was not taken for the image.
    EXPECT_TRUE(ocrPeer.requests[0].body.contains(QByteArray("png bytes").toBase64()));
    ASSERT_TRUE(panel->single().hasDraft) << error().toStdString();
}

TEST_F(SmartQuickNotifierTest, ThePageOpensOnItsTextItsClipboardOrAPendingPayload)
{
    // A blank text parses nothing.
    open([](SmartQuickNotifier& p) { p.setInitialText(sqn("   ")); });
    EXPECT_EQ(panel->inputText(), QString());
    EXPECT_EQ(error(), QString());

    open([](SmartQuickNotifier& p) { p.setInitialText(sqn(" 午饭花了三十五块 ")); });
    // The initial text is trimmed before it is shown and parsed, and open() returns only after the
    // parse has ended, so the draft is there at once.
    EXPECT_EQ(panel->inputText(), sqn("午饭花了三十五块"));
    EXPECT_TRUE(panel->single().hasDraft);

    // A pending payload goes first, and one shared while the page shows is
    // taken too.
    quick_entry::PendingSharedPayloadNotifier* pending = quick_entry::pendingSharedPayloads(scope->container());
    auto_bill::AutoBillSharedPayload text;
    text.kind = auto_bill::AutoBillSharedPayloadKind::text;
    text.text = sqn("打车 23.5");
    pending->push(text);
    open([](SmartQuickNotifier& p) {
        p.setConsumePendingSharedPayload(true);
        p.setInitialText(sqn("午饭花了三十五块"));
    });
    // Both an initial text and a payload were set. The payload won, and taking it also removed it
    // from the queue, so a later opening cannot parse it twice.
    EXPECT_EQ(panel->inputText(), sqn("打车 23.5"));
    EXPECT_TRUE(pending->queue().isEmpty());
    auto_bill::AutoBillSharedPayload later;
    later.kind = auto_bill::AutoBillSharedPayloadKind::text;
    later.text = sqn("早饭 9.5");
    pending->push(later);
    // The input text changes before the parse ends, so the wait needs both conditions; with the
    // text alone the amount could still be that of the taxi.
    waitUntil([this] { return panel->inputText() == sqn("早饭 9.5") && !panel->parsing(); }, 5000);
    EXPECT_EQ(panel->single().form.amountText, sqn("9.50"));
    EXPECT_TRUE(pending->queue().isEmpty());

    // Opened on the clipboard (the route's " YES "): read and parsed, but
    // nothing goes to the AI reader until the user asks; "2" reads nothing.
    ai(false);
    aiPeer.plan.body = aiReply(R"({"bills":[{"type":"expense","amount":"35.00","remark":"午饭"}]})");
    clipboard = sqn("午饭花了三十五块");
    open([](SmartQuickNotifier& p) { p.setClipboardQuery(sqn("2")); });
    EXPECT_EQ(panel->inputText(), QString());
    open([](SmartQuickNotifier& p) { p.setClipboardQuery(sqn(" YES ")); });
    // The query counts as yes in spite of its capitals and blanks, while the 2 before it left the
    // clipboard unread.
    EXPECT_EQ(panel->inputText(), sqn("午饭花了三十五块"));
    EXPECT_TRUE(panel->single().hasDraft);
    EXPECT_EQ(aiPeer.requests.size(), 0);
    await(panel->parseInputText(std::nullopt));
    // The same text goes to the AI reader as soon as the parse is asked for, so it was the
    // opening, not the text, that held it back.
    EXPECT_EQ(aiPeer.requests.size(), 1);
}

TEST_F(SmartQuickNotifierTest, AConfirmationCompletesTheHostOrResetsThePanel)
{
    open([](SmartQuickNotifier& p) { p.setCompletesHost(true); });
    QSignalSpy completed(panel.get(), &SmartQuickNotifier::completed);
    parseText(sqn("午饭花了三十五块"));
    await(panel->confirmSingle());
    EXPECT_EQ(completed.size(), 1);
    ASSERT_EQ(records().size(), 1u);
    // The amount of 35.00 is stored as 3500 minor units. The -1 below stands for no account, as
    // neither the text nor the form gave one.
    EXPECT_EQ(records()[0].moneyMinor, 3500);
    EXPECT_EQ(records()[0].recordCatId, food);
    EXPECT_EQ(records()[0].assetId, -1);

    // The smart tab's panel stays: its texts cleared, the notice shown.
    open();
    // The panel was replaced, so it needs a spy of its own; the one above stays with the destroyed
    // panel.
    QSignalSpy none(panel.get(), &SmartQuickNotifier::completed);
    parseText(sqn("午饭花了三十五块"));
    // A typed amount may carry a currency sign, a thousands comma and a unit: ¥1,234.5元 is read as
    // 1234.50, as the notice shows.
    panel->setAmountText(sqn("¥1,234.5元"));
    await(panel->confirmSingle());
    EXPECT_EQ(none.size(), 0);
    EXPECT_EQ(info(), sqn("已确认入账 ¥1234.50"));
    EXPECT_FALSE(panel->single().hasDraft);
    EXPECT_EQ(panel->inputText(), QString());
    EXPECT_EQ(records().size(), 2u);

    // A refusal keeps the form and the input.
    parseText(sqn("午饭花了三十五块"));
    panel->setAmountText(QString());
    // The emptied amount is refused before anything is stored, and draft and input stay, so the
    // user can correct the form without parsing again.
    await(panel->confirmSingle());
    EXPECT_EQ(error(), sqn("金额不能为空"));
    EXPECT_TRUE(panel->single().hasDraft);
    EXPECT_EQ(panel->inputText(), sqn("午饭花了三十五块"));
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(SmartQuickNotifierTest, PrefillModeHandsTheBillBackAndBooksNothing)
{
    open([](SmartQuickNotifier& p) { p.setPrefillMode(true); });
    QSignalSpy handed(panel.get(), &SmartQuickNotifier::prefilled);
    parseText(sqn("从微信转到支付宝 200"));
    ASSERT_TRUE(panel->single().hasDraft) << error().toStdString();
    // The type is chosen by hand, so the hand-over below does not depend on whether the parser
    // took the text for a transfer.
    panel->chooseType(2);
    panel->chooseAccount(wechat);
    panel->chooseToAccount(alipay);
    EXPECT_EQ(panel->review().confirmText, sqn("填入记账单"));
    await(panel->confirmSingle());
    ASSERT_EQ(handed.size(), 1);
    const auto value = handed[0][0].value<quick_entry::SmartQuickPrefillValue>();
    EXPECT_EQ(value.type, 2);
    // A transfer has no category, and -1 stands for that in the value handed to the host, next to
    // the two accounts.
    EXPECT_EQ(value.categoryId, -1);
    EXPECT_EQ(value.assetId, wechat);
    EXPECT_EQ(value.toAssetId, alipay);
    EXPECT_EQ(value.amount, sqn("200.00"));
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(panel->single().hasDraft); // the host closes; the form stays

    // "填入" on a candidate without account hands the batch default.
    parseText(sqn("2026年3月\n美团外卖\n-25.50\n03-02 12:10\n工资\n+8000.00"));
    ASSERT_EQ(panel->candidates().items.size(), 2);
    panel->candidateModel()->setBatchDefaultAssetId(alipay);
    panel->candidateModel()->fill(0);
    // The spy has counted since the first hand-over, so this bill is the second entry. It comes
    // through the panel's own signal, although the fill was asked of the list model.
    ASSERT_EQ(handed.size(), 2);
    const auto filled = handed[1][0].value<quick_entry::SmartQuickPrefillValue>();
    // The candidate has no account of its own, so the batch default goes with it; this is the one
    // way 支付宝 can get into this value.
    EXPECT_EQ(filled.assetId, alipay);
    EXPECT_EQ(filled.categoryId, food);
    EXPECT_EQ(filled.amount, sqn("25.50"));
    EXPECT_TRUE(records().empty());
}

TEST_F(SmartQuickNotifierTest, TheCandidateListIsBookedFromThePanel)
{
    open();
    parseText(sqn("2026年3月\n美团外卖\n-25.50\n03-02 12:10\n工资\n+8000.00"));
    // The model belongs to the panel, so this pointer is good only until the next open() and is
    // not used after it.
    SmartCandidateListModel* list = panel->candidateModel();
    ASSERT_EQ(list->count(), 2);

    // Nothing ticked: the panel's error, nothing booked.
    list->setSelected(0, false);
    list->setSelected(1, false);
    await(panel->confirmCandidates());
    // The model's outcome reaches the user as the panel's error banner, the same one a failed
    // parse uses.
    EXPECT_EQ(error(), sqn("请至少勾选一笔需要入账的记录"));
    EXPECT_TRUE(records().empty());

    list->setSelected(0, true);
    list->setBatchDefaultAssetId(wechat);
    EXPECT_EQ(list->batchButtonText(), sqn("批量入账 (1)"));
    await(panel->confirmCandidates());
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(info(), sqn("已成功批量入账 1 笔账单"));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].assetId, wechat);
    ASSERT_EQ(list->count(), 1);
    // One candidate is still waiting, so the text it came from stays. It goes only when the last
    // one has been booked.
    EXPECT_FALSE(panel->inputText().isEmpty());
    EXPECT_FALSE(panel->submitting());

    // All booked: the section goes and the input is cleared.
    list->setSelected(0, true);
    await(panel->confirmCandidates());
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(panel->inputText(), QString());
    EXPECT_EQ(records().size(), 2u);

    // On the page the host completes instead, and the list stays.
    open([](SmartQuickNotifier& p) { p.setCompletesHost(true); });
    QSignalSpy completed(panel.get(), &SmartQuickNotifier::completed);
    parseText(sqn("2026年3月\n美团外卖\n-25.50\n03-02 12:10\n工资\n+8000.00"));
    await(panel->confirmCandidates());
    EXPECT_EQ(completed.size(), 1);
    // Two records from before and two from this list, whose candidates are ticked from the start.
    EXPECT_EQ(records().size(), 4u);
}

TEST(SmartQuickVoiceButton, ShownOnlyWhereSpeechWorks)
{
    using recognition::SpeechEngineMode;
    // Read by case: the offline engine is hidden on a desktop even when it reports itself
    // available. The HTTP engine needs a configuration and is hidden when known to be unavailable.
    // While the availability is still unknown, a configured one is hidden on a desktop and shown
    // elsewhere.
    const struct {
        SpeechEngineMode mode;
        bool configured;
        std::optional<bool> available;
        bool desktop;
        bool hostBridge;
        bool shown;
    } cases[] = {
        {SpeechEngineMode::nativeOffline, false, true, true, true, false}, // the default engine on this desktop
        {SpeechEngineMode::nativeOffline, false, true, false, true, true},
        {SpeechEngineMode::nativeOffline, false, std::nullopt, true, false, false},
        {SpeechEngineMode::nativeOffline, false, std::nullopt, false, false, true},
        {SpeechEngineMode::customHttp, false, true, true, true, false},
        {SpeechEngineMode::customHttp, true, true, true, true, true},
        {SpeechEngineMode::customHttp, true, false, false, true, false},
        {SpeechEngineMode::customHttp, true, std::nullopt, true, true, false},
        {SpeechEngineMode::customHttp, true, std::nullopt, false, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(smartQuickVoiceAvailable(c.mode, c.configured, c.available, c.desktop, c.hostBridge), c.shown)
            << int(c.mode) << c.configured << c.available.value_or(-1) << c.desktop << c.hostBridge;
}

} // namespace zm::test
