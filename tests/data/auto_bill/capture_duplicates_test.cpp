// One payment reported several times becomes one draft or record, and a
// repeat enriches what exists; learned rules book at once. Each case runs
// the ingest's body on a real ledger file.
#include "data/auto_bill/capture_duplicates.h"

#include "capture_fixture.h"

namespace zm::test {
using namespace zm::auto_bill;

TEST_F(CaptureTest, AWalletNoticeAndTheBankMessageMakeOneDraft)
{
    const auto [wallet, bank, card] = build([](LedgerBuilder& b) {
        return std::tuple{b.account(QStringLiteral("微信零钱")), b.account(QStringLiteral("招商银行")),
                          b.account(QStringLiteral("备用卡"))};
    });
    // The draft table and the log of recent captures are both emptied for each pass. Either one
    // left over would turn the second pass's wallet notice into a repeat of the first pass's.
    for (const bool ruleNamesAccount : {false, true}) {
        SCOPED_TRACE(ruleNamesAccount);
        await(database->write([](db::Connection& c) { c.execute(QStringLiteral("DELETE FROM auto_map")); }));
        writePreference(db::prefs::autoBillRecentCaptures, QStringLiteral("[]"));
        if (ruleNamesAccount)
            rule(QStringLiteral("招商银行"), AutoMapInfo(card));

        const IngestResult first = ingest(bill(QStringLiteral("微信"), 2500, kCaptureAt, QStringLiteral("星巴克")),
                                          captured(kCaptureAt, QStringLiteral("notification"), QStringLiteral("c1")));
        ASSERT_EQ(first.outcome.kind, AutoBillIngestKind::draftQueued);
        // No rule applies to the wallet notice, so its account follows from the app's name.
        EXPECT_EQ(first.outcome.assetId, wallet);

        // The bank's message comes 8 seconds later with the same amount, and brings an account
        // hint but no merchant.
        IngestCandidate sms = bill(QStringLiteral("短信"), 2500, kCaptureAt + 8000);
        sms.accountHint1 = QStringLiteral("招商银行");
        sms.rawText = QStringLiteral("【招商银行】您账户消费人民币25.00元");
        const IngestResult second =
            ingest(sms, captured(kCaptureAt + 8000, QStringLiteral("notification"), QStringLiteral("c2")));
        EXPECT_EQ(second.outcome.kind, AutoBillIngestKind::duplicate);
        EXPECT_EQ(second.outcome.draftId, first.outcome.draftId);
        // A repeat enriches the draft quietly; the user was already prompted for the first
        // capture.
        EXPECT_FALSE(second.prompt);

        const QList<AutoBillDraft> stored = drafts();
        ASSERT_EQ(stored.size(), 1);
        // Without a rule, the bank named in the hint replaces the wallet, being the account that
        // really paid. With a rule that maps the bank's name to another card, the draft keeps the
        // wallet and doesn't move to that card.
        EXPECT_EQ(stored[0].assetId, ruleNamesAccount ? wallet : bank);
        EXPECT_EQ(stored[0].accountHint1, QStringLiteral("招商银行"));
        // The message names no merchant, so the one from the wallet notice must survive the merge.
        EXPECT_EQ(stored[0].remark, QStringList{QStringLiteral("星巴克")});
        EXPECT_EQ(stored[0].raw.at("cids"), Json::array({"c1", "c2"}));
        // The repeat joins the first capture's log entry through its capture id and gets no entry
        // of its own.
        ASSERT_EQ(log().entries().size(), 1);
        EXPECT_EQ(log().entries()[0].mergedCaptureIds, QStringList{QStringLiteral("c2")});
    }
}

TEST_F(CaptureTest, AHandWrittenDraftIsStillATwin)
{
    // Spaces around the colon and the time as a text.
    const QString stored =
        QStringLiteral(R"({"bt":0, "moneyMinor":"2500", "date":%1, "app":"微信", "remark":["星巴克"],)"
                       R"( "channel":"notification", "capturedAtMs" : "%1"})")
            .arg(kCaptureAt);
    // Inserting the row directly leaves no entry in the log of recent captures, so the twin can
    // only be found by reading the draft itself.
    const qint64 id = await(database->write([stored](db::Connection& c) {
        return c.insert(
            db::AutoMapsTable(),
            db::AutoMapsCompanion{.key = QStringLiteral("KEY_DRAFT"), .draft = std::optional<QString>(stored)});
    }));
    const IngestResult sms = ingest(bill(QStringLiteral("短信"), 2500, kCaptureAt + 8000), captured(kCaptureAt + 8000));
    EXPECT_EQ(sms.outcome.kind, AutoBillIngestKind::duplicate);
    EXPECT_EQ(sms.outcome.draftId, id);
    // Far from it in time, the same bill is a draft of its own.
    const IngestResult later =
        ingest(bill(QStringLiteral("短信"), 2500, kCaptureAt + 60000), captured(kCaptureAt + 60000));
    EXPECT_EQ(later.outcome.kind, AutoBillIngestKind::draftQueued);
}

// A stored draft is found for its repeat however its keys are stored: the
// drafts read are those the indices over the fingerprint, the capture time
// and the bill time name, plus every draft whose keys may read otherwise.
TEST_F(CaptureTest, ADraftIsFoundHoweverItsKeysAreStored)
{
    const qint64 at = kCaptureAt + 8000;
    // An hour before the payment, outside the windows tried here, so a key set to it can't cause a
    // match and the case rests on its other keys.
    const qint64 far = kCaptureAt - 3600000;
    // Built from the app, type, amount and time of the repeat sent below, so a draft that stores
    // it matches by fingerprint even when both its times are far off.
    const QString fingerprint = draftFingerprint(QStringLiteral("短信"), 0, 2500, 2500, QString(), at);
    struct Case {
        const char* name;
        QString keys; // the draft's date, capture time and fingerprint members
        const char* channel;
        bool repeats;
    };
    const QString plain = QStringLiteral(R"("date":%1,"capturedAtMs":%2)");
    // The first argument fills both times and the second the fingerprint, so passing `far` leaves
    // the fingerprint as the one key that can match.
    const QString keyed = QStringLiteral(R"("date":%1,"capturedAtMs":%1,"fingerprint":"%2")");
    const QString escaped =
        QStringLiteral("\\u00") + QString::number(fingerprint.at(0).unicode(), 16) + fingerprint.mid(1);
    // When a member occurs twice the last one counts, which is why the near capture time comes
    // second. The bill time counts only for a screen capture: 30 seconds after kCaptureAt is 22
    // seconds from the repeat and matches there, while the last case has an even nearer bill time
    // but arrives as a notification and stays apart. A draft with no bill time is taken as
    // happening now.
    const Case cases[] = {
        {"capture time", plain.arg(far).arg(kCaptureAt), "notification", true},
        {"the later of two capture times",
         QStringLiteral(R"("capturedAtMs":%1,"date":%1,"capturedAtMs":%2)").arg(far).arg(kCaptureAt), "notification",
         true},
        {"fingerprint", keyed.arg(far).arg(fingerprint), "notification", true},
        {"fingerprint with spaces", keyed.arg(far).arg(QStringLiteral("  ") + fingerprint + QLatin1Char(' ')),
         "notification", true},
        {"escaped fingerprint", keyed.arg(far).arg(escaped), "notification", true},
        {"bill time on screen", plain.arg(kCaptureAt + 30000).arg(far), "accessibility", true},
        {"no bill time on screen (the present)", QStringLiteral(R"("capturedAtMs":%1)").arg(far), "accessibility",
         true},
        {"bill time as a text on screen", QStringLiteral(R"("date":"%1","capturedAtMs":%2)").arg(kCaptureAt).arg(far),
         "accessibility", true},
        {"far in every key", keyed.arg(far).arg(QStringLiteral("0")), "accessibility", false},
        {"bill time near, not on screen", plain.arg(kCaptureAt).arg(far), "notification", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        await(database->write([](db::Connection& conn) { conn.execute(QStringLiteral("DELETE FROM auto_map")); }));
        // The log is emptied with the table, or the previous case's capture could match in place
        // of the stored draft.
        writePreference(db::prefs::autoBillRecentCaptures, QStringLiteral("[]"));
        // The stored draft is the same wallet notice in every case; only its keys vary, along with
        // the channel of the repeat.
        const QString stored = QStringLiteral(R"({"bt":0,"moneyMinor":"2500","app":"微信","remark":["星巴克"],)"
                                              R"("channel":"notification",%1})")
                                   .arg(c.keys);
        const qint64 id = await(database->write([stored](db::Connection& conn) {
            return conn.insert(
                db::AutoMapsTable(),
                db::AutoMapsCompanion{.key = QStringLiteral("KEY_DRAFT"), .draft = std::optional<QString>(stored)});
        }));
        const IngestResult sms =
            ingest(bill(QStringLiteral("短信"), 2500, at), captured(at, QString::fromLatin1(c.channel)));
        EXPECT_EQ(sms.outcome.kind, c.repeats ? AutoBillIngestKind::duplicate : AutoBillIngestKind::draftQueued);
        if (c.repeats)
            EXPECT_EQ(sms.outcome.draftId, id);
    }
}

// A file whose drafts were written before the draft indices existed gets
// them when it opens, and its drafts are found through them.
TEST_F(CaptureTest, AnOlderFileGetsTheDraftIndicesWhenItOpens)
{
    const QString path = dir.file(QStringLiteral("older.db"));
    const QString stored = QStringLiteral(R"({"bt":0,"moneyMinor":"2500","date":%1,"app":"微信","remark":["星巴克"],)"
                                          R"("channel":"notification","capturedAtMs":%1})")
                               .arg(kCaptureAt);
    // In alphabetical order, because the query sorts by name and the two lists are compared whole.
    const QStringList indices{QStringLiteral("auto_map_draft_captured_at"), QStringLiteral("auto_map_draft_date"),
                              QStringLiteral("auto_map_draft_fingerprint")};
    const auto indicesOf = [](db::Connection& c) {
        QStringList found;
        for (const auto& row : c.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                       "tbl_name = 'auto_map' ORDER BY name")))
            found.append(row.textValue(u"name").value_or(QString()));
        return found;
    };
    db::DatabaseOptions options;
    options.clock = [this] { return now; };
    {
        // Opening a new file creates the indices, so they are dropped again to get the state of an
        // older file. The empty list read afterwards confirms that before the reopening is tested.
        auto older = std::make_shared<db::AppDatabase>(path, options);
        await(older->write([&](db::Connection& c) {
            for (const QString& name : indices)
                c.execute(QStringLiteral("DROP INDEX %1").arg(name));
            c.insert(
                db::AutoMapsTable(),
                db::AutoMapsCompanion{.key = QStringLiteral("KEY_DRAFT"), .draft = std::optional<QString>(stored)});
        }));
        EXPECT_TRUE(await(older->read(indicesOf)).isEmpty());
        // The first database is closed before the same path is opened again, so the indices seen
        // next come from that second opening.
        await(older->close());
    }
    auto reopened = std::make_shared<db::AppDatabase>(path, options);
    EXPECT_EQ(await(reopened->read(indicesOf)), indices);
    const qint64 at = kCaptureAt + 8000;
    // Runs the ingest's body directly in a write on the reopened file, with a command id given by
    // hand.
    const IngestResult sms = await(reopened->write([at, this](db::Connection& c) {
        IngestCapture capture = captured(at);
        capture.commandId = QStringLiteral("t-older");
        return ingestCandidateIn(c, now, bill(QStringLiteral("短信"), 2500, at), capture);
    }));
    EXPECT_EQ(sms.outcome.kind, AutoBillIngestKind::duplicate);
    // The draft was the first row inserted into this new file.
    EXPECT_EQ(sms.outcome.draftId, 1);
    await(reopened->close());
}

