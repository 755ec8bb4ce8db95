// The evaluation of a spoken transcript over a real ledger file and the
// app-wide container: the texts of the outcomes that end it early, which
// reader wins (the AI on a loopback peer), what is booked at once and what
// is only offered for review, the undo with the spoken values, and a
// booking that stands when its notice's symbol cannot be read.
#include "features/quick_entry/voice_evaluation.h"

#include "data/recognition/loopback_chat_server.h"
#include "data/db/preferences.h"
#include "data/db/tables/record_table.h"
#include "platform/credential_store.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/backup/backup_public.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/shell_messages.h"
#include "support/ledger_builder.h"
#include "support/table_reads_refused.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace zm::test {
using namespace zm::quick_entry;

namespace {

// Builds the reply body the loopback peer sends. The bills go in as a string under
// choices[0].message.content, not as nested JSON, so dump() escapes their quotes and the reader
// has to parse twice: first the envelope, then the content.
QByteArray chatReply(const char* billsJson)
{
    const Json reply = {{"choices", {{{"message", {{"content", std::string(billsJson)}}}}}}};
    return QByteArray::fromStdString(reply.dump());
}

// Each test gets a fresh fixture, so the counters and hook results below start at zero and add up
// over all evaluations within one test. Expected counts therefore depend on how many evaluations
// came before them.
class VoiceEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The builder's lambda returns the three row ids as a tuple in the order food, wechat,
        // dollars; std::tie unpacks it in that order, so both sides must change together.
        std::tie(food, wechat, dollars) = buildLedger(database, [](LedgerBuilder& b) {
            b.currency(QStringLiteral("USD"), QStringLiteral("0.6"));
            const qint64 meals = b.category(ledger::kDefaultBookId, QStringLiteral("餐饮"));
            return std::tuple{meals, b.account(QStringLiteral("微信")),
                              b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")})};
        });
        scope = std::make_unique<fw::AppScope>(QList<fw::RouteDef>{}, QUrl(QStringLiteral("qrc:/not-found.qml")));
        // The database and the credential store are put in place before the service is first read
        // below, so that the service is built on this temporary file and the in-memory store
        // rather than on the platform's own credentials.
        fw::ScreenInputs::injectDatabase(scope->container(), database);
        scope->container()->setState(
            backupCredentialStoreProvider,
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::InMemoryCredentialStore>()));
        messages = new ShellMessages(scope.get());
        service = await(scope->container()->read(capture::autoBillServiceProvider));
        // Automatic confirmation is on from the start, so a test that expects a draft has to get
        // it from something else or switch this off itself.
        settings({.voiceAutoConfirmWhenComplete = true});
    }
    void TearDown() override
    {
        // Lets pending provider work finish before its container goes away. The wait is bounded
        // and its result ignored, so teardown goes on after three seconds in any case. The scope
        // is dropped before the database closes because its services work on that database.
        waitUntil([this] { return scope->container()->isIdle(); }, 3000);
        scope.reset();
        await(database->close());
    }

    // Every call starts from default settings, not from the ones saved last. A field left out
    // falls back to its default, so a test that changes one setting must repeat the others it
    // still needs. The shared writes counter gives each save in a test its own command id.
    void settings(const auto_bill::AutoBillSettingsChanges& changes)
    {
        await(service->configuration().saveSettings(QStringLiteral("settings-%1").arg(++writes),
                                                    auto_bill::AutoBillSettings().copyWith(changes)));
    }
    void rule(const QString& keyword, std::optional<qint64> account, std::optional<qint64> category,
              bool allowAutoConfirm = true)
    {
        await(service->configuration().saveRule(
            QStringLiteral("rule-%1").arg(++writes), std::nullopt, keyword,
            auto_bill::AutoMapInfo(account, category, 1, 0, std::nullopt, std::nullopt, allowAutoConfirm)));
    }
    // Points the AI reader at the loopback server, so requests can be counted and answers planned.
    // The key is a dummy value.
    void ai(bool fallbackOnly)
    {
        auto_bill::AiBillParserConfig c;
        c.enabled = true;
        c.baseUrl = server.baseUrl();
        c.model = QStringLiteral("gpt-4o-mini");
        c.apiKey = QStringLiteral("sk-test");
        c.fallbackOnly = fallbackOnly;
        await(service->configuration().saveAiParserConfig(QStringLiteral("ai-%1").arg(++writes), c));
    }

    // The hooks write into the fixture through this, so the fixture has to outlive any undo
    // started from a notice.
    VoiceEvaluationHooks hooks()
    {
        VoiceEvaluationHooks h;
        h.shouldAbort = [this]() -> QCoro::Task<bool> {
            ++abortChecks;
            // Runs before abort is read, with checks numbered from 1. A test can thus change the
            // state of the world at one exact point of an evaluation, and even the answer to that
            // same check.
            if (onAbortCheck)
                onAbortCheck(abortChecks);
            co_return abort;
        };
        // Hands out a new number on each call and is not reset between evaluations, so repeating a
        // transcript does not repeat its sequence.
        h.nextSequence = [this] { return sequence++; };
        h.onBooked = [this] { ++booked; };
        h.onUndone = [this](VoiceRestoredDraft d) { restored = d; };
        return h;
    }
    // Runs one evaluation to its end. An empty result means the bill was booked; otherwise the
    // outcome carries a draft or an error text. Without a messenger a null QPointer is passed.
    std::optional<VoicePromotedOutcome> evaluate(const QString& transcript, bool allowDirectSave = true,
                                                 bool withMessenger = true)
    {
        return await(evaluateTranscriptAndMaybeAutoBook(allowDirectSave,
                                                        withMessenger ? QPointer<ShellMessages>(messages) : nullptr,
                                                        ids, hooks(), transcript, scope->container()));
    }
    std::vector<db::LedgerRecord> records()
    {
        return await(database->read([](db::Connection& c) { return c.selectRows(db::RecordsTable()); }));
    }
    // Lists the command ids that start with the prefix, sorted by id and not by time. The prefix
    // goes into a LIKE pattern, so a % or _ in it would act as a wildcard.
    QStringList journal(const QString& prefix)
    {
        return await(database->read([prefix](db::Connection& c) {
            QStringList out;
            for (const auto& row : c.select(QStringLiteral("SELECT command_id FROM zm_write_command WHERE "
                                                           "command_id LIKE ?1 ORDER BY command_id"),
                                            {prefix + QLatin1Char('%')}))
                out.append(row.textValue(u"command_id").value_or(QString()));
            return out;
        }));
    }

    // Must stay above database, whose initializer asks it for the file path. Members are destroyed
    // in reverse order, so the directory also outlives the database handle.
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    std::unique_ptr<fw::AppScope> scope;
    ShellMessages* messages = nullptr;
    capture::AutoBillServicePtr service;
    LoopbackChatServer server;
    std::shared_ptr<fw::CommandIds> ids = std::make_shared<fw::CommandIds>();
    qint64 food = 0;
    qint64 wechat = 0;
    qint64 dollars = 0;
    int writes = 0;
    qint64 sequence = 0;
    int booked = 0;
    int abortChecks = 0;
    bool abort = false;
    std::function<void(int)> onAbortCheck;
    std::optional<VoiceRestoredDraft> restored;
};

