// The pending-draft commands on a real ledger file: confirmation with its
// replays, overrides, discounts, accounts and learned rules; the batch; the
// undo of a booked record; the checks of a saved draft.
#include "capture_fixture.h"

#include "core/sha256.h"
#include "data/db/tables/asset_table.h"

namespace zm::test {
using namespace zm::auto_bill;

namespace {

// Builds a draft that passes the checks on saving as long as the amount is positive and the
// discount not above it. The discount is set only when given, because zero and none are different
// inputs for the tests below. The remark doubles as the keyword when a rule is learned without
// one.
AutoBillDraft draftOf(qint64 minor, int type = 0, std::optional<qint64> discount = std::nullopt)
{
    AutoBillDraft d;
    d.billType = type;
    d.money = Money::minor(minor);
    if (discount)
        d.discount = Money::minor(*discount);
    d.date = kCaptureAt;
    d.app = QStringLiteral("com.eg.android.AlipayGphone");
    d.remark = QStringList{QStringLiteral("午餐")};
    return d;
}

} // namespace

// Adds two accounts of 10000 each to the capture fixture, so that a booking shows as a difference
// from a round balance.
class DraftCommandsTest : public CaptureTest {
public:
    qint64 cash = 0;
    qint64 card = 0;

    void SetUp() override
    {
        std::tie(cash, card) = build([](LedgerBuilder& b) {
            return std::pair{b.account(QStringLiteral("现金"), 10000), b.account(QStringLiteral("银行卡"), 10000)};
        });
    }
    // Gives each save a command id of its own, "save-1", "save-2" and so on, since a command
    // repeated under its id would be answered as a replay. Returns the id of the stored draft, and
    // a refused save fails through the same call.
    qint64 saved(AutoBillDraft d)
    {
        return await(service.drafts().saveDraft(QStringLiteral("save-%1").arg(++m_saves), std::move(d)));
    }
    // Lists the ids in the order drafts() returns them, so comparisons with it also fix that
    // order.
    QStringList pendingIds()
    {
        QStringList ids;
        for (const AutoBillDraft& d : drafts())
            ids << QString::number(*d.id);
        return ids;
    }

private:
    int m_saves = 0;
};

TEST_F(DraftCommandsTest, AConfirmationReplaysUnderItsIdAndRefusesAnother)
{
    const qint64 id = saved(draftOf(2500));
    const QString first = await(service.drafts().confirmDraft(QStringLiteral("c1"), id));
    // The same command id returns the first answer again and books nothing, which the single
    // record below confirms.
    EXPECT_EQ(await(service.drafts().confirmDraft(QStringLiteral("c1"), id)), first);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].recordId, first);
    EXPECT_EQ(records()[0].remark, QStringLiteral("午餐"));
    EXPECT_TRUE(drafts().isEmpty());
    // The journal id is made from the SHA-256 of the command id. Exactly one entry is expected, so
    // the replay has not added another.
    EXPECT_EQ(journalIds(QStringLiteral("draft-rec:")),
              QStringList{QStringLiteral("draft-rec:") + crypto::sha256HexOfText(QStringLiteral("c1"))});
    // Under a new command id this is a new request, and the draft it names is already used up.
    EXPECT_FAILURE(await(service.drafts().confirmDraft(QStringLiteral("c2"), id)), conflict,
                   "该待确认账单已处理或已删除");
}

