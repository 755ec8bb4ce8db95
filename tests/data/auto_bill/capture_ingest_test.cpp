// The ingest's entry points on a real ledger file: which events are taken,
// the parser order, the command ids and replays, the outcomes, the batch
// with its opened captures, and a failure that never loses the rest of a
// batch.
#include "capture_fixture.h"

#include "domain/auto_bill/custom_regex_rules.h"

namespace zm::test {
using namespace zm::auto_bill;

namespace {

// The day, the account digits and the balance are fixed, so bills differ only in time, merchant
// and amount. The balance is a second money figure that a reader has to tell from the amount
// spent. The three values are put in by a single arg() call, so a percent sign in a merchant is
// not taken for a placeholder.
QString bankText(const QString& merchant, const QString& amount, const QString& time = QStringLiteral("10:30"))
{
    return QStringLiteral("【招商银行】您账户1234于12月25日%1在%2消费人民币%3元，余额1,000.00元。")
        .arg(time, merchant, amount);
}

// The package is the same for both channels; a test that needs another app builds the event itself
// or changes the field afterwards.
CapturedPaymentEvent smsEvent(const QString& text, qint64 at, const QString& captureId,
                              const QString& channel = QStringLiteral("notification"))
{
    CapturedPaymentEvent e;
    e.packageName = QStringLiteral("com.android.mms");
    e.rawText = text;
    e.capturedAtMs = at;
    e.channel = channel;
    e.captureId = captureId;
    return e;
}

// A settings document with one custom rule for the package.
QString settingsWithRule(const QString& package, const QString& currency, const QString& extraMembers = {})
{
    // The source filter ties the rule to one package. Events from other packages get nothing from
    // it, which the tests use to show where a reading came from.
    CustomRegexExtractRule rule;
    rule.id = QStringLiteral("pay");
    rule.name = QStringLiteral("付款");
    rule.sourceFilter = package;
    // Needs exactly this word followed directly by digits, a point and two decimals: "付款12.50元"
    // gives 12.50 in group 1, while the bank text does not match at all.
    rule.pattern = QStringLiteral("付款(\\d+\\.\\d{2})");
    rule.amountGroup = 1;
    rule.defaultCurrency = currency;
    Json doc = Json::object();
    doc["customRegexRules"] = Json::array({rule.toJson()});
    QString text = jsontext::dump(doc);
    // Splices raw JSON members in before the closing brace. The comma is valid because the
    // document already holds customRegexRules, so the caller passes just a pair such as
    // "autoConfirmMatchedRules":true, without braces or a leading comma.
    if (!extraMembers.isEmpty())
        text.insert(text.size() - 1, QLatin1Char(',') + extraMembers);
    return text;
}

// One minute and one second after the 10:30 that the bank text names by default.
const qint64 kAt = localMs(2026, 12, 25, 10, 31, 1);

} // namespace

// The ordinal is part of what identifies the command. The same event under ordinal 0 is a replay
// and has no further effect; under ordinal 1 it is a new command, which is then recognised by its
// content as a duplicate of the first draft.
TEST_F(CaptureTest, TheSameEventReplaysUnderItsOrdinal)
{
    const CapturedPaymentEvent e =
        smsEvent(bankText(QStringLiteral("星巴克"), QStringLiteral("35.00")), kAt, QStringLiteral("c1"));
    const AutoBillIngestOutcome first = await(service.ingest().ingestCapturedEvent(e, 0));
    ASSERT_EQ(first.kind, AutoBillIngestKind::draftQueued);
    EXPECT_EQ(first.parseSource, QStringLiteral("payment"));
    EXPECT_EQ(bridge->shownPrompts.size(), 1);
    EXPECT_EQ(changes, 1);
    const QStringList journal = journalIds(QStringLiteral("acc-ev:"));
    ASSERT_EQ(journal.size(), 1);
    // The prefix "acc-ev:" has 7 characters, so 40 are left for the rest and the whole id is 47
    // long.
    EXPECT_EQ(journal[0].size(), 7 + 40);

    // Compares the entire outcome and not just its kind: the replay must give back the same draft
    // id, amount and source as the first run.
    EXPECT_EQ(await(service.ingest().ingestCapturedEvent(e, 0)), first);
    EXPECT_EQ(drafts().size(), 1);
    // Prompt, change callback and journal must all stand still, since a replay that repeated any
    // of them would be visible to the user or to listeners.
    EXPECT_EQ(bridge->shownPrompts.size(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(journalIds(QStringLiteral("acc-ev:")), journal);

    // Refers to the existing draft instead of storing one, so the count below stays at 1.
    const AutoBillIngestOutcome other = await(service.ingest().ingestCapturedEvent(e, 1));
    EXPECT_EQ(other.kind, AutoBillIngestKind::duplicate);
    EXPECT_EQ(other.draftId, first.draftId);
    EXPECT_EQ(drafts().size(), 1);
}

// A bank text dated without a clock time queues its draft on that day (at
// 12:00), not at the moment of the capture.
TEST_F(CaptureTest, ADateWithoutAClockTimeDatesTheDraftOnThatDay)
{
    // Two days after the date in the text, so a draft dated by the capture would be told apart
    // from one dated by the text.
    const qint64 capturedAt = localMs(2026, 12, 25, 10, 31, 1);
    const CapturedPaymentEvent e =
        smsEvent(QStringLiteral("【招商银行】您尾号1234的储蓄卡于12月23日消费人民币35.50元，余额1,000.00元。"),
                 capturedAt, QStringLiteral("dated"));
    const AutoBillIngestOutcome outcome = await(service.ingest().ingestCapturedEvent(e, 0));
    ASSERT_EQ(outcome.kind, AutoBillIngestKind::draftQueued);
    ASSERT_EQ(drafts().size(), 1);
    // The text gives month and day only; the draft falls in 2026, the year of the capture.
    EXPECT_EQ(drafts().front().date, localMs(2026, 12, 23, 12, 0, 0));
    // 35.50 becomes 3550 minor units; the balance of 1,000.00 in the same text must not be taken.
    EXPECT_EQ(drafts().front().money, Money::minor(3550));
}

// The conditions are set against the expected result: both capture switches are off, yet the
// intent gets through, and a rule matches with automatic confirmation on, yet the bill stays a
// draft.
TEST_F(CaptureTest, AppIntentsPassTheSwitchesAndAreNeverBooked)
{
    const auto [cash, category] = build([](LedgerBuilder& b) {
        return std::pair{b.account(QStringLiteral("现金")), b.firstCategory()};
    });
    // Matches the word in the intent's text, so without the exception for this channel the bill
    // would qualify for booking.
    rule(QStringLiteral("午饭"), AutoMapInfo(cash, category));
    writePreference(db::prefs::autoBillSettings,
                    QStringLiteral(R"({"enableNotificationCapture":false,"enableAccessibilityCapture":false,)"
                                   R"("autoConfirmMatchedRules":true})"));
    CapturedPaymentEvent intent;
    intent.packageName = QStringLiteral("com.example.notes");
    intent.rawText = QStringLiteral("午饭花了三十五块");
    intent.capturedAtMs = kAt;
    intent.channel = QStringLiteral("app_intent");
    const AutoBillIngestOutcome outcome = await(service.ingest().ingestCapturedEvent(intent, 0));
    EXPECT_EQ(outcome.kind, AutoBillIngestKind::draftQueued);
    EXPECT_EQ(outcome.parseSource, QStringLiteral("nlp"));
    // The amount is written in Chinese numerals: 三十五块 is 35 yuan, or 3500 minor units.
    EXPECT_EQ(outcome.amount, Money::minor(3500));
    // An intent's draft is queued without a prompt, unlike a draft from a notification.
    EXPECT_TRUE(bridge->shownPrompts.isEmpty());
    EXPECT_TRUE(records().empty());

    // The counterpart under the same settings: a bank text that is otherwise readable is skipped
    // on each channel whose switch is off.
    for (const char* channel : {"notification", "accessibility"}) {
        CapturedPaymentEvent off = smsEvent(bankText(QStringLiteral("全家"), QStringLiteral("9.00")), kAt,
                                            QStringLiteral("c2"), QString::fromLatin1(channel));
        EXPECT_EQ(await(service.ingest().ingestCapturedEvent(off, 0)), AutoBillIngestOutcome::skippedOutcome())
            << channel;
    }
    // The one draft is the intent's; neither skipped event left anything behind.
    EXPECT_EQ(drafts().size(), 1);
}

TEST_F(CaptureTest, AnUnmonitoredAppIsReadByTheCustomRulesAlone)
{
    // The only thing that opens this package to the ingest is the rule's source filter.
    writePreference(db::prefs::autoBillSettings,
                    settingsWithRule(QStringLiteral("com.example.pay"), QStringLiteral("CNY")));
    CapturedPaymentEvent e;
    e.packageName = QStringLiteral("com.example.pay");
    e.rawText = QStringLiteral("付款12.50元");
    e.capturedAtMs = kAt;
    e.channel = QStringLiteral("notification");
    EXPECT_EQ(await(service.ingest().ingestCapturedEvent(e, 0)).kind, AutoBillIngestKind::draftQueued);
    // What only the built-in readers or the colloquial one would read.
    e.rawText = bankText(QStringLiteral("星巴克"), QStringLiteral("35.00"));
    // Each event takes the next ordinal, so none of them can be answered as a replay of an earlier
    // one.
    EXPECT_EQ(await(service.ingest().ingestCapturedEvent(e, 1)).kind, AutoBillIngestKind::skipped);
    e.rawText = QStringLiteral("午饭花了三十五块");
    EXPECT_EQ(await(service.ingest().ingestCapturedEvent(e, 2)).kind, AutoBillIngestKind::skipped);
    // A package no rule may read.
    e.packageName = QStringLiteral("com.example.other");
    // The text that was read at the start of the test, now from another package, so the package
    // alone accounts for the skip.
    e.rawText = QStringLiteral("付款12.50元");
    EXPECT_EQ(await(service.ingest().ingestCapturedEvent(e, 3)), AutoBillIngestOutcome::skippedOutcome());
    EXPECT_EQ(drafts().size(), 1);
}

// The settings that steer the reading belong to the content of a command. Under an unchanged id
// the same text replays while they stay the same and is refused as a conflict once they differ.
TEST_F(CaptureTest, ChangedSteeringUnderOneCommandIdConflicts)
{
    const QString text = bankText(QStringLiteral("星巴克"), QStringLiteral("35.00"));
    const auto ingest = [&] {
        return await(service.ingest().ingestPaymentTextWithOutcome(false, QStringLiteral("cmd-1"), false,
                                                                   QStringLiteral("com.android.mms"), text,
                                                                   {.allowNonPaymentSkip = true}));
    };
    const AutoBillIngestOutcome first = ingest();
    ASSERT_EQ(first.kind, AutoBillIngestKind::draftQueued);
    // The control case: with nothing changed the second call is a replay, so the conflicts below
    // come from the settings alone.
    EXPECT_EQ(ingest(), first);
    // None of these bears on this text: the excluded keyword does not occur in it and the custom
    // rule is for another package. For those two the conflict therefore arises from the changed
    // setting itself, not from a different reading of the bill.
    const QString changed[] = {
        AutoBillSettings().copyWith({.captureStrictness = AutoBillCaptureStrictness::balanced}).encode(),
        AutoBillSettings().copyWith({.excludedKeywords = QStringList{QStringLiteral("理财")}}).encode(),
        settingsWithRule(QStringLiteral("com.example.pay"), QStringLiteral("CNY")),
    };
    for (const QString& document : changed) {
        // Each document is built from the defaults and replaces the one before, so every round
        // differs from the first run in its own way only.
        writePreference(db::prefs::autoBillSettings, document);
        EXPECT_FAILURE(ingest(), conflict, "同一提交标识的内容发生变化");
    }
    // The refused calls stored nothing next to the first draft.
    EXPECT_EQ(drafts().size(), 1);
}

// Opening a capture takes it out of automatic booking, and its twin from the other channel must
// follow it. An unrelated bill in the same batch is still booked and prompted.
TEST_F(CaptureTest, TwinsOfAnOpenedCaptureAreNeitherPromptedNorBooked)
{
    const auto [cash, category] = build([](LedgerBuilder& b) {
        return std::pair{b.account(QStringLiteral("现金"), 100000), b.firstCategory()};
    });
    // Matches all three events, so whatever keeps the first two from being booked is not a missing
    // rule.
    rule(QStringLiteral("星巴克"), AutoMapInfo(cash, category));
    settings({.autoConfirmMatchedRules = true});
    // The second event is the first bill seen 5 seconds later through the other channel. The third
    // has the same merchant but differs in amount and time, so it counts as a bill of its own.
    bridge->capturedEventQueue = {
        smsEvent(bankText(QStringLiteral("星巴克"), QStringLiteral("35.00")), kAt, QStringLiteral("c0")),
        smsEvent(bankText(QStringLiteral("星巴克"), QStringLiteral("35.00")), kAt + 5000, QStringLiteral("c1"),
                 QStringLiteral("accessibility")),
        smsEvent(bankText(QStringLiteral("星巴克"), QStringLiteral("48.00"), QStringLiteral("10:40")), kAt + 600000,
                 QStringLiteral("c2")),
    };
    // The blanks around the id are deliberate: the first event is recognised as opened only if the
    // ids are trimmed before they are compared.
    const QList<AutoBillIngestOutcome> outcomes =
        await(service.ingest().ingestCapturedEventsWithOutcomes(QSet<QString>{QStringLiteral(" c0 ")}));
    ASSERT_EQ(outcomes.size(), 3);
    // With a matching rule and automatic confirmation on, this would have been booked had the
    // capture not been opened.
    EXPECT_EQ(outcomes[0].kind, AutoBillIngestKind::draftQueued);
    EXPECT_EQ(outcomes[1].kind, AutoBillIngestKind::duplicate);
    EXPECT_EQ(outcomes[2].kind, AutoBillIngestKind::autoConfirmed);
    // The single prompt belongs to the third event; the opened capture and its twin raise none.
    ASSERT_EQ(bridge->shownPrompts.size(), 1);
    EXPECT_EQ(bridge->shownPrompts[0].promptKind, QStringLiteral("auto_confirmed"));
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(drafts().size(), 1);
    // The batch takes the events out of the bridge, so a second run has nothing to do and reports
    // 0.
    EXPECT_TRUE(bridge->capturedEventQueue.isEmpty());
    EXPECT_EQ(await(service.ingest().ingestCapturedEvents()), 0);
}

// Covers a first run and its replay for an account that is not in CNY: both have to report the
// same amount, and the account may be charged only once.
TEST_F(CaptureTest, AForeignBillsOutcomeComesBackInCnyUnits)
{
    const auto [usd, category] = build([](LedgerBuilder& b) {
        // A booking on a USD account needs a rate; without one it fails, as the batch test further
        // down shows.
        b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
        return std::pair{b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")}),
                         b.firstCategory()};
    });
    rule(QStringLiteral("付款"), AutoMapInfo(usd, category));
    // Written through the raw document because the rule and the confirmation switch have to be
    // stored together; a call to settings() would replace the rule.
    writePreference(db::prefs::autoBillSettings,
                    settingsWithRule(QStringLiteral("com.example.pay"), QStringLiteral("USD"),
                                     QStringLiteral(R"("autoConfirmMatchedRules":true)")));
    const auto ingest = [&] {
        return await(service.ingest().ingestPaymentTextWithOutcome(true, QStringLiteral("usd-1"), true,
                                                                   QStringLiteral("com.example.pay"),
                                                                   QStringLiteral("付款12.50"), {.capturedAtMs = kAt}));
    };
    const AutoBillIngestOutcome fresh = ingest();
    ASSERT_EQ(fresh.kind, AutoBillIngestKind::autoConfirmed);
    // The 12.50 of the text comes back as 1250 minor units, with the rate of 0.14 not applied to
    // it.
    EXPECT_EQ(fresh.amount, Money::minor(1250));
    // The replay must not convert the amount or lose any other part of the outcome.
    EXPECT_EQ(ingest(), fresh);
    // The account started at 0 and was charged 1250 once; a second booking by the replay would
    // leave -2500.
    EXPECT_EQ(balanceOf(usd), -1250);
}

// The order of preference is seen through the call counter and the parse source: a clear
// colloquial reading stands without a request, a weak one leads to a request, and a failed request
// falls back to the weak reading.
TEST_F(CaptureTest, TheAiReaderStepsInOnlyForWeakReadings)
{
    AiBillParserConfig config;
    // Makes the AI reader available to the ingest. The scripted client ignores the address and the
    // model, so no server is contacted.
    config.enabled = true;
    config.baseUrl = QStringLiteral("http://127.0.0.1:9");
    config.model = QStringLiteral("m");
    writePreference(db::prefs::aiBillParserConfig, config.encode());

    // A confident colloquial reading never asks.
    const AutoBillIngestOutcome lunch = await(service.ingest().ingestSmartText(
        false, QStringLiteral("s-1"), std::nullopt, QStringLiteral("午饭花了三十五块")));
    EXPECT_EQ(lunch.parseSource, QStringLiteral("nlp"));
    // Shows that the reader was not consulted at all, which the source alone would not prove.
    EXPECT_EQ(ai->calls, 0);

    // A weak one asks; a refusal keeps the colloquial reading.
    ai->failure = Failure(FailureCode::remoteUnavailable, QStringLiteral("AI 服务不可用"));
    const AutoBillIngestOutcome weak =
        await(service.ingest().ingestSmartText(false, QStringLiteral("s-2"), std::nullopt, QStringLiteral("12")));
    // A bare number is a weak reading. The request was made and refused, yet the call succeeds
    // with the colloquial result and the failure does not reach the caller.
    EXPECT_EQ(ai->calls, 1);
    EXPECT_EQ(weak.parseSource, QStringLiteral("nlp"));

    // Needed because a set failure takes precedence over the answer in the scripted client.
    ai->failure.reset();
    SmartBillParseResult answer;
    // Deliberately not the 13 of the text, since the scripted answer does not depend on what is
    // sent.
    answer.amount = Money::minor(1200);
    answer.remark = QStringLiteral("面包");
    answer.source = QStringLiteral("ai");
    answer.rawText = QStringLiteral("13");
    ai->answer = {answer};
    const AutoBillIngestOutcome read =
        await(service.ingest().ingestSmartText(false, QStringLiteral("s-3"), std::nullopt, QStringLiteral("13")));
    EXPECT_EQ(ai->calls, 2);
    EXPECT_EQ(read.parseSource, QStringLiteral("ai"));
    // The answer names no merchant, so its remark shows up in that place.
    EXPECT_EQ(read.merchant, QStringLiteral("面包"));

    // A text without any amount is a failure and not a skip, even though the client is still
    // scripted to answer with a bill.
    EXPECT_FAILURE(
        await(service.ingest().ingestSmartText(false, QStringLiteral("s-4"), std::nullopt, QStringLiteral("你好"))),
        validation, "未从文本中识别出有效收支金额，请检查粘贴内容");
    // One draft each for the first three texts; the greeting added none.
    EXPECT_EQ(drafts().size(), 3);
}

// The failing event sits in the middle, so the test covers both what was stored before it and what
// still has to be handled after it. The failure is reported to the caller all the same.
TEST_F(CaptureTest, AFailingEventNeverLosesTheRestOfTheBatch)
{
    const auto [usd, category] = build([](LedgerBuilder& b) {
        // No rate for USD is set up here, unlike in the foreign bill test, and that is what makes
        // the booking fail.
        return std::pair{b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")}),
                         b.firstCategory()};
    });
    // Only the second event matches, so it alone heads for automatic booking on the USD account;
    // the other two become drafts and need no rate.
    rule(QStringLiteral("星巴克"), AutoMapInfo(usd, category));
    settings({.autoConfirmMatchedRules = true});
    bridge->capturedEventQueue = {
        smsEvent(bankText(QStringLiteral("全家"), QStringLiteral("9.00")), kAt, QStringLiteral("c0")),
        smsEvent(bankText(QStringLiteral("星巴克"), QStringLiteral("35.00"), QStringLiteral("10:35")), kAt + 240000,
                 QStringLiteral("c1")),
        smsEvent(bankText(QStringLiteral("罗森"), QStringLiteral("16.00"), QStringLiteral("10:40")), kAt + 540000,
                 QStringLiteral("c2")),
    };
    // The failure comes out of the call as a whole, although the third event was still processed,
    // as the drafts below show.
    EXPECT_FAILURE(await(service.ingest().ingestCapturedEvents()), validation, "请先设置 USD 的有效汇率");
    const QList<AutoBillDraft> stored = drafts();
    ASSERT_EQ(stored.size(), 2);
    // The drafts of the first and third events, 9.00 and 16.00; the 35.00 between them is absent.
    EXPECT_EQ(stored[0].money, Money::minor(900));
    EXPECT_EQ(stored[1].money, Money::minor(1600));
    // The failed booking left no partial record behind.
    EXPECT_TRUE(records().empty());
    // The failing event is gone from the queue as well, so the next run does not meet it again.
    EXPECT_TRUE(bridge->capturedEventQueue.isEmpty());
}

TEST_F(CaptureTest, AnUnreadableLogEntryIsDroppedAndTheLogRewritten)
{
    // Two entries, of which the parser accepts only the second, the one that carries "did".
    writePreference(db::prefs::autoBillRecentCaptures,
                    QStringLiteral(R"([{"fp":"a","xc":"b","at":1,"rid":5},{"fp":"c","xc":"d","at":2,"did":3}])"));
    ASSERT_EQ(log().entries().size(), 1);
    const CapturedPaymentEvent e =
        smsEvent(bankText(QStringLiteral("星巴克"), QStringLiteral("35.00")), kAt, QStringLiteral("c1"));
    EXPECT_EQ(await(service.ingest().ingestCapturedEvent(e, 0)).kind, AutoBillIngestKind::draftQueued);
    // Read as raw text on purpose: log() drops the bad entry while parsing, so it could not show
    // whether the stored document was really rewritten.
    const QString stored = readPreference(db::prefs::autoBillRecentCaptures).value_or(QString());
    EXPECT_FALSE(stored.contains(QStringLiteral(R"("rid":5)"))) << stored.toStdString();
    ASSERT_EQ(log().entries().size(), 2);
    // The readable old entry keeps its place and the new capture is added behind it.
    EXPECT_EQ(log().entries()[0].fingerprint, QStringLiteral("c"));
    EXPECT_EQ(log().entries()[1].captureId, QStringLiteral("c1"));
}

} // namespace zm::test
