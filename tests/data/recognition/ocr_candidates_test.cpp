// OcrService's engines and candidates on a real ledger file: the engine the
// settings choose (and a fresh one after a save), the native engine over a
// host stand-in, the book resolution, the AI fallback and its gates, the
// learned rules, hints and defaults, and the one-command booking with its
// refusals, replay, conflict and all-or-nothing rollback.
#include "data/recognition/ocr_service.h"

#include "core/sha256.h"
#include "data/db/preferences.h"
#include "data/ledger/ledger_service.h"
#include "domain/auto_bill/ai_bill_parser.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::recognition;
using auto_bill::SmartBillParseResult;

namespace {

// An AI client that answers what the test set and counts the questions.
class CountingAiClient : public auto_bill::AiBillParserClient {
public:
    QList<SmartBillParseResult> bills;
    // While set, parseText throws it instead of answering. The call is counted and its names are
    // recorded first, so a test can tell a refused question from one that was never asked.
    std::optional<Failure> failure;
    // A merchant line and an amount line, which the local parser can read: the image test expects
    // one bill of 25.50 from it.
    QString imageText = QStringLiteral("美团外卖\n-25.50");
    int parseCalls = 0;
    int imageCalls = 0;
    QStringList lastCategoryNames;
    QStringList lastAssetNames;

    QCoro::Task<QList<SmartBillParseResult>> parseText(QString, auto_bill::AiBillParserConfig, qint64,
                                                       QStringList categoryNames, QStringList assetNames) override
    {
        ++parseCalls;
        lastCategoryNames = categoryNames;
        lastAssetNames = assetNames;
        if (failure)
            throw *failure;
        // Returns a copy, so the same answer stands for later calls until the test changes it.
        co_return QList<SmartBillParseResult>(bills);
    }
    QCoro::Task<QString> transcribeImage(QByteArray, auto_bill::AiBillParserConfig, QString) override
    {
        ++imageCalls;
        co_return QString(imageText);
    }
    QCoro::Task<QString> testConnection(auto_bill::AiBillParserConfig) override { co_return QString(); }
};

// Units are hundredths: 1200 is 12.00. Type 0 is an expense, 1 an income and 2 a transfer. Without
// a currency argument the field stays empty.
SmartBillParseResult aiBill(qint64 type, qint64 units, const char* remark, std::optional<QString> currency = {})
{
    SmartBillParseResult bill;
    bill.type = type;
    bill.amount = Money(units);
    bill.timeMs = localMs(2026, 12, 24, 8);
    bill.remark = QString::fromUtf8(remark);
    bill.rawText = bill.remark;
    bill.currency = std::move(currency);
    bill.confidence = auto_bill::SmartBillConfidence::high;
    bill.source = QStringLiteral("ai");
    return bill;
}

// One row of the record table as records() reads it. A null number becomes 0 and a null text
// becomes empty, so the -1 which a booking without an account shows in assetId is a value stored
// in the table, not a fallback.
struct RecordRow {
    qint64 type = 0;
    qint64 amount = 0;
    qint64 categoryId = 0;
    qint64 assetId = 0;
    qint64 time = 0;
    QString remark;
    QString extra;
};

// Members initialise in the order they are declared, and the order matters: the zone comes before
// the local times, the folder before the file in it, and the database, AI client and credentials
// before the service that is given them.
class OcrCandidatesTest : public ::testing::Test {
public:
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    qint64 now = localMs(2026, 12, 25, 10, 31, 30);
    // The clock captures the fixture and reads `now` at each call, so the database sees a changed
    // `now` without being reopened.
    std::shared_ptr<db::AppDatabase> database = [this] {
        db::DatabaseOptions options;
        options.clock = [this] { return now; };
        return std::make_shared<db::AppDatabase>(dir.file(QStringLiteral("ledger.db")), options);
    }();
    std::shared_ptr<CountingAiClient> ai = std::make_shared<CountingAiClient>();
    std::shared_ptr<platform::InMemoryCredentialStore> credentials =
        std::make_shared<platform::InMemoryCredentialStore>();
    // The service gets the fixture's own AI client, so a test that sets ai->bills or ai->failure
    // later still steers it. The null argument is the host bridge, which
    // NativeEngineOverAHostStandIn supplies instead.
    OcrService service{database, std::make_shared<ledger::LedgerService>(database), {}, nullptr, ai, credentials};

