/*
 * Runs readBill over short texts and checks which reader produced the bill, and shouldAskAiReader
 * on its own over a table of policies. The outside steps are stubs built around one shared
 * StepLog: a test sets the log's switches, readWith runs the coroutine to its end, and the test
 * then looks at the returned BillReading and at the log's counters. The counters matter as much as
 * the result, since they show which steps were awaited at all. A log must be set up before the
 * reading starts, and its counts add up over all readings that share it.
 */
#include "domain/auto_bill/bill_reader.h"

#include "core/failure.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

using namespace zm;
using namespace zm::auto_bill;

namespace {

QString br(const char* text) { return QString::fromUtf8(text); }

// A fixed moment in local time, so the readings do not depend on when the tests run.
qint64 readerNow() { return QDateTime(QDate(2026, 5, 10), QTime(9, 41), Qt::LocalTime).toMSecsSinceEpoch(); }

// What the outside steps were asked, and how the AI reader answers.
struct StepLog {
    // The stubs raise these three counters; the fields below them are switches the test sets
    // beforehand.
    int namesRead = 0;
    int configRead = 0;
    int aiAsked = 0;
    bool configured = true;
    bool fallbackOnly = true;
    bool aiRefuses = false;
    // With 0 the AI reader answers with an empty list, which is a different path from refusing.
    int aiBills = 1;
};

// Without configured, the result keeps its default values apart from fallbackOnly. The stubbed
// askAi ignores the config it gets, so nothing connects to the base URL.
AiBillParserConfig configOf(const StepLog& log)
{
    AiBillParserConfig c;
    if (log.configured) {
        c.enabled = true;
        c.baseUrl = br("http://127.0.0.1:9/v1");
        c.apiKey = br("k");
        c.model = br("m");
    }
    c.fallbackOnly = log.fallbackOnly;
    return c;
}

// Each lambda holds its own shared_ptr, so the log lives as long as the steps. The lambdas are
// coroutines: their captures stay in the closure, not in the coroutine frame, so a step must not
// be destroyed before its task has finished.
BillReadSteps stepsOf(std::shared_ptr<StepLog> log)
{
    BillReadSteps steps;
    steps.names = [log]() -> QCoro::Task<BillNames> {
        ++log->namesRead;
        co_return BillNames{{br("餐饮"), br("交通")}, {br("招商银行信用卡")}};
    };
    steps.aiConfig = [log]() -> QCoro::Task<AiBillParserConfig> {
        ++log->configRead;
        co_return configOf(*log);
    };
    steps.askAi = [log](QString, AiBillParserConfig, qint64 referenceMs,
                        BillNames) -> QCoro::Task<QList<SmartBillParseResult>> {
        // Counted before the refusal is thrown, so a refused request still counts as asked.
        ++log->aiAsked;
        if (log->aiRefuses)
            throw Failure(FailureCode::remoteUnavailable, br("AI 返回内容中没有可识别的有效账单"));
        QList<SmartBillParseResult> bills;
        for (int i = 0; i < log->aiBills; ++i) {
            SmartBillParseResult bill;
            // The amounts differ, 100, 200 and 300 minor units for three bills, so a test can tell
            // the first bill from the others.
            bill.amount = Money::minor(100 * (i + 1));
            bill.timeMs = referenceMs;
            bill.source = br("ai");
            bill.confidence = SmartBillConfidence::high;
            bills.append(bill);
        }
        co_return bills;
    };
    return steps;
}

BillReadInputs inputsOf()
{
    BillReadInputs in;
    in.excludedKeywords = {br("测试排除")};
    in.referenceMs = readerNow();
    return in;
}

// The log is passed by value and the caller keeps its own pointer, so the counters can still be
// read after the steps are gone. The default inputs are built anew for each call.
BillReading readWith(const QString& text, BillReadPolicy policy, std::shared_ptr<StepLog> log,
                     BillReadInputs inputs = inputsOf())
{
    return QCoro::waitFor(readBill(text, std::move(inputs), policy, stepsOf(std::move(log))));
}

// Gives words for failure messages. The results are compared with EXPECT_STREQ, which looks at the
// characters and not at the pointers.
const char* sourceName(BillReadSource s)
{
    switch (s) {
    case BillReadSource::none: return "none";
    case BillReadSource::excluded: return "excluded";
    case BillReadSource::payment: return "payment";
    case BillReadSource::noise: return "noise";
    case BillReadSource::colloquial: return "colloquial";
    case BillReadSource::ai: return "ai";
    }
    return "?";
}

} // namespace

