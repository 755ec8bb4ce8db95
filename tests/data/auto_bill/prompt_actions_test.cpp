// Taps on capture prompts, the draft a capture became, and the bills
// capture booked of late, on a real ledger file.
#include "capture_fixture.h"

#include "data/db/tables/asset_table.h"

namespace zm::test {
using namespace zm::auto_bill;

namespace {

// The time is part of what makes a tap itself: two events with the same action, draft and time
// count as one tap and its replay, while the same action at another time is a new tap. The default
// of 1000 lets a test repeat a tap just by repeating the call.
AutoBillPromptActionEvent tap(const QString& action, std::optional<qint64> draftId, qint64 at = 1000)
{
    AutoBillPromptActionEvent e;
    e.action = action;
    e.draftId = draftId;
    e.actionAtMs = at;
    return e;
}

// The fingerprint is built from the record id, so it differs per entry, while the cross-channel
// fingerprint is the same for the whole log. The entries must stay apart despite that shared
// value.
RecentCaptureEntry bookedEntry(const QString& recordId, qint64 at)
{
    RecentCaptureEntry e;
    e.fingerprint = QStringLiteral("fp-") + recordId;
    e.crossChannelFingerprint = QStringLiteral("xc");
    e.capturedAtMs = at;
    e.recordId = recordId;
    e.sourceApp = QStringLiteral("com.eg.android.AlipayGphone");
    return e;
}

} // namespace

class PromptActionsTest : public CaptureTest {
public:
    // Goes through the draft service and returns the new draft's id. The counter gives each save
    // its own command id (save-1, save-2), because a repeated id would be taken as a replay of the
    // earlier save. The amount is in minor units, so 1200 is 12.00.
    qint64 saved(qint64 minor)
    {
        AutoBillDraft d;
        d.money = Money::minor(minor);
        d.date = kCaptureAt;
        d.app = QStringLiteral("短信");
        return await(service.drafts().saveDraft(QStringLiteral("save-%1").arg(++m_saves), d));
    }

private:
    int m_saves = 0;
};

TEST_F(PromptActionsTest, AConfirmTapRunsOnceAndALaterTapIsARefusedRow)
{
    const qint64 id = saved(1200);
    const AutoBillPromptActionResult first =
        await(service.prompts().executePromptAction(tap(QStringLiteral("confirm_draft"), id)));
    EXPECT_EQ(first.draftId, id);
    // An identical event gets the stored answer of the first run, so the comparison covers the
    // whole result and the record count stays at 1.
    EXPECT_EQ(await(service.prompts().executePromptAction(tap(QStringLiteral("confirm_draft"), id))), first);
    EXPECT_EQ(records().size(), 1u);
    // The journal id is the 7 characters of "prompt:" and 48 more.
    EXPECT_EQ(journalIds(QStringLiteral("prompt:")).front().size(), 55);

    // Time 2000 makes the first entry a new tap on a draft that is already booked. Its refusal
    // comes back as a result row with a message instead of a thrown failure, so the edit tap
    // behind it still runs.
    bridge->promptActionQueue = {tap(QStringLiteral("confirm_draft"), id, 2000), tap(QStringLiteral("edit_draft"), 12)};
    const QList<AutoBillPromptActionResult> results = await(service.prompts().consumeAndExecutePendingPromptActions());
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].message, QStringLiteral("该待确认账单已处理或已删除"));
    EXPECT_EQ(results[0].draftId, id);
    EXPECT_EQ(results[1].route, QStringLiteral("/automation/auto-bill?draftId=12"));
    // The refused tap has left the queue too, so the next consume does not meet it again.
    EXPECT_TRUE(bridge->promptActionQueue.isEmpty());
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(PromptActionsTest, RoutesAndRefusals)
{
    AutoBillPromptActionEvent edit = tap(QStringLiteral("edit_record"), std::nullopt);
    // The blank in the id must be escaped as %20, or the route would not be a valid path.
    edit.recordId = QStringLiteral("r 1");
    EXPECT_EQ(await(service.prompts().executePromptAction(edit)).route, QStringLiteral("/record/r%201"));
    // Called directly, an unknown action throws a validation failure.
    EXPECT_FAILURE(await(service.prompts().executePromptAction(tap(QStringLiteral("open"), 1))), validation,
                   "不支持的提醒操作：open");
    const qint64 id = saved(100);
    await(service.prompts().executePromptAction(tap(QStringLiteral("ignore_draft"), id)));
    EXPECT_TRUE(drafts().isEmpty());
    EXPECT_TRUE(records().empty());
}