    // Changes the tables directly, past the service and its checks, to set up states. The lambda
    // may capture by reference because await ends the write before exec returns.
    void exec(const QString& sql, const db::SqlArgs& args = {})
    {
        await(database->write([&](db::Connection& c) { c.execute(sql, args); }));
    }
    // The query must name its column v. No row and a null value both give -1, so a lookup that
    // finds nothing shows up as an id of -1 instead of failing here.
    qint64 scalar(const QString& sql, const db::SqlArgs& args = {})
    {
        return await(database->read([&](db::Connection& c) {
            const auto rows = c.select(sql, args);
            return rows.empty() ? qint64(-1) : rows.front().intValue(u"v").value_or(-1);
        }));
    }
    // Writes the preference directly, with the reader enabled but image use left at its default.
    // No request goes to the address, since the fixture's client answers without looking at the
    // config.
    void configureAi()
    {
        auto_bill::AiBillParserConfig config;
        config.enabled = true;
        config.baseUrl = QStringLiteral("http://127.0.0.1:9/v1");
        config.model = QStringLiteral("m");
        const QString text = auto_bill::encodeAiBillParserDocument(config, {}, {});
        await(database->write([&](db::Connection& c) { db::writePreference(c, db::prefs::aiBillParserConfig, text); }));
    }
    // Finds hidden categories too, which lets a test hide one by name and still compare ids
    // afterwards.
    qint64 categoryId(const char* name, qint64 bookId = 1)
    {
        return scalar(QStringLiteral("SELECT id AS v FROM record_category WHERE name = ?1 AND account_book_id = ?2"),
                      {QString::fromUtf8(name), bookId});
    }
    void rule(const char* keyword, const QString& mapInfo)
    {
        exec(QStringLiteral("INSERT INTO auto_map (key, map_info) VALUES (?1, ?2)"),
             {QString::fromUtf8(keyword), mapInfo});
    }
    // Sorted by time and then by rowid: candidates of one batch often share a time, and the rowid
    // then keeps them in the order they were inserted, so that rows[i] can be matched with its
    // candidate.
    QList<RecordRow> records()
    {
        return await(database->read([](db::Connection& c) {
            QList<RecordRow> out;
            for (const auto& r : c.select(QStringLiteral(
                     "SELECT type, money_minor AS amount, record_cat_id AS category_id, asset_id, record_time, "
                     "remark, extra_info AS extra FROM record ORDER BY record_time, rowid")))
                out.append({r.intValue(u"type").value_or(0), r.intValue(u"amount").value_or(0),
                            r.intValue(u"category_id").value_or(0), r.intValue(u"asset_id").value_or(0),
                            r.intValue(u"record_time").value_or(0), r.textValue(u"remark").value_or(QString()),
                            r.textValue(u"extra").value_or(QString())});
            return out;
        }));
    }
    // Takes a LIKE pattern: "%" counts the whole journal, "ocr-rec:%" the commands of single
    // records, and a plain id such as "bad" just that command.
    qint64 journalRows(const QString& like)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) AS v FROM zm_write_command WHERE command_id LIKE ?1"), {like});
    }
    // A valid expense by default, with no account, category or currency set, so that a test adds
    // just the field it is about. The record time is the same for all of them.
    OcrBillCandidate candidate(qint64 units, int type = 0, const char* remark = "午餐")
    {
        OcrBillCandidate c;
        c.type = type;
        c.money = Money(units);
        c.recordTime = localMs(2026, 12, 20, 12);
        c.title = QString::fromUtf8(remark);
        c.remark = c.title;
        return c;
    }
    // Lets deliveries that are still under way finish, then runs the events they queued, while the
    // objects they refer to are still alive.
    void settle()
    {
        await(database->waitUntilDelivered());
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(OcrCandidatesTest, EngineFollowsTheSettings)
{
    OcrEndpointConfig config;
    // The mode asks for the native engine, yet the service has no recogniser to offer, so the
    // saved endpoint is used and the HTTP engine is expected.
    config.mode = OcrModePreference::nativeOffline;
    config.endpointUrl = QStringLiteral("https://ocr.example.com/v1");
    await(service.saveConfig(QStringLiteral("s1"), config));
    OcrProviderPtr engine = await(service.getProvider());
    EXPECT_EQ(engine->id(), QStringLiteral("configurable_http"));
    EXPECT_EQ(engine->statusLabel(), QStringLiteral("已配置"));
    EXPECT_TRUE(engine->isConfigured());

    // Native offline without an endpoint: this desktop has no recogniser.
    await(service.clearConfig(QStringLiteral("c1")));
    // The engine is asked for again after each change of settings; the pointer from before is the
    // engine chosen under the old ones.
    engine = await(service.getProvider());
    EXPECT_EQ(engine->id(), QStringLiteral("unconfigured"));
    EXPECT_EQ(engine->statusLabel(), QStringLiteral("未配置"));
    EXPECT_FAILURE(await(engine->recognizeImage(QByteArray("png"))), unsupportedCapability,
                   "OCR 服务未配置：请先配置 HTTP OCR 接口地址，或直接粘贴账单文本进行解析");

    // AI vision needs the AI reader allowed for images.
    configureAi();
    // Starting from an empty config drops any endpoint, so the unconfigured engine that follows is
    // due to the image gate alone and no HTTP engine could stand in.
    config = {};
    config.mode = OcrModePreference::aiVision;
    await(service.saveConfig(QStringLiteral("s2"), config));
    engine = await(service.getProvider());
    EXPECT_EQ(engine->id(), QStringLiteral("unconfigured"));
    EXPECT_FAILURE(await(engine->recognizeImage(QByteArray("png"))), unsupportedCapability,
                   "OCR 服务未配置：请先配置 HTTP OCR 接口地址，或直接粘贴账单文本进行解析");
    // Reads the stored document back and turns on one flag, so the address and model written by
    // configureAi() stay and the flag alone explains the change of engine.
    auto_bill::AiBillParserConfig aiConfig = auto_bill::AiBillParserConfig::parse(
        await(database->read([](db::Connection& c) { return db::readPreference(c, db::prefs::aiBillParserConfig); })));
    aiConfig.useForImages = true;
    const QString text = auto_bill::encodeAiBillParserDocument(aiConfig, {}, {});
    await(database->write([&](db::Connection& c) { db::writePreference(c, db::prefs::aiBillParserConfig, text); }));
    engine = await(service.getProvider());
    EXPECT_EQ(engine->id(), QStringLiteral("ai_vision"));
    EXPECT_EQ(await(engine->recognizeImage(QByteArray("png"), QStringLiteral("a.png"))), ai->imageText);

    // The image path hands the engine's text to the candidates.
    const auto [recognised, candidates] = await(service.recognizeImageToCandidates(QByteArray("png"), std::nullopt));
    EXPECT_EQ(recognised, ai->imageText);
    ASSERT_EQ(candidates.size(), 1);
    // "-25.50" becomes 2550 hundredths; the minus sign goes into the type and not into the amount.
    EXPECT_EQ(candidates[0].money, Money(2550));
    EXPECT_EQ(candidates[0].categoryId, categoryId("餐饮"));
}

TEST_F(OcrCandidatesTest, WatchDeliversANewEngineAfterASave)
{
    QStringList ids;
    QStringList errors;
    // The error callback turns an exception into text, so the wait below ends on an engine or an
    // error, whichever comes first, and the assertion can print the cause.
    auto subscription = service.watchProvider([&](OcrProviderPtr engine) { ids << engine->id(); },
                                              [&](std::exception_ptr e) {
                                                  try {
                                                      std::rethrow_exception(e);
                                                  } catch (const Failure& failure) {
                                                      errors << failure.message();
                                                  } catch (...) {
                                                      errors << QStringLiteral("not a Failure");
                                                  }
                                              });
    // The first delivery reads the rows and resolves the key; a loaded two-core
    // run has taken longer than the default 5 s for it. The new file's seed
    // preferences can land while that first read runs: the watch then runs
    // again and the same engine comes twice before the save.
    ASSERT_TRUE(waitUntil([&] { return !ids.isEmpty() || !errors.isEmpty(); }, 60000));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u' ').toStdString();
    // Looks at the last id and not at the count, since a repeated first delivery is allowed.
    EXPECT_EQ(ids.back(), QStringLiteral("unconfigured")) << ids.join(u' ').toStdString();
    OcrEndpointConfig config;
    config.mode = OcrModePreference::customHttp;
    config.endpointUrl = QStringLiteral("http://127.0.0.1:8080/ocr");
    await(service.saveConfig(QStringLiteral("s1"), config));
    EXPECT_TRUE(waitUntil([&] { return ids.back() == u"configurable_http"; }, 60000)) << ids.join(u' ').toStdString();
    // Ending the watch first and settling after it lets queued work run out while the two lists
    // captured by reference still exist.
    subscription.reset();
    settle();
}