// The three callers' policies over one corpus: they part only at the noise
// gate (not for voice) and at the AI reader (capture only for a missing or
// weak bill; the screens also for any bill when the reader is not a
// fallback only).
TEST(BillReaderTest, ThePoliciesDifferOnlyAtTheNoiseGateAndTheAiReader)
{
    const BillReadPolicy capture = BillReadPolicy::capture(true, true);
    const BillReadPolicy voice = BillReadPolicy::voice();
    const BillReadPolicy smart = BillReadPolicy::smartEntry(true);
    struct Case {
        const char* what;
        const char* text;
        bool fallbackOnly;
        BillReadSource capture, voice, smart;
    };
    using S = BillReadSource;
    // 午饭花了三十五块 stands here twice: as a fallback the AI reader is not needed, but with fallbackOnly
    // off voice and smart entry go on to it while capture keeps its strong bill. The excluded and
    // blank rows also have fallbackOnly off, which shows that those texts stop before the AI
    // reader even when it would take any bill.
    const Case cases[] = {
        {"a payment notification", "微信支付 支付成功 在星巴克消费 ¥32.00", true, S::payment, S::payment, S::payment},
        {"an excluded keyword", "测试排除 午饭花了三十五块", false, S::excluded, S::excluded, S::excluded},
        {"a verification code with an amount", "您的验证码是 123456，请勿泄露，午饭花了35块", true, S::noise,
         S::colloquial, S::noise},
        {"a strong sentence, AI as fallback", "午饭花了三十五块", true, S::colloquial, S::colloquial, S::colloquial},
        {"a strong sentence, AI always", "午饭花了三十五块", false, S::colloquial, S::ai, S::ai},
        {"a weak sentence", "12", true, S::ai, S::ai, S::ai},
        {"no amount", "今天天气不错", true, S::ai, S::ai, S::ai},
        {"blank", "  \r\n ", false, S::none, S::none, S::none},
    };
    for (const Case& c : cases) {
        const auto read = [&](BillReadPolicy policy) {
            // A new log for each reading keeps the three policies apart.
            auto log = std::make_shared<StepLog>();
            log->fallbackOnly = c.fallbackOnly;
            return readWith(br(c.text), policy, log).source;
        };
        EXPECT_STREQ(sourceName(read(capture)), sourceName(c.capture)) << c.what << " (capture)";
        EXPECT_STREQ(sourceName(read(voice)), sourceName(c.voice)) << c.what << " (voice)";
        EXPECT_STREQ(sourceName(read(smart)), sourceName(c.smart)) << c.what << " (smart entry)";
    }
}