TEST_F(CaptureTest, RepeatsBySlotAndChannel)
{
    // One notification delivered twice in one 15-second slot.
    const IngestCandidate coffee = bill(QStringLiteral("微信"), 1800, kCaptureAt, QStringLiteral("瑞幸"));
    // Leaves the entry and the draft that the later captures are compared with. All four use the
    // same candidate, so only capture time and channel decide.
    const IngestResult first = ingest(coffee, captured(kCaptureAt));
    const IngestResult again = ingest(coffee, captured(kCaptureAt + 3000));
    EXPECT_EQ(again.outcome.kind, AutoBillIngestKind::duplicate);
    EXPECT_EQ(again.outcome.draftId, first.outcome.draftId);
    // The same payment 20 s later from the same app and channel: a second
    // payment.
    const IngestResult later = ingest(coffee, captured(kCaptureAt + 20000));
    EXPECT_EQ(later.outcome.kind, AutoBillIngestKind::draftQueued);
    EXPECT_EQ(drafts().size(), 2);
    // The same payment read on the screen a few seconds after the notice.
    const IngestResult screen = ingest(coffee, captured(kCaptureAt + 21000, QStringLiteral("accessibility")));
    EXPECT_EQ(screen.outcome.kind, AutoBillIngestKind::duplicate);
    EXPECT_EQ(drafts().size(), 2);
}