TEST_F(PromptActionsTest, ACaptureIdLeadsToItsPendingDraft)
{
    const qint64 id = saved(100);
    // The capture ids are written into the stored draft by hand, since the draft from saved() has
    // none. One sits in the typed field, the other in the raw "cids" list with blanks around it.
    await(database->write([id](db::Connection& c) {
        AutoBillDraft d = AutoBillDraft::parse(
            c.selectRows(db::AutoMapsTable(), QStringLiteral("WHERE id = ?1"), {id}).front().draft, 0, id);
        d.captureId = QStringLiteral("first");
        d.raw["cids"] = Json::array({"first", " merged "});
        c.update(db::AutoMapsTable(), db::AutoMapsCompanion{.draft = std::optional<QString>(d.encode())},
                 QStringLiteral("id = ?"), {id});
        return 0;
    }));
    // Blanks are ignored on both sides: "merged" finds the stored " merged ", and " first " finds
    // the stored "first".
    EXPECT_EQ(await(service.prompts().resolveDraftIdForCaptureId(QStringLiteral("merged"))), id);
    EXPECT_EQ(await(service.prompts().resolveDraftIdForCaptureId(QStringLiteral(" first "))), id);
    EXPECT_EQ(await(service.prompts().resolveDraftIdForCaptureId(QStringLiteral("other"))), std::nullopt);
    await(service.drafts().confirmDraft(QStringLiteral("c"), id));
    // Once the draft is confirmed it is no longer pending, so its capture id leads nowhere instead
    // of to a stale draft.
    EXPECT_EQ(await(service.prompts().resolveDraftIdForCaptureId(QStringLiteral("merged"))), std::nullopt);
}

TEST_F(PromptActionsTest, TheTenNewestBookedBillsStillInTheLedger)
{
    const auto [ids, usd] = build([](LedgerBuilder& b) {
        b.currency(QStringLiteral("USD"), QStringLiteral("7.1"));
        const qint64 dollars = b.account(QStringLiteral("美元卡"), 0, {.currency = QStringLiteral("USD")});
        QStringList out;
        // Bill i has the amount 100 + i and a time one step after the bill before it, so amount,
        // time and position in ids all tell which bill a row is.
        for (int i = 0; i < 12; ++i)
            out << b.expense(dollars, 100 + i, kCaptureAt + i, {.remark = QStringLiteral(" 第%1笔 ").arg(i)});
        return std::pair{out, dollars};
    });
    // The stored code becomes lower case with a leading blank and the symbol gets blanks around
    // it, so the listing has to normalise both before it can show USD and $.
    await(database->write([usd](db::Connection& c) {
        c.execute(QStringLiteral("UPDATE asset SET currency = ' usd' WHERE id = ?1"), {usd});
        c.execute(QStringLiteral("UPDATE currency SET symbol = ' $ ' WHERE code = 'USD'"));
        return 0;
    }));
    RecentCaptureLog log;
    for (int i = 0; i < 12; ++i)
        log.add(bookedEntry(ids[i], kCaptureAt + i));
    writePreference(db::prefs::autoBillRecentCaptures, log.encode());
    // The newest record is gone.
    await(database->write([id = ids[11]](db::Connection& c) {
        return runCommandIn(c, 1, QStringLiteral("del"), ledger::LedgerService::deleteRecordCommand(id));
    }));

    const QList<RecentAutoConfirmedBill> bills = await(service.prompts().listRecentAutoConfirmedBills());
    // Bill 11 still has its log entry but no record, so it is skipped without using up a place. Of
    // the remaining 0 to 10 the ten newest are 10 down to 1, and bill 0 falls off the end.
    ASSERT_EQ(bills.size(), 10);
    EXPECT_EQ(bills.front().recordId, ids[10]);
    EXPECT_EQ(bills.back().recordId, ids[1]);
    // Bill 10 was booked with 100 + 10 = 110 minor units, which is 1.10 USD.
    EXPECT_EQ(bills.front().money, Money::minor(110, QStringLiteral("USD")));
    EXPECT_EQ(bills.front().currencySymbol, QStringLiteral("$"));
    EXPECT_EQ(bills.front().remark, QStringLiteral("第10笔"));
    EXPECT_EQ(bills.front().assetName, QStringLiteral("美元卡"));
    EXPECT_EQ(bills.front().sourceApp, QStringLiteral("com.eg.android.AlipayGphone"));
    EXPECT_TRUE(bills.front().categoryName);
}

} // namespace zm::test