TEST(BillReaderTest, TheAiReaderIsAskedOnlyWhenItMayAndShould)
{
    // Only the confidence is set; the amount and the rest play no part in these rows.
    auto bill = [](SmartBillConfidence confidence) {
        SmartBillParseResult r;
        r.confidence = confidence;
        return std::optional<SmartBillParseResult>(r);
    };
    const auto medium = bill(SmartBillConfidence::medium);
    const auto high = bill(SmartBillConfidence::high);
    const auto low = bill(SmartBillConfidence::low);
    struct Case {
        const char* what;
        BillAiRule rule;
        bool configured, fallbackOnly;
        std::optional<SmartBillParseResult> offline;
        bool asked;
    };
    const BillAiRule smart = BillReadPolicy::smartEntry(true).ai;
    const BillAiRule capture = BillReadPolicy::capture(true, true).ai;
    // With fallback only, medium is still good enough and just a low or missing bill leads to the
    // AI reader. Capture's high result is not asked about even with fallbackOnly off, where smart
    // entry's is.
    const Case cases[] = {
        {"fallback only, medium result", smart, true, true, medium, false},
        {"fallback only, high result", smart, true, true, high, false},
        {"fallback only, low result", smart, true, true, low, true},
        {"fallback only, nothing offline", smart, true, true, std::nullopt, true},
        {"always, high result", smart, true, false, high, true},
        {"not configured", smart, false, false, std::nullopt, false},
        {"an image's text, or opened on the clipboard by a link", BillReadPolicy::smartEntry(false).ai, true, false,
         std::nullopt, false},
        {"capture, always, high result", capture, true, false, high, false},
        {"capture, low result", capture, true, false, low, true},
        {"capture, no AI for this text", BillReadPolicy::capture(true, false).ai, true, false, std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shouldAskAiReader(c.rule, c.configured, c.fallbackOnly, c.offline), c.asked) << c.what;
}

TEST(BillReaderTest, StepsAreAwaitedOnlyWhenTheReadingNeedsThem)
{
    {
        auto log = std::make_shared<StepLog>();
        const BillReading r = readWith(br("微信支付 支付成功 在星巴克消费 ¥32.00"), BillReadPolicy::voice(), log);
        ASSERT_TRUE(r.payment);
        EXPECT_EQ(r.payment->amount.decimal(), br("32.00"));
        // A payment notification carries no confidence, and it ends the reading before names or
        // settings are fetched.
        EXPECT_EQ(r.confidence(), std::nullopt);
        EXPECT_EQ(log->namesRead, 0);
        EXPECT_EQ(log->configRead, 0);
    }
    {
        // Capture does not read the AI settings for a strong bill.
        auto log = std::make_shared<StepLog>();
        const BillReading r = readWith(br("午饭花了三十五块"), BillReadPolicy::capture(true, true), log);
        EXPECT_EQ(r.source, BillReadSource::colloquial);
        EXPECT_EQ(r.confidence(), SmartBillConfidence::high);
        EXPECT_EQ(log->namesRead, 1);
        EXPECT_EQ(log->configRead, 0);
    }
    {
        // Colloquial reading not allowed (or only the user's rules): nothing
        // after the payment parser runs.
        auto log = std::make_shared<StepLog>();
        // This log also serves the reading below, so the final check that names were read 0 times
        // covers both.
        EXPECT_EQ(readWith(br("午饭花了三十五块"), BillReadPolicy::capture(false, false), log).source,
                  BillReadSource::none);
        BillReadInputs customOnly = inputsOf();
        customOnly.customRulesOnly = true;
        EXPECT_EQ(readWith(br("午饭花了三十五块"), BillReadPolicy::smartEntry(true), log, customOnly).source,
                  BillReadSource::none);
        EXPECT_EQ(log->namesRead, 0);
    }
    {
        // An unconfigured AI reader is never asked.
        auto log = std::make_shared<StepLog>();
        log->configured = false;
        EXPECT_EQ(readWith(br("今天天气不错"), BillReadPolicy::voice(), log).source, BillReadSource::none);
        // The settings have to be read once to learn that the reader is not configured.
        EXPECT_EQ(log->configRead, 1);
        EXPECT_EQ(log->aiAsked, 0);
    }
}

TEST(BillReaderTest, TheAiAnswerReplacesTheColloquialBillUnlessRefusedOrEmpty)
{
    {
        auto log = std::make_shared<StepLog>();
        log->aiBills = 3;
        const BillReading r = readWith(br("12"), BillReadPolicy::smartEntry(true), log);
        EXPECT_EQ(r.source, BillReadSource::ai);
        ASSERT_EQ(r.aiBills.size(), 3);
        ASSERT_TRUE(r.bill);
        // With several AI bills, bill holds the first one.
        EXPECT_EQ(*r.bill, r.aiBills.front());
    }
    // Both ways of getting nothing from the AI reader: a thrown Failure, which must not leave
    // readBill, and an empty list. Either way the colloquial bill stands.
    for (const bool refuses : {true, false}) {
        auto log = std::make_shared<StepLog>();
        log->aiRefuses = refuses;
        log->aiBills = 0;
        // "12" reads offline as 12.00 with low confidence, weak enough for the AI reader to be
        // asked although the log keeps it as a fallback only.
        const BillReading r = readWith(br("12"), BillReadPolicy::voice(), log);
        EXPECT_EQ(log->aiAsked, 1);
        EXPECT_EQ(r.source, BillReadSource::colloquial) << refuses;
        ASSERT_TRUE(r.bill);
        EXPECT_EQ(r.bill->amount.decimal(), br("12.00"));
        EXPECT_EQ(r.confidence(), SmartBillConfidence::low);
        EXPECT_TRUE(r.aiBills.isEmpty());
    }
}