TEST_F(OcrCandidatesTest, NativeEngineOverAHostStandIn)
{
    auto bridge = std::make_shared<auto_bill::InMemoryAutoBillBridge>();
    OcrEngineParts parts;
    // This flag makes the service offer the native engine; whether the host can really recognise
    // shows when an image is handed over. That is why the engine reports itself ready below and
    // still refuses the image.
    parts.offlineImageRecognition = true;
    OcrService native{database, std::make_shared<ledger::LedgerService>(database), {}, bridge, ai, credentials, parts};
    // No settings were saved in this test, so the native engine is also what the default mode
    // leads to when the host has one.
    const OcrProviderPtr engine = await(native.getProvider());
    EXPECT_EQ(engine->id(), QStringLiteral("native_offline"));
    EXPECT_EQ(engine->statusLabel(), QStringLiteral("本机离线引擎（免费就绪）"));
    // The empty image is refused before the bridge is asked: this bridge would otherwise give the
    // unsupported-device message expected next.
    EXPECT_FAILURE(await(engine->recognizeImage({})), validation, "所选图片内容为空");
    // The in-memory bridge is a host without the recogniser.
    EXPECT_FAILURE(await(engine->recognizeImage(QByteArray("png"))), unsupportedCapability,
                   "当前设备不支持本机离线识图，请改用自定义接口或直接粘贴账单文本");

    // A host that recognises, here nothing.
    class BlankHost final : public auto_bill::InMemoryAutoBillBridge {
    public:
        // Reports a successful run whose text is two spaces. Blank text has to count as nothing
        // found, or an empty reading would go on to the bill parser.
        QCoro::Task<auto_bill::OfflineOcrResult> recognizeImageOffline(QByteArray, QString) override
        {
            co_return auto_bill::OfflineOcrResult{true, QStringLiteral("  ")};
        }
    };
    // Builds the engine directly from the host, so neither the service nor its settings take part
    // in this check.
    const OcrProviderPtr blank = nativeOfflineOcrProvider(std::make_shared<BlankHost>());
    EXPECT_FAILURE(await(blank->recognizeImage(QByteArray("png"))), validation,
                   "未在图片中识别到文字，请换一张更清晰的截图");
}