TEST_F(DraftCommandsTest, DiscountsKeptOnlyWhereTheyApply)
{
    struct Case {
        const char* name;
        int type;
        std::optional<qint64> discount;
        bool clear;
        std::optional<BigInt> kept;
        BigInt money;
    };
    // Where the discount is kept, 2500 less 300 books 2200. Where it is dropped, the full 2500 is
    // booked, so the amount and the discount always have to change together.
    const Case cases[] = {
        {"expense keeps it", 0, 300, false, BigInt(300), 2200},
        {"reimbursable drops it", 3, 300, false, std::nullopt, 2500},
        {"zero dropped", 0, 0, false, std::nullopt, 2500},
        {"clearDiscount drops the draft's", 0, 300, true, std::nullopt, 2500},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The draft is saved as an expense in each case; the type under test arrives with the
        // override, at confirmation.
        const qint64 id = saved(draftOf(2500, 0, c.discount));
        ConfirmDraftOverrides o;
        o.recordType = c.type;
        o.clearDiscount = c.clear;
        const QString recordId = await(service.drafts().confirmDraft(QStringLiteral("d%1").arg(++n), id, o));
        const auto rows = records();
        // Records of earlier cases are still in the ledger, so the row is looked up by its id and
        // not by its position.
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.recordId == recordId; });
        ASSERT_NE(it, rows.end()) << c.name;
        EXPECT_EQ(it->discountMinor, c.kept) << c.name;
        EXPECT_EQ(it->moneyMinor, c.money) << c.name;
    }
}

TEST_F(DraftCommandsTest, AccountOverrides)
{
    // -1: no account at all, even though the hint names one.
    AutoBillDraft d = draftOf(1000);
    d.accountHint1 = QStringLiteral("现金");
    ConfirmDraftOverrides none;
    none.assetId = ledger::kNoAccount;
    const QString id = await(service.drafts().confirmDraft(QStringLiteral("a1"), saved(d), none));
    // The record stores the marker for no account, and the cash balance stays untouched even
    // though the hint names that account.
    EXPECT_EQ(records()[0].assetId, ledger::kNoAccount);
    EXPECT_EQ(records()[0].recordId, id);
    EXPECT_EQ(balanceOf(cash), BigInt(10000));

    ConfirmDraftOverrides missing;
    missing.assetId = 999;
    EXPECT_FAILURE(await(service.drafts().confirmDraft(QStringLiteral("a2"), saved(draftOf(1000)), missing)),
                   validation, "所选账户不存在或不可用");
    // Still carries the unknown account 999, now as the source of a transfer with a valid target.
    // The message therefore has to name the outgoing side.
    ConfirmDraftOverrides transfer = missing;
    transfer.recordType = 2;
    transfer.toAssetId = card;
    EXPECT_FAILURE(await(service.drafts().confirmDraft(QStringLiteral("a3"), saved(draftOf(1000)), transfer)),
                   validation, "所选转出账户不存在或不可用");
    // The override is repaired one step at a time: first a source that exists but equals the
    // target, then a source that works.
    transfer.assetId = card;
    EXPECT_FAILURE(await(service.drafts().confirmDraft(QStringLiteral("a4"), saved(draftOf(1000)), transfer)),
                   validation, "转出和转入账户不能相同");
    transfer.assetId = cash;
    await(service.drafts().confirmDraft(QStringLiteral("a5"), saved(draftOf(1000)), transfer));
    // Exactly one transfer of 1000 has moved: 10000 becomes 9000 and 11000. The refused attempts
    // before it have left both balances alone.
    EXPECT_EQ(balanceOf(cash), BigInt(9000));
    EXPECT_EQ(balanceOf(card), BigInt(11000));
}

TEST_F(DraftCommandsTest, ALearnedRuleNeedsAUsableKeyword)
{
    // Reads the stored keywords anew on each call, so it can be asked again after further
    // confirmations.
    const auto ruleKeys = [this] {
        return await(database->read([](db::Connection& c) {
            QStringList keys;
            for (const AutoMapRule& r : AutoBillQueries::readRulesIn(c))
                keys << r.keyword;
            return keys;
        }));
    };
    int n = 0;
    // One keyword is 101 characters long; the other differs only in case from the key under which
    // drafts lie in the same table. Both are passed over quietly: the bill is booked and no rule
    // is stored.
    for (const QString& keyword : {QString(101, QLatin1Char('x')), QStringLiteral("key_draft")}) {
        ConfirmDraftOverrides o;
        o.learnRule = true;
        o.ruleKeyword = keyword;
        o.assetId = cash;
        await(service.drafts().confirmDraft(QStringLiteral("r%1").arg(++n), saved(draftOf(100)), o));
    }
    EXPECT_EQ(records().size(), 2u);
    EXPECT_TRUE(ruleKeys().isEmpty());

    // The remark is the keyword when none is given; a second rule of the
    // same keyword in another case replaces the mapping.
    ConfirmDraftOverrides learn;
    learn.learnRule = true;
    learn.assetId = cash;
    await(service.drafts().confirmDraft(QStringLiteral("r3"), saved(draftOf(100)), learn));
    learn.assetId = card;
    learn.ruleKeyword = QStringLiteral(" 午餐 ");
    await(service.drafts().confirmDraft(QStringLiteral("r4"), saved(draftOf(100)), learn));
    const QList<AutoMapRule> rules = await(AutoBillQueries(database).listRules());
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].keyword, QStringLiteral("午餐"));
    // The second confirmation has replaced the account of the one rule. Its blanks around the
    // keyword were cut, otherwise there would be two rules.
    EXPECT_EQ(rules[0].info.mapAssetId(), card);
    EXPECT_EQ(rules[0].info.bookId(), 1);
}