// Counts every statement run on the reader connection while it lives.
class ReaderStatements {
public:
    explicit ReaderStatements(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database))
    {
        // SQLite keeps this raw pointer until the destructor removes the trace, so the object must
        // stay where it was built. A connection holds only one trace callback: a second counter on
        // it would replace the first.
        int* count = &m_count;
        await(m_db->read([count](db::Connection& c) {
            sqlite3_trace_v2(
                c.handle(), SQLITE_TRACE_STMT,
                [](unsigned, void* context, void*, void*) {
                    ++*static_cast<int*>(context);
                    return 0;
                },
                count);
            return 0;
        }));
        // Drops whatever the installing read itself ran after the trace was set, so counting
        // starts from the caller's next statement.
        m_count = 0;
    }
    ~ReaderStatements()
    {
        await(m_db->read([](db::Connection& c) {
            // An empty mask with a null callback turns tracing off, before the counter it points
            // to is gone.
            sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
            return 0;
        }));
    }
    int count() const { return m_count; }

private:
    std::shared_ptr<db::AppDatabase> m_db;
    int m_count = 0;
};

} // namespace

TEST_F(VoiceEvaluationTest, EarlyEndsAndTheirTexts)
{
    // Reads still running from the start-up of the container would be counted too, and the zero
    // below would fail for the wrong reason.
    waitUntil([this] { return scope->container()->isIdle(); }, 3000);
    {
        const ReaderStatements reads(database);
        const auto blank = evaluate(QStringLiteral(" \n\t "));
        ASSERT_TRUE(blank);
        EXPECT_EQ(blank->kind, VoicePromotedKind::failed);
        EXPECT_EQ(blank->errorMessage, kVoiceNothingHeard);
        EXPECT_FALSE(blank->showEngineSettings);
        // A blank transcript ends before the settings or any other table is read.
        EXPECT_EQ(reads.count(), 0);
    }

    settings({.excludedKeywords = QStringList{QStringLiteral("ABC")}, .voiceAutoConfirmWhenComplete = true});
    // The keyword ABC matches inside xabcx, so neither case nor word borders count, and it ends
    // the evaluation although 35 is a usable amount.
    const auto excluded = evaluate(QStringLiteral("xabcx 35"));
    ASSERT_TRUE(excluded);
    EXPECT_EQ(excluded->errorMessage, kVoiceExcludedKeyword);

    const auto noAmount = evaluate(QStringLiteral(" 打车 "));
    ASSERT_TRUE(noAmount);
    EXPECT_EQ(noAmount->kind, VoicePromotedKind::failed);
    // The quoted words have lost the spaces around them that the transcript had.
    EXPECT_EQ(noAmount->errorMessage, QStringLiteral("未能从“打车”中识别出金额，请包含数字或中文金额（如“早饭9块5”）"));
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(voicePromotedKindText(VoicePromotedKind::parsedDraft), QStringLiteral("VoicePromotedKind.parsedDraft"));
}