TEST_F(OcrCandidatesTest, BookResolution)
{
    // Book 1 goes, the current book is text, a later book remains.
    const qint64 second = buildLedger(database, [](LedgerBuilder& b) { return b.book(QStringLiteral("旅行")); });
    const qint64 third = buildLedger(database, [](LedgerBuilder& b) { return b.book(QStringLiteral("家")); });
    await(database->write(
        [](db::Connection& c) { db::writePreference(c, db::prefs::currentBookId, QStringLiteral("abc")); }));
    // An existing book that is asked for wins over the preference. Without one, the preference
    // "abc" is no number and is passed over, which leads to book 1.
    EXPECT_EQ(await(service.resolveBook(third)).id, third);
    EXPECT_EQ(await(service.resolveBook(std::nullopt)).id, 1);
    exec(QStringLiteral("DELETE FROM account_book WHERE id = 1"));
    EXPECT_EQ(await(service.resolveBook(std::nullopt)).id, second);
    // An unknown id does not fail: it falls back just as no id does, here to the earlier of the
    // two books that remain.
    EXPECT_EQ(await(service.resolveBook(99)).id, second);

    // With no book left there is nothing to fall back to, and resolving, parsing and booking all
    // refuse with the same message, even for text and candidates that are otherwise valid.
    exec(QStringLiteral("DELETE FROM account_book"));
    EXPECT_FAILURE(await(service.resolveBook(std::nullopt)), validation, "当前尚无可用账本");
    EXPECT_FAILURE(await(service.parseTextToCandidates(QStringLiteral("美团外卖\n-25.50"), std::nullopt)), validation,
                   "当前尚无可用账本");
    EXPECT_FAILURE(await(service.confirmCandidates(std::nullopt, {candidate(100)}, QStringLiteral("b"), std::nullopt)),
                   validation, "当前尚无可用账本");
}

TEST_F(OcrCandidatesTest, AiFallbackAndItsGates)
{
    // The local parser finds no bill in this text, which is the condition for asking the AI reader
    // at all.
    const QString unreadable = QStringLiteral("随便写点什么");
    // Without the AI reader set up nothing is asked.
    EXPECT_TRUE(await(service.parseTextToCandidates(unreadable, std::nullopt)).isEmpty());
    EXPECT_EQ(ai->parseCalls, 0);

    configureAi();
    // The transfer in the middle is there to be dropped: two of the three bills come back.
    ai->bills = {aiBill(0, 1200, "咖啡"), aiBill(2, 500, "转账"), aiBill(1, 30000, "工资", QStringLiteral("USD"))};
    const auto got = await(service.parseTextToCandidates(unreadable, std::nullopt));
    EXPECT_EQ(ai->parseCalls, 1);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].index, 0);
    EXPECT_EQ(got[0].remark, QStringLiteral("咖啡"));
    // The index keeps the place in the reader's answer, so the income is 2 although it is the
    // second candidate returned.
    EXPECT_EQ(got[1].index, 2);
    EXPECT_EQ(got[1].type, 1);
    EXPECT_EQ(got[1].currency, QStringLiteral("USD"));
    EXPECT_EQ(got[1].categoryId, categoryId("工资"));
    // The reader hears the visible categories and the usable accounts.
    EXPECT_TRUE(ai->lastCategoryNames.contains(QStringLiteral("餐饮")));
    EXPECT_TRUE(ai->lastCategoryNames.contains(QStringLiteral("工资")));

    // Blank text, a verification code and allowAi false never ask.
    for (const QString& text :
         {QStringLiteral(" \n "), QStringLiteral("【某某银行】您的验证码为123456，5分钟内有效，请勿泄露。")})
        EXPECT_TRUE(await(service.parseTextToCandidates(text, std::nullopt)).isEmpty());
    EXPECT_FALSE(await(service.parseTextToCandidates(unreadable, std::nullopt, false)).size());
    // The counter runs through the whole test: it is still 1 after the blank text, the
    // verification code and the call with allowAi false.
    EXPECT_EQ(ai->parseCalls, 1);

    // A refusal of the reader gives no candidates.
    ai->failure = Failure(FailureCode::remoteUnavailable, QStringLiteral("AI 接口请求失败（HTTP 500）"));
    EXPECT_TRUE(await(service.parseTextToCandidates(unreadable, std::nullopt)).isEmpty());
    // The count rises to 2, so the reader was asked and its failure was swallowed; an empty list
    // alone would not tell this from a closed gate.
    EXPECT_EQ(ai->parseCalls, 2);
}