TEST_F(CaptureTest, TheNoticeNamesTheMerchantOfAGoodsOnlyDetailScreen)
{
    IngestCandidate screen = bill(QStringLiteral("微信"), 2500, kCaptureAt, QStringLiteral("咖啡豆"));
    // The screen text has a line for the goods but none for a merchant, so the remark taken from
    // it names the goods. That is what allows the notice's different name to count as the same
    // payment and to replace the remark.
    screen.rawText = QStringLiteral("账单详情\n商品说明：咖啡豆\n-25.00");
    const IngestResult first = ingest(screen, captured(kCaptureAt, QStringLiteral("accessibility")));
    ASSERT_EQ(first.outcome.kind, AutoBillIngestKind::draftQueued);

    // A minute apart, far more than a 15-second slot, so the match can't come from the slot.
    const IngestCandidate notice = bill(QStringLiteral("微信"), 2500, kCaptureAt + 60000, QStringLiteral("星巴克"));
    const IngestResult second = ingest(notice, captured(kCaptureAt + 60000));
    EXPECT_EQ(second.outcome.kind, AutoBillIngestKind::duplicate);
    ASSERT_EQ(drafts().size(), 1);
    EXPECT_EQ(drafts()[0].remark, QStringList{QStringLiteral("星巴克")});
}