TEST_F(DraftCommandsTest, ABatchIsAllOrNothingAndNamesTheFailingDraft)
{
    const qint64 five = saved(draftOf(500));
    const qint64 seven = saved(draftOf(700));
    // Draft seven turned into a transfer without accounts, which fails.
    await(database->write([seven](db::Connection& c) {
        AutoBillDraft d = AutoBillDraft::parse(
            c.selectRows(db::AutoMapsTable(), QStringLiteral("WHERE id = ?1"), {seven}).front().draft, 0, seven);
        // The row is changed in place, so the draft keeps its id and its money and only its type
        // makes it fail.
        d.billType = 2;
        c.update(db::AutoMapsTable(), db::AutoMapsCompanion{.draft = std::optional<QString>(d.encode())},
                 QStringLiteral("id = ?"), {seven});
        return 0;
    }));
    // Starts the count afresh, so that it covers the failing batch alone and not the saves before
    // it.
    changes = 0;
    // The repeated id counts once, which makes draft seven the second of the batch although it is
    // third in the list.
    EXPECT_FAILURE(await(service.drafts().confirmDraftsBatch(QStringLiteral("b1"), {five, five, seven})), validation,
                   "第 2 条待确认账单无法入账：转账入账必须选择有效的转出账户与转入账户");
    EXPECT_EQ(changes, 1);
    // Draft five was fine and came first, yet it is pending again: the failure takes back the
    // whole batch.
    EXPECT_EQ(pendingIds(), (QStringList{QString::number(five), QString::number(seven)}));
    EXPECT_TRUE(records().empty());

    const qint64 eight = saved(draftOf(800));
    // Three ids with one repeated give two records. The replay under the same command id returns
    // the same list and books nothing more.
    const QStringList ids = await(service.drafts().confirmDraftsBatch(QStringLiteral("b2"), {five, five, eight}));
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(await(service.drafts().confirmDraftsBatch(QStringLiteral("b2"), {five, five, eight})), ids);
    EXPECT_EQ(records().size(), 2u);
    EXPECT_EQ(pendingIds(), QStringList{QString::number(seven)});
    // One batch entry and one record entry for each of the two booked drafts. The failed batch has
    // left none and the replay has added none.
    EXPECT_EQ(journalIds(QStringLiteral("draft-batch:")).size(), 2);
    EXPECT_EQ(journalIds(QStringLiteral("draft-rec:")).size(), 2);
    EXPECT_FAILURE(await(service.drafts().confirmDraftsBatch(QStringLiteral("b3"), {})), validation,
                   "请至少勾选一条待确认账单");
    // A draft already booked stops the batch at its place; the ones before
    // it stay pending.
    const qint64 nine = saved(draftOf(900));
    EXPECT_FAILURE(await(service.drafts().confirmDraftsBatch(QStringLiteral("b4"), {nine, eight})), conflict,
                   "第 2 条待确认账单无法入账：该待确认账单已处理或已删除");
    EXPECT_EQ(records().size(), 2u);
    // Draft seven is still pending from the first part of the test; draft nine was valid but is
    // held back by the failure behind it.
    EXPECT_EQ(pendingIds(), (QStringList{QString::number(seven), QString::number(nine)}));
}