TEST_F(OcrCandidatesTest, RulesHintsAndDefaults)
{
    const auto [cash, cmb, otherBookCash, twoId] = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 two = b.book(QStringLiteral("旅行"));
        // Its name is the beginning of 招商银行, which makes it the second account that the payment
        // method with a card tail can fit at the end of the test.
        b.account(QStringLiteral("招商"));
        // C++ does not fix the order in which these arguments run, so the ids of the accounts say
        // nothing about their order here.
        return std::make_tuple(b.account(QStringLiteral("现金")), b.account(QStringLiteral("招商银行")),
                               b.account(QStringLiteral("旅行现金")), two);
    });
    // Binds the account to the second book, while the text below is parsed for book 1. The rule
    // for 地铁 names this account and must not bring it in.
    exec(QStringLiteral("INSERT INTO asset_book (asset_id, book_id) VALUES (?1, ?2)"), {otherBookCash, twoId});
    const qint64 traffic = categoryId("交通");
    const qint64 bonus = categoryId("奖金");
    // Hides the category that the 地铁 rule points to, so both of its targets are unusable at once.
    exec(QStringLiteral("UPDATE record_category SET is_hide = 1 WHERE id = ?1"), {categoryId("运动")});
    rule("星巴克",
         QStringLiteral(R"({"mapCategoryId":%1,"mapAssetId":%2,"recordType":1,"remark":"咖啡报销"})")
             .arg(bonus)
             .arg(cash));
    rule("地铁", QStringLiteral(R"({"mapCategoryId":%1,"mapAssetId":%2})").arg(categoryId("运动")).arg(otherBookCash));
    rule("公交", QStringLiteral(R"({"recordType":2})"));

    // Five pairs of a name and an amount. The first three each meet one rule, 午餐 meets none but
    // has a category hint, and the last has neither.
    const QString text = QStringLiteral("星巴克\n-36.00\n地铁\n-4.00\n公交\n-2.00\n午餐\n-15.00\n某某商店\n-9.00");
    const auto got = await(service.parseTextToCandidates(text, std::nullopt));
    ASSERT_EQ(got.size(), 5);
    // A rule sets the type, category, account and remark.
    EXPECT_EQ(got[0].type, 1);
    // The rule's type and category belong together: 奖金 is an income category, and the rule's type
    // 1 overrides the expense that "-36.00" stands for.
    EXPECT_EQ(got[0].categoryId, bonus);
    EXPECT_EQ(got[0].assetId, cash);
    EXPECT_EQ(got[0].remark, QStringLiteral("咖啡报销"));
    // The rule's remark replaces the remark alone; the title keeps the name that was read.
    EXPECT_EQ(got[0].title, QStringLiteral("星巴克"));
    // A hidden category and another book's account give way to the hints.
    EXPECT_EQ(got[1].categoryId, traffic);
    // Unlike the category, the account gets no replacement: it stays empty and is left to the user
    // or to the default account at booking.
    EXPECT_FALSE(got[1].assetId);
    EXPECT_EQ(got[1].remark, QStringLiteral("地铁"));
    // A transfer type of a rule is ignored.
    EXPECT_EQ(got[2].type, 0);
    // Ignoring the type does not spoil the candidate: it stays an expense by its minus sign, and
    // the hint finds 交通.
    EXPECT_EQ(got[2].categoryId, traffic);
    // The hint "餐饮" finds the visible 餐饮; no hint, the first visible.
    EXPECT_EQ(got[3].categoryId, categoryId("餐饮"));
    EXPECT_EQ(got[4].categoryId, categoryId("餐饮"));

    // Without a visible 餐饮 the first visible expense category.
    exec(QStringLiteral("UPDATE record_category SET is_hide = 1 WHERE id = ?1"), {categoryId("餐饮")});
    const auto hidden = await(service.parseTextToCandidates(QStringLiteral("午餐\n-15.00"), std::nullopt));
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_EQ(hidden[0].categoryId, categoryId("购物"));

    // A payment method names an account; one that fits two accounts while
    // naming a card tail names none.
    const auto page = [&](const char* method) {
        const auto found = await(service.parseTextToCandidates(
            QStringLiteral("某某店\n-9.00\n支付方式 %1\n交易单号 1").arg(QString::fromUtf8(method)), std::nullopt));
        // An EXPECT, since an ASSERT cannot be used in a lambda that returns a value. On an empty
        // list value(0) gives a default candidate instead of reading out of range.
        EXPECT_EQ(found.size(), 1);
        return found.value(0).assetId;
    };
    EXPECT_EQ(page("招商银行"), cmb);
    // "招商银行尾号1234" contains both 招商 and 招商银行. With a card tail the choice is left open, while the
    // exact name in the line before decides for one account.
    EXPECT_EQ(page("招商银行尾号1234"), std::nullopt);
}