TEST_F(CaptureTest, AScreenCaptureRepeatsARecordBookedAMinuteAgo)
{
    const auto [account, category] = build([](LedgerBuilder& b) {
        return std::pair{b.account(QStringLiteral("余额宝"), 100000), b.firstCategory()};
    });
    // The rule gives both account and category, and with the setting below a matching capture is
    // booked at once, leaving no draft. The repeat therefore has to be found among the records.
    rule(QStringLiteral("支付宝"), AutoMapInfo(account, category));
    settings({.autoConfirmMatchedRules = true});
    qint64 balance = 100000;
    qint64 amount = 2500;
    // Neither remark says who was paid: normalizeMerchantForTwin turns both into an empty text.
    // They must not keep the screen's merchant from matching, nor from replacing them.
    for (const QString& bookedRemark : {QString(), QStringLiteral("支付宝")}) {
        SCOPED_TRACE(bookedRemark.toStdString());
        // A new amount for each pass, 2600 and then 2700, keeps the second booking from being a
        // repeat of the first. The balance goes from 100000 to 97400 and then to 94700.
        amount += 100;
        const IngestResult booked =
            ingest(bill(QStringLiteral("支付宝"), amount, kCaptureAt, bookedRemark), captured(kCaptureAt));
        ASSERT_EQ(booked.outcome.kind, AutoBillIngestKind::autoConfirmed);
        ASSERT_TRUE(booked.outcome.recordId);
        EXPECT_EQ(booked.prompt->promptKind, QStringLiteral("auto_confirmed"));
        balance -= amount;
        EXPECT_EQ(balanceOf(account), balance);
        EXPECT_TRUE(drafts().isEmpty());

        const IngestResult screen =
            ingest(bill(QStringLiteral("支付宝"), amount, kCaptureAt + 60000, QStringLiteral("星巴克")),
                   captured(kCaptureAt + 60000, QStringLiteral("accessibility")));
        EXPECT_EQ(screen.outcome.kind, AutoBillIngestKind::duplicate);
        EXPECT_EQ(screen.outcome.recordId, booked.outcome.recordId);
        const auto rows = records();
        // Looked up by id, as the second pass finds the first pass's record in the ledger too.
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&](const db::LedgerRecord& r) { return r.recordId == *booked.outcome.recordId; });
        ASSERT_NE(it, rows.end());
        EXPECT_EQ(it->remark, QStringLiteral("星巴克"));
        EXPECT_EQ(it->recordCatId, category);
        // The repeat changes the remark alone; a second debit would show up here.
        EXPECT_EQ(balanceOf(account), balance);
        EXPECT_TRUE(drafts().isEmpty());
    }
    // One inner save per booking.
    EXPECT_EQ(journalIds(QStringLiteral("auto-rec:")).size(), 2);
}