TEST_F(DraftCommandsTest, ABatchOfBothDirectionsBooksEachLikeItsOwnConfirmation)
{
    // Names the seeded categories do not carry, each in one direction only.
    const auto [food, salary] = build([](LedgerBuilder& b) {
        return std::pair{b.category(1, QStringLiteral("夜宵")),
                         b.category(1, QStringLiteral("稿费"), catalog::CategoryType::income)};
    });
    // Puts the category and account into the draft itself, since the batch is called with ids and
    // no overrides.
    const auto draftFor = [&](qint64 minor, int type, const QString& category, qint64 account) {
        AutoBillDraft d = draftOf(minor, type);
        d.categoryHint = category;
        d.assetId = account;
        return saved(d);
    };
    // Expense, income and expense again, so a category list kept from the draft before would be
    // the wrong one for the next.
    const QList<qint64> ids{draftFor(100, 0, QStringLiteral("夜宵"), cash),
                            draftFor(200, 1, QStringLiteral("稿费"), card),
                            draftFor(300, 0, QStringLiteral("夜宵"), card)};
    ASSERT_EQ(await(service.drafts().confirmDraftsBatch(QStringLiteral("both"), ids)).size(), 3);

    std::vector<std::tuple<BigInt, qint64, qint64>> booked;
    for (const db::LedgerRecord& r : records())
        booked.emplace_back(r.moneyMinor, r.recordCatId, r.assetId);
    // Sorting by the amounts, which all differ, makes the comparison independent of the order in
    // which records are read.
    std::sort(booked.begin(), booked.end());
    EXPECT_EQ(
        booked,
        (std::vector<std::tuple<BigInt, qint64, qint64>>{{100, food, cash}, {200, salary, card}, {300, food, card}}));
}