TEST_F(OcrCandidatesTest, BookingWritesEachRecordUnderItsOwnId)
{
    const qint64 cash =
        buildLedger(database, [](LedgerBuilder& b) { return b.account(QStringLiteral("现金"), 100000); });
    // The heading supplies the year that "03-02 12:10" lacks, so the first bill is dated
    // 2026-03-02 12:10. The other two have no date of their own, and the booked income is expected
    // at the clock's time.
    auto list = await(service.parseTextToCandidates(
        QStringLiteral("2026年3月\n美团外卖\n-25.50\n03-02 12:10\n工资\n+8000.00\n滴滴\n-12.00"), std::nullopt));
    ASSERT_EQ(list.size(), 3);
    list[1] = list[1].copyWith({.assetId = cash});
    // Stays in the list to show that an unticked candidate is passed over: three go in and two ids
    // come back.
    list[2] = list[2].copyWith({.selected = false});

    // A batch with nothing ticked is refused and does not count as an empty success.
    EXPECT_FAILURE(await(service.confirmCandidates(std::nullopt, {list[2]}, QStringLiteral("b0"), std::nullopt)),
                   validation, "请至少勾选一条需要入账的识别记录");

    const QStringList ids = await(service.confirmCandidates(std::nullopt, list, QStringLiteral("b1"), std::nullopt));
    ASSERT_EQ(ids.size(), 2);
    const auto rows = records();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].type, 0);
    EXPECT_EQ(rows[0].amount, 2550);
    EXPECT_EQ(rows[0].categoryId, categoryId("餐饮"));
    EXPECT_EQ(rows[0].assetId, -1);
    // March sorts before the December clock time, which is why the meal is rows[0] and the salary
    // rows[1].
    EXPECT_EQ(rows[0].time, localMs(2026, 3, 2, 12, 10));
    EXPECT_EQ(rows[1].type, 1);
    EXPECT_EQ(rows[1].amount, 800000);
    EXPECT_EQ(rows[1].categoryId, categoryId("工资"));
    EXPECT_EQ(rows[1].assetId, cash);
    EXPECT_EQ(rows[1].time, now);
    // Each booked record has a journal row of its own. The literals pin how its id is derived from
    // the batch; a change of that derivation would give the same candidate a different id, so it
    // must fail here.
    for (const char* suffix : {"7fd36490f250f9a747072133a9eaceabfa33c47383563a3c52f8a8dd24c35ead",
                               "bceff91cd35f1e5c4a7a0958196c6f20ce03093ed6f8fe2845e5d3da08fa304b"})
        EXPECT_EQ(journalRows(QStringLiteral("ocr-rec:") + QString::fromLatin1(suffix)), 1) << suffix;
    // The batch's journal row holds both ids as a JSON list in candidate order, which is what a
    // replay needs to answer. The comparison runs in SQL and gives 1 for equal, 0 for different
    // and -1 for no row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT result_id = ?1 AS v FROM zm_write_command WHERE command_id = 'b1'"),
                     {QStringLiteral("[\"%1\",\"%2\"]").arg(ids[0], ids[1])}),
              1);

    // A replay returns the ids and writes nothing; a changed remark conflicts.
    const qint64 journalBefore = journalRows(QStringLiteral("%"));
    // The command id and content are both unchanged, so the stored ids come back. Comparing the
    // size of the whole journal also rules out a new row under some other id.
    EXPECT_EQ(await(service.confirmCandidates(std::nullopt, list, QStringLiteral("b1"), std::nullopt)), ids);
    EXPECT_EQ(records().size(), 2);
    EXPECT_EQ(journalRows(QStringLiteral("%")), journalBefore);
    // One changed field under the used id is enough for a conflict; returning the old ids would
    // hide that the new remark was not booked.
    list[0] = list[0].copyWith({.remark = QStringLiteral("外卖")});
    EXPECT_FAILURE(await(service.confirmCandidates(std::nullopt, list, QStringLiteral("b1"), std::nullopt)), conflict,
                   "同一提交标识的内容发生变化");
}