TEST_F(VoiceEvaluationTest, TheAiReaderIsAskedAsItsSettingsSay)
{
    // With confirmation off each evaluation returns a draft, whose amount tells the readers apart:
    // 35.00 is the offline one, 88.00 the AI.
    settings({.voiceAutoConfirmWhenComplete = false});
    server.plan = {200, chatReply(R"({"bills":[{"type":"expense","amount":"88.00","remark":"晚饭"}]})")};
    // Only as a fallback: a medium offline result is used without asking.
    ai(true);
    auto o = evaluate(QStringLiteral("午饭35"));
    ASSERT_TRUE(o && o->draft);
    EXPECT_EQ(o->draft->amount, Money::minor(3500));
    EXPECT_EQ(o->draft->engineLabel, QStringLiteral("口语离线识账"));
    EXPECT_TRUE(server.requests.isEmpty());

    // Always asked: its first bill wins.
    ai(false);
    o = evaluate(QStringLiteral("午饭35"));
    ASSERT_TRUE(o && o->draft);
    EXPECT_EQ(o->draft->amount, Money::minor(8800));
    EXPECT_EQ(o->draft->engineLabel, QStringLiteral("AI 语音解析"));
    EXPECT_EQ(server.requests.size(), 1);

    // An empty answer and a failing peer keep the offline bill.
    server.plan = {200, chatReply(R"({"bills":[]})")};
    o = evaluate(QStringLiteral("午饭35"));
    ASSERT_TRUE(o && o->draft);
    EXPECT_EQ(o->draft->amount, Money::minor(3500));
    server.plan = {500, QByteArray("{}")};
    o = evaluate(QStringLiteral("午饭35"));
    ASSERT_TRUE(o && o->draft);
    EXPECT_EQ(o->draft->amount, Money::minor(3500));
    EXPECT_EQ(o->draft->engineLabel, QStringLiteral("口语离线识账"));
    EXPECT_EQ(o->draft->statusMessage, kVoiceReviewParsed);
    // One request from the evaluation the AI won, one for the empty answer and one for the
    // failure: the peer was asked each time, and the failure was not retried.
    EXPECT_EQ(server.requests.size(), 3);
    EXPECT_TRUE(records().empty());
}