TEST_F(CaptureTest, ALogEntryOutlivesItsDraft)
{
    const IngestCandidate coffee = bill(QStringLiteral("美团"), 3300, kCaptureAt, QStringLiteral("蜜雪冰城"));
    const IngestResult first = ingest(coffee, captured(kCaptureAt));
    // Deletes the draft but not the log entry, as when the user has dealt with the draft before
    // the repeat arrives. The repeat must still be recognised and must not bring the draft back.
    await(database->write([](db::Connection& c) { c.execute(QStringLiteral("DELETE FROM auto_map")); }));
    const IngestResult again =
        ingest(coffee, captured(kCaptureAt + 2000, QStringLiteral("notification"), QStringLiteral("c9")));
    EXPECT_EQ(again.outcome.kind, AutoBillIngestKind::duplicate);
    // The id comes from the log and names a draft that is gone, so a caller can't assume the row
    // exists.
    EXPECT_EQ(again.outcome.draftId, first.outcome.draftId);
    EXPECT_TRUE(drafts().isEmpty());
    EXPECT_EQ(log().entries().at(0).mergedCaptureIds, QStringList{QStringLiteral("c9")});
}

TEST_F(CaptureTest, ATransferIsBookedBetweenItsTwoAccounts)
{
    const auto [from, to] = build([](LedgerBuilder& b) {
        return std::pair{b.account(QStringLiteral("工资卡"), 500000), b.account(QStringLiteral("信用卡"))};
    });
    // The rule is keyed by the remark and carries both ends of the transfer: the paying account
    // first, the type 2, and the receiving account last.
    rule(QStringLiteral("还信用卡"), AutoMapInfo(from, std::nullopt, std::nullopt, 2, to));
    settings({.autoConfirmMatchedRules = true});
    IngestCandidate repay = bill(QStringLiteral("云闪付"), 120000, kCaptureAt, QStringLiteral("还信用卡"));
    repay.type = 2;
    const IngestResult result = ingest(repay, captured(kCaptureAt));
    ASSERT_EQ(result.outcome.kind, AutoBillIngestKind::autoConfirmed);
    EXPECT_EQ(result.outcome.toAssetId, to);
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, 2);
    // A transfer has no category and no single account, so both fields hold -1 and the accounts
    // are in the from and to fields.
    EXPECT_EQ(rows[0].recordCatId, -1);
    EXPECT_EQ(rows[0].assetId, -1);
    EXPECT_EQ(rows[0].fromAssetId, from);
    EXPECT_EQ(rows[0].toAssetId, to);
    EXPECT_FALSE(result.prompt->categoryId);
    EXPECT_EQ(result.prompt->toAssetName, QStringLiteral("信用卡"));
}

TEST_F(CaptureTest, AmountLimits)
{
    EXPECT_FAILURE(ingest(bill(QStringLiteral("微信"), 0, kCaptureAt), captured(kCaptureAt)), validation,
                   "入账金额须大于 0 且不能超过 88888888888.00");
    // One minor unit above the limit, 88888888888.01.
    EXPECT_FAILURE(ingest(bill(QStringLiteral("微信"), 8888888888801, kCaptureAt), captured(kCaptureAt)), validation,
                   "入账金额须大于 0 且不能超过 88888888888.00");
    IngestCandidate negative = bill(QStringLiteral("微信"), 100, kCaptureAt);
    negative.discount = Money::minor(-1);
    EXPECT_FAILURE(ingest(negative, captured(kCaptureAt)), validation, "优惠金额无效");
    // A refused capture must leave nothing behind, not even a draft to correct.
    EXPECT_TRUE(drafts().isEmpty());
}