TEST_F(OcrCandidatesTest, ARefusedCandidateLeavesNothingOfTheBatch)
{
    const auto [cash, loan, hidden, otherBook] = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 two = b.book(QStringLiteral("旅行"));
        const qint64 other = b.account(QStringLiteral("旅行卡"));
        b.connection().execute(QStringLiteral("INSERT INTO asset_book (asset_id, book_id) VALUES (?1, ?2)"),
                               {other, two});
        const qint64 h = b.account(QStringLiteral("旧卡"));
        // Status 1 hides the account. The last part of the test sets it back to 0 and the same
        // account is accepted.
        b.accountStatus(h, 1);
        const qint64 l = b.account(QStringLiteral("借款"));
        b.connection().execute(QStringLiteral("UPDATE asset SET type = 4 WHERE id = ?1"), {l});
        return std::make_tuple(b.account(QStringLiteral("现金")), l, h, other);
    });
    const auto withAccount = [&](qint64 id) { return candidate(300).copyWith({.assetId = id}); };
    OcrBillCandidate overDiscount = candidate(300);
    // One hundredth above the amount of 300, the smallest discount that must be refused.
    // DefaultAccountAndCategoryChoice books the equal case.
    overDiscount.discount = Money(301);

    struct Case {
        const char* name;
        OcrBillCandidate third;
        FailureCode code;
        QString message;
    };
    // The bad candidate is third in each batch, so each message names number 3. 8888888888801
    // hundredths are 88888888888.01, just 0.01 above the limit in the message.
    const std::vector<Case> cases = {
        {"zero", candidate(0), FailureCode::validation, QStringLiteral("第 3 条记录金额须大于 0")},
        {"above the keypad", candidate(8888888888801), FailureCode::validation,
         QStringLiteral("第 3 条记录金额不能超过 88888888888.00")},
        {"loan account", withAccount(loan), FailureCode::validation,
         QStringLiteral("第 3 条记录所选账户不可用或未绑定到当前账本")},
        {"hidden account", withAccount(hidden), FailureCode::validation,
         QStringLiteral("第 3 条记录所选账户不可用或未绑定到当前账本")},
        {"other book's account", withAccount(otherBook), FailureCode::validation,
         QStringLiteral("第 3 条记录所选账户不可用或未绑定到当前账本")},
        {"missing account", withAccount(9999), FailureCode::validation,
         QStringLiteral("第 3 条记录所选账户不可用或未绑定到当前账本")},
        {"discount above the amount", overDiscount, FailureCode::validation,
         QStringLiteral("第 3 条记录优惠金额不能大于账单金额")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two valid candidates come first, so a booking that wrote record by record without
        // undoing would leave them behind.
        const QList<OcrBillCandidate> batch{candidate(100).copyWith({.assetId = cash}), candidate(200), c.third};
        expectFailure(
            [&] { await(service.confirmCandidates(std::nullopt, batch, QStringLiteral("bad"), std::nullopt)); }, c.code,
            c.message);
        EXPECT_TRUE(records().isEmpty());
        EXPECT_EQ(journalRows(QStringLiteral("ocr-rec:%")), 0);
        // The refused command is not journaled either. The cases rely on it: all of them use the
        // id "bad" with different content, and a row left by one would turn the next into a
        // conflict.
        EXPECT_EQ(journalRows(QStringLiteral("bad")), 0);
    }
    // The first candidate's message counts from 1.
    EXPECT_FAILURE(await(service.confirmCandidates(std::nullopt, {candidate(0)}, QStringLiteral("one"), std::nullopt)),
                   validation, "第 1 条记录金额须大于 0");

    // A retry under the same id and payload runs again once the account
    // is usable.
    const QList<OcrBillCandidate> batch{candidate(100).copyWith({.assetId = cash}), candidate(200),
                                        withAccount(hidden)};
    // Changes the account and not the candidates, so the retry sends the same content as the
    // refused hidden-account case.
    exec(QStringLiteral("UPDATE asset SET status = 0 WHERE id = ?1"), {hidden});
    const QStringList ids = await(service.confirmCandidates(std::nullopt, batch, QStringLiteral("bad"), std::nullopt));
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(records().size(), 3);
    // All three records were journaled by the retry, which shows that the refusals before it left
    // no row that could be taken for a finished one.
    EXPECT_EQ(journalRows(QStringLiteral("ocr-rec:%")), 3);
}

TEST_F(OcrCandidatesTest, NoCategoryOfTheType)
{
    // No category of the type at all.
    exec(QStringLiteral("DELETE FROM record_category WHERE type = 1"));
    // The expense categories are still there, so the refusal shows that an income does not borrow
    // a category of the other type.
    EXPECT_FAILURE(
        await(service.confirmCandidates(std::nullopt, {candidate(100, 1)}, QStringLiteral("i"), std::nullopt)),
        validation, "第 1 条记录缺少有效收入分类");
    exec(QStringLiteral("DELETE FROM record_category WHERE type = 0"));
    EXPECT_FAILURE(await(service.confirmCandidates(std::nullopt, {candidate(100)}, QStringLiteral("e"), std::nullopt)),
                   validation, "第 1 条记录缺少有效支出分类");
}