TEST_F(VoiceEvaluationTest, ACompleteBillIsBookedOnceWithAnUndoThatRestoresTheSpokenValues)
{
    rule(QStringLiteral("午饭"), wechat, food);
    const auto o = evaluate(QStringLiteral("午饭100美元"));
    EXPECT_FALSE(o.has_value());
    EXPECT_EQ(booked, 1);
    // One booking evaluation asks twice whether to abort. The test with the unreadable symbol
    // relies on the second check coming just before the save.
    EXPECT_EQ(abortChecks, 2);
    auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].moneyMinor, 16667); // 100 USD at 0.6 per CNY, half up
    EXPECT_EQ(rows[0].assetId, wechat);
    EXPECT_EQ(rows[0].recordCatId, food);
    const QStringList saved = journal(QStringLiteral("voice-a:"));
    ASSERT_EQ(saved.size(), 1);
    // The prefix takes 8 of these characters, which leaves 48 for the rest of the id.
    EXPECT_EQ(saved[0].size(), 56);
    EXPECT_EQ(messages->text(), QStringLiteral("语音已入账 ¥166.67"));
    EXPECT_EQ(messages->actionLabel(), QStringLiteral("撤销"));
    EXPECT_TRUE(messages->persistent());

    messages->triggerAction();
    // The action only starts the undo; the restored draft arrives later through the onUndone hook.
    ASSERT_TRUE(waitUntil([this] { return restored.has_value(); }, 5000));
    EXPECT_TRUE(records().empty());
    // The undo's command id is derived from the record id, so it is tied to this one booking.
    EXPECT_EQ(journal(QStringLiteral("voice-undo:")), QStringList{QStringLiteral("voice-undo:") + rows[0].recordId});
    // The draft gets back 100.00 USD as spoken, not the converted 166.67 that was stored.
    EXPECT_EQ(restored->amount.decimal(), QStringLiteral("100.00"));
    EXPECT_EQ(restored->currency, QStringLiteral("USD"));
    EXPECT_EQ(restored->assetId, wechat);
    EXPECT_EQ(restored->categoryId, food);
    EXPECT_EQ(restored->transcript, QStringLiteral("午饭100美元"));

    // The same words again are a new command.
    EXPECT_FALSE(evaluate(QStringLiteral("午饭100美元")).has_value());
    // The undo removed the record but not its journal entry, so the first command still counts
    // beside the second.
    EXPECT_EQ(journal(QStringLiteral("voice-a:")).size(), 2);
}

TEST_F(VoiceEvaluationTest, WhatIsOnlyOfferedForReview)
{
    // The default account alone never books.
    const QString config = entry::DiyToolbarConfig::defaults().copyWithDefaultAccount(true, wechat).encode();
    await(database->write([config](db::Connection& c) {
        db::writePreference(c, db::prefs::entryPreferences, config);
        return 0;
    }));
    // The words name the category and the amount; the account comes only from the preference just
    // written.
    auto o = evaluate(QStringLiteral("餐饮35"));
    ASSERT_TRUE(o && o->draft);
    EXPECT_EQ(o->draft->assetId, wechat);
    EXPECT_EQ(o->draft->statusMessage, kVoiceReviewToComplete);

    // A rule that forbids automatic confirmation books only with a spoken account.
    rule(QStringLiteral("午饭"), wechat, food, false);
    o = evaluate(QStringLiteral("午饭35"));
    ASSERT_TRUE(o && o->draft);
    EXPECT_EQ(o->draft->assetId, wechat);
    EXPECT_TRUE(records().empty());
    EXPECT_FALSE(evaluate(QStringLiteral("午饭35 美元卡")).has_value());
    ASSERT_EQ(records().size(), 1u);
    // The spoken account wins over the one in the rule, which points to wechat.
    EXPECT_EQ(records()[0].assetId, dollars);

    // A caller that prefills never books; an abort before the save neither.
    o = evaluate(QStringLiteral("午饭35 美元卡"), false);
    ASSERT_TRUE(o && o->draft);
    abort = true;
    o = evaluate(QStringLiteral("午饭35 美元卡"));
    ASSERT_TRUE(o && o->draft);
    EXPECT_EQ(records().size(), 1u);
    // Counts over the whole test: the single booking is the one with the spoken account.
    EXPECT_EQ(booked, 1);
}

TEST_F(VoiceEvaluationTest, WithoutAMessengerTheBookingStandsWithoutUndo)
{
    rule(QStringLiteral("午饭"), wechat, food);
    // A message already on show makes silence visible: any notice from the booking would replace
    // this text.
    messages->showShort(QStringLiteral("别的消息"));
    EXPECT_FALSE(evaluate(QStringLiteral("午饭35"), true, false).has_value());
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(booked, 1);
    EXPECT_EQ(messages->text(), QStringLiteral("别的消息"));
}

TEST_F(VoiceEvaluationTest, ASymbolThatCannotBeReadAfterTheSaveLeavesTheBookingStanding)
{
    rule(QStringLiteral("午饭"), dollars, food);
    // Right before the save, the currency symbols become unreadable.
    std::optional<test::TableReadsRefused> refused;
    onAbortCheck = [this, &refused](int check) {
        if (check == 2)
            refused.emplace(database, QByteArrayLiteral("currency"));
    };
    const auto o = evaluate(QStringLiteral("午饭35"));
    EXPECT_FALSE(o.has_value());
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(booked, 1);
    // The notice falls back to the currency code in place of the symbol. No currency was spoken,
    // so the 35 is taken in that of the rule's dollar account.
    EXPECT_EQ(messages->text(), QStringLiteral("语音已入账 USD 35.00"));
    EXPECT_EQ(messages->actionLabel(), QStringLiteral("撤销"));
}

} // namespace zm::test