// A batch reads each draft from the bytes stored, as a single confirmation
// reads its text: bad UTF-8 in a remark becomes U+FFFD, and a text that is
// no JSON fails the batch at its place.
TEST_F(DraftCommandsTest, ABatchReadsStoredDraftsAsTheirTexts)
{
    // Writes the row past saveDraft, which would encode a proper text. The byte array is bound as
    // a blob, and the cast to TEXT keeps its bytes as they are, so invalid UTF-8 reaches the
    // table.
    const auto storedAs = [this](const QByteArray& bytes) {
        return await(database->write([bytes](db::Connection& c) {
            c.execute(QStringLiteral("INSERT INTO auto_map (key, draft) VALUES ('KEY_DRAFT', CAST(?1 AS TEXT))"),
                      {bytes});
            // Must run on the same connection as the insert, because SQLite keeps the last row id
            // per connection.
            return c.select(QStringLiteral("SELECT last_insert_rowid() AS id")).front().intValue(u"id").value_or(-1);
        }));
    };
    // The single byte E9 begins a UTF-8 sequence that the following quote cuts short, so it is
    // invalid on its own.
    const QByteArray badRemark = "{\"moneyMinor\":\"1200\",\"date\":1780000000000,\"remark\":[\"caf\xE9\"]}";
    // The same bytes are stored twice, since a draft can be confirmed only once: one copy goes
    // through the batch, the other through a single confirmation.
    const qint64 inBatch = storedAs(badRemark);
    const qint64 alone = storedAs(badRemark);
    ASSERT_EQ(await(service.drafts().confirmDraftsBatch(QStringLiteral("bytes"), {inBatch})).size(), 1);
    await(service.drafts().confirmDraft(QStringLiteral("alone"), alone, ConfirmDraftOverrides{}));
    const auto rows = records();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].remark, QStringLiteral("caf\uFFFD"));
    // The batch and the single confirmation have to end in the same remark and amount, whichever
    // way each of them reads the row.
    EXPECT_EQ(rows[1].remark, rows[0].remark);
    EXPECT_EQ(rows[1].moneyMinor, rows[0].moneyMinor);

    // The good draft goes first, so the message must say second and the record count below must
    // not grow.
    const qint64 fine = saved(draftOf(300));
    const qint64 broken = storedAs("{\"moneyMinor\":");
    EXPECT_FAILURE(await(service.drafts().confirmDraftsBatch(QStringLiteral("broken"), {fine, broken})), corruptData,
                   "第 2 条待确认账单无法入账：自动记账待确认账单 JSON 格式损坏");
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(DraftCommandsTest, AnUndoneRecordComesBackOnceAsADraft)
{
    // With a discount of 500 the record is booked at 2000. The undo has to add the two up again,
    // which is why 2500 is expected back.
    const QString recordId = await(service.drafts().confirmDraft(QStringLiteral("c1"), saved(draftOf(2500, 0, 500))));
    const qint64 draftId = await(service.drafts().undoAutoConfirmedRecord(QStringLiteral("u1"), recordId));
    // A second undo under another command id is no conflict: it answers with the draft the first
    // one made. Only a record that is not known at all is refused, as at the end of this part.
    EXPECT_EQ(await(service.drafts().undoAutoConfirmedRecord(QStringLiteral("u2"), recordId)), draftId);
    EXPECT_TRUE(records().empty());
    ASSERT_EQ(drafts().size(), 1);
    const AutoBillDraft back = drafts()[0];
    EXPECT_EQ(back.money, Money::minor(2500));
    EXPECT_EQ(back.discount, Money::minor(500));
    EXPECT_EQ(back.remark, QStringList{QStringLiteral("午餐")});
    // The draft remembers the record it came from in its raw JSON, outside the typed fields.
    EXPECT_EQ(jsontext::stringOf(back.raw["undoneRecordId"]), recordId);
    EXPECT_EQ(journalIds(QStringLiteral("undo-rec:")).size(), 1);
    EXPECT_FAILURE(await(service.drafts().undoAutoConfirmedRecord(QStringLiteral("u3"), QStringLiteral("gone"))),
                   conflict, "该账单已删除或已撤销");

    // A transfer's accounts, no category.
    ConfirmDraftOverrides transfer;
    transfer.recordType = 2;
    transfer.assetId = cash;
    transfer.toAssetId = card;
    const QString moved = await(service.drafts().confirmDraft(QStringLiteral("c2"), saved(draftOf(1000)), transfer));
    await(service.drafts().undoAutoConfirmedRecord(QStringLiteral("u4"), moved));
    // The draft from the first part is still pending, so the one just made is taken from the end
    // of the list.
    const AutoBillDraft t = drafts().back();
    EXPECT_EQ(t.billType, 2);
    EXPECT_EQ(t.assetId, cash);
    EXPECT_EQ(t.toAssetId, card);
    EXPECT_EQ(t.categoryId, std::nullopt);
    // The transfer had taken 1000 from cash, and its undo has put it back.
    EXPECT_EQ(balanceOf(cash), BigInt(10000));
}

TEST_F(DraftCommandsTest, ASavedDraftIsChecked)
{
    EXPECT_FAILURE(saved(draftOf(0)), validation, "待确认账单金额须大于 0 且不能超过 88888888888.00");
    EXPECT_FAILURE(saved(draftOf(100, 0, 200)), validation, "优惠金额不能大于待确认账单金额");
    AutoBillDraft unknown = draftOf(100);
    // A draft with an id is an update of that row, so an id nobody holds is a conflict and does
    // not create a new draft.
    unknown.id = 4242;
    EXPECT_FAILURE(saved(unknown), conflict, "该待确认账单不存在或已处理");
    AutoBillDraft d = draftOf(100);
    d.id = saved(draftOf(100));
    d.money = Money::minor(300);
    // Saving over an existing draft returns the same id, and the amount changes from 100 to 300 in
    // place.
    EXPECT_EQ(saved(d), *d.id);
    EXPECT_EQ(drafts()[0].money, Money::minor(300));
    // Clearing reports how many drafts it removed. One means that the refused saves stored nothing
    // and the update added no second row.
    EXPECT_EQ(await(service.drafts().clearDrafts(QStringLiteral("clear"))), 1);
}

} // namespace zm::test