TEST(CaptureTwinRulesTest, MerchantsThatSayNothing)
{
    // Generic words, banks, wallets and their apps tell nothing about who was paid, so they become
    // an empty text, with surrounding spaces ignored.
    for (const char* word :
         {"商户", "消费", " 转账 ", "招商银行", "中国招商银行信用卡", "微信支付", "支付宝", "掌上生活", ""})
        EXPECT_EQ(normalizeMerchantForTwin(QString::fromUtf8(word)), QString()) << word;
    EXPECT_EQ(normalizeMerchantForTwin(QStringLiteral(" Starbucks ")), QStringLiteral("starbucks"));
    // A bank's name inside a longer name is kept, since a canteen is a merchant of its own.
    EXPECT_EQ(normalizeMerchantForTwin(QStringLiteral("招商银行食堂")), QStringLiteral("招商银行食堂"));
    // One name containing the other is enough. A name that says nothing, as on the next line,
    // doesn't contradict a real merchant, while two different real names do.
    EXPECT_TRUE(areMerchantsCompatibleForTwin(QStringLiteral("星巴克咖啡"), QStringLiteral("星巴克")));
    EXPECT_TRUE(areMerchantsCompatibleForTwin(QStringLiteral("微信支付"), QStringLiteral("星巴克")));
    EXPECT_FALSE(areMerchantsCompatibleForTwin(QStringLiteral("瑞幸"), QStringLiteral("星巴克")));
    EXPECT_TRUE(isItemOnlyDetailText(QStringLiteral("账单详情 商品说明：咖啡")));
    // A line with the merchant's full name is enough to make the text more than a goods-only
    // detail.
    EXPECT_FALSE(isItemOnlyDetailText(QStringLiteral("账单详情 商品说明：咖啡 商户全称：星巴克")));
    EXPECT_TRUE(isBankOrSmsSourceApp(QStringLiteral("招行掌上生活")));
    EXPECT_FALSE(isBankOrSmsSourceApp(QStringLiteral("微信")));
    // The same day within 90 s, not across midnight.
    EXPECT_TRUE(isSameDayWithin90s(kCaptureAt, kCaptureAt + 90000));
    // The limit is inclusive: 90000 ms still matches and 90001 does not.
    EXPECT_FALSE(isSameDayWithin90s(kCaptureAt, kCaptureAt + 90001));
    const qint64 midnight = localMs(2026, 12, 26);
    // Just two seconds apart, but on different days.
    EXPECT_FALSE(isSameDayWithin90s(midnight - 1000, midnight + 1000));
    // The package name is mapped to the same label a text message's app name gives, so both forms
    // yield one fingerprint. The type comes before the amount in the text, the reverse of the
    // arguments.
    EXPECT_EQ(computeCrossChannelPaymentFingerprint(3500, 0, QStringLiteral("com.android.mms")),
              QStringLiteral("xc1|短信|0|3500"));
}

TEST(CaptureOutcomeTest, EncodesAndDecodes)
{
    AutoBillIngestOutcome o;
    o.kind = AutoBillIngestKind::autoConfirmed;
    o.recordId = QStringLiteral("r1");
    o.recordType = 0;
    // A currency other than the default, to show that the encoded text keeps the minor units and
    // drops the currency.
    o.amount = Money::minor(1234, QStringLiteral("USD"));
    o.parseSource = QStringLiteral("payment");
    const QString text = o.encode();
    // The exact text is pinned because stored outcomes are read back later: short keys in a fixed
    // order, null for an unset field, the amount as a text. The record type 0 is written as 0, not
    // as null.
    EXPECT_EQ(text,
              QStringLiteral(R"({"k":"autoConfirmed","d":null,"r":"r1","t":0,"m":"1234","n":null,"c":null,)"
                             R"("a":null,"b":null,"s":"payment"})"));
    AutoBillIngestOutcome back = AutoBillIngestOutcome::decode(text);
    EXPECT_EQ(back.amount, Money::minor(1234));
    // The decoded amount is in the default currency, so the original is put back before the whole
    // outcomes are compared; otherwise they would differ in that field alone.
    back.amount = o.amount;
    EXPECT_EQ(back, o);
    EXPECT_EQ(AutoBillIngestOutcome::decode(QStringLiteral(" ")), AutoBillIngestOutcome::skippedOutcome());
    // A bare number is read as the id of a draft.
    EXPECT_EQ(AutoBillIngestOutcome::decode(QStringLiteral("42")).draftId, 42);
    // A kind that isn't known reads as skipped, but a known kind with a field of the wrong type,
    // such as the id given as text below, is reported as corrupt data.
    EXPECT_EQ(AutoBillIngestOutcome::decode(QStringLiteral(R"({"k":"other"})")).kind, AutoBillIngestKind::skipped);
    EXPECT_FAILURE(AutoBillIngestOutcome::decode(QStringLiteral(R"({"k":"duplicate","d":"7"})")), corruptData,
                   "提交结果格式损坏");
}

} // namespace zm::test