TEST_F(OcrCandidatesTest, DefaultAccountAndCategoryChoice)
{
    const auto [cash, wallet] = buildLedger(database, [](LedgerBuilder& b) {
        return std::make_pair(b.account(QStringLiteral("现金")), b.account(QStringLiteral("钱包")));
    });
    const qint64 food = categoryId("餐饮");
    const qint64 shopping = categoryId("购物");
    exec(QStringLiteral("UPDATE record_category SET is_hide = 1 WHERE id = ?1"), {categoryId("交通")});
    OcrBillCandidate chosen = candidate(100).copyWith({.assetId = wallet, .categoryId = shopping});
    // 交通 has just been hidden. The candidate still carries its id, as it would if the category
    // were hidden between recognition and booking.
    OcrBillCandidate hiddenChoice = candidate(200).copyWith({.categoryId = categoryId("交通")});
    OcrBillCandidate incomeChoice = candidate(300).copyWith({.categoryId = categoryId("工资")});
    OcrBillCandidate equalDiscount = candidate(400);
    equalDiscount.discount = Money(400);
    // The last argument is the default account: it fills in where a candidate names none and
    // leaves the wallet of the first one alone.
    await(service.confirmCandidates(std::nullopt, {chosen, hiddenChoice, incomeChoice}, QStringLiteral("d1"), cash));
    const auto rows = records();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].assetId, wallet);
    EXPECT_EQ(rows[0].categoryId, shopping);
    // A hidden or other-type choice gives way to the first visible one.
    EXPECT_EQ(rows[1].assetId, cash);
    // The candidate is an expense, so the fallback looks among visible expense categories, where
    // 餐饮 comes first. The chosen income category of the third candidate is treated alike.
    EXPECT_EQ(rows[1].categoryId, food);
    EXPECT_EQ(rows[2].categoryId, food);

    // A discount equal to the amount hands 0.00 to the ledger, which books
    // it.
    await(service.confirmCandidates(std::nullopt, {equalDiscount}, QStringLiteral("d2"), std::nullopt));
    const auto after = records();
    ASSERT_EQ(after.size(), 4);
    // 400 - 400 = 0 is booked, while candidate(0) is refused in the test before: the check for
    // more than 0 is on the amount before the discount.
    EXPECT_EQ(after[3].amount, 0);
    EXPECT_EQ(after[3].remark, QStringLiteral("午餐"));
}

TEST_F(OcrCandidatesTest, ForeignCurrencies)
{
    const qint64 cash = buildLedger(database, [](LedgerBuilder& b) {
        b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
        return b.account(QStringLiteral("现金"));
    });
    // 12.00 with a discount of 2.00, and the currency given in its own field.
    OcrBillCandidate usd = candidate(1200).copyWith({.assetId = cash});
    usd.currency = QStringLiteral("USD");
    usd.discount = Money(200);
    // The currency field is left empty here and the dollars appear in the remark alone, so the
    // booking has to find the currency in the text.
    OcrBillCandidate named = candidate(700, 0, "午餐 7 美元").copyWith({.assetId = cash});
    await(service.confirmCandidates(std::nullopt, {usd, named}, QStringLiteral("fx"), std::nullopt));
    const auto rows = records();
    ASSERT_EQ(rows.size(), 2);
    // 10.00 USD net at 0.14 USD per CNY.
    EXPECT_EQ(rows[0].amount, 7143);
    const Json extra = Json::parse(rows[0].extra.toStdString());
    ASSERT_TRUE(extra.contains("curr")) << rows[0].extra.toStdString();
    EXPECT_EQ(extra["curr"]["sc"], "USD") << extra.dump();
    // The source amount is kept as text and before the discount: 1200, not the 1000 that was
    // converted.
    EXPECT_EQ(extra["curr"]["sm"], "1200") << extra.dump();
    EXPECT_EQ(Json::parse(rows[1].extra.toStdString())["curr"]["sc"], "USD") << rows[1].extra.toStdString();
    // 700 / 0.14 = 5000 exactly, so this row does not depend on rounding.
    EXPECT_EQ(rows[1].amount, 5000);

    // Without a USD rate the batch fails with the rate message.
    exec(QStringLiteral("UPDATE currency SET rate_to_anchor = '0' WHERE code = 'USD'"));
    // Written out as a try block because the message is checked just for naming the currency, not
    // word for word. ADD_FAILURE reports the case in which no exception comes.
    try {
        await(service.confirmCandidates(std::nullopt, {usd}, QStringLiteral("fx2"), std::nullopt));
        ADD_FAILURE() << "booked without a rate";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code(), FailureCode::validation);
        EXPECT_TRUE(failure.message().contains(QStringLiteral("USD"))) << failure.message().toStdString();
    }
    // Still the two records of the first batch: the missing rate stops the booking before any
    // record stays in the ledger.
    EXPECT_EQ(records().size(), 2);
}

} // namespace zm::test
