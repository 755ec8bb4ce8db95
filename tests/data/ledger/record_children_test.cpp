// Refunds, reimbursement receipts and advance settlement on a real ledger
// file: the child rows, their balance effects, the links on the origin, the
// base amounts anchored to the origin, the refusals and the replays.
#include "data/ledger/ledger_fixture.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_children.h"

namespace zm::test {
using namespace zm::ledger;
namespace {

// Sends refund, reimbursement and settlement commands to the ledger and checks both ends of the
// result: the child row, and the links, remaining amount or settlement marks left on its origin.
// The helpers wrap their arguments in a draft and pass the command through one runner, which gives
// each call its own command id unless the test supplies one to provoke a replay. Origins are saved
// through a draft or, when a test needs a particular state, inserted as rows. Amounts are minor
// units, so 8000 is 80.00. Baseline counts and balances must be read after the setup rows are in.
class RecordChildrenTest : public LedgerFixture {
public:
    // Runs one command at the fixed time kNow and hands back its result string: the child's id for
    // a single child, an encoded id list for a batch.
    QString run(const Command& command, std::optional<QString> commandId = std::nullopt)
    {
        // The fallback id is built even when an id was passed, because value_or takes an already
        // evaluated argument. The sequence then skips a number, but the generated ids stay
        // distinct.
        return runCommandIn(conn, kNow, commandId.value_or(QStringLiteral("cmd-%1").arg(++commandSeq)), command);
    }
    // Takes the amount as a positive number; the command turns it into a negative row. Two equal
    // calls make two refunds, since each runs under a new command id.
    QString refund(const QString& origin, qint64 minor, qint64 asset, qint64 time = kNow + 1000)
    {
        return run(ledger::addRefundCommand(
            origin, ledger::ChildRecordDraft{Money::minor(minor), asset, time, QStringLiteral("退")}));
    }
    // The time passed here is a request: a receipt dated before its origin is stored later than
    // asked, see the receipt test below.
    QString reimburse(const QString& origin, qint64 minor, qint64 asset, qint64 time = kNow + 1000)
    {
        return run(ledger::addReimbursementCommand(
            origin, ledger::ChildRecordDraft{Money::minor(minor), asset, time, QStringLiteral("报")}));
    }
    // The time is fixed at kNow + 5000 so that it differs from the advance's own kNow; the tests
    // tell the two dates apart by it. With finish set, an amount below the advance still closes
    // it.
    QString settle(const QString& advance, qint64 minor, qint64 asset, bool finish = false,
                   const QString& remark = QString())
    {
        return run(ledger::settleAdvanceCommand(
            advance, ledger::ChildRecordDraft{Money::minor(minor), asset, kNow + 5000, remark}, finish));
    }

    // Gives the raw JSON for keys that are checked by name, such as adbi_settled_id. The row must
    // exist, as the record is dereferenced without a check.
    Json extraOf(const QString& id) { return RecordExtra::parse(record(id)->extraInfo).raw(); }
    // For rows that carry a currency snapshot. A plain CNY child has no extra info at all, so
    // calling this on one would dereference an empty optional.
    CurrencySnapshot snapshotOf(const QString& id) { return *RecordExtra::parse(record(id)->extraInfo).currency(); }
    // An origin without a refund list gives an empty vector, so a test can check for no links and
    // for a number of links in the same way.
    std::vector<LinkedBill> refundLinks(const QString& id)
    {
        const auto links = RecordRelations::parse(record(id)->relInfo).refunds();
        return links ? links->links : std::vector<LinkedBill>{};
    }
    // Reads the reimbursement list, which is kept apart from the refund list in the same relation
    // data.
    std::vector<LinkedBill> receiptLinks(const QString& id)
    {
        const auto links = RecordRelations::parse(record(id)->relInfo).reimbursements();
        return links ? links->links : std::vector<LinkedBill>{};
    }
    // Builds a currency snapshot in stored form: source, account and base amounts as JSON strings,
    // the base being CNY throughout. The two codes can be overridden, so it also serves HKD
    // origins and USD purchases on a CNY account. Each arg call fills the lowest placeholder left,
    // so the calls must stay in placeholder order.
    static QString usdExtra(qint64 sm, qint64 am, qint64 bm, const char* sc = "USD", const char* ac = "USD")
    {
        return QStringLiteral(R"({"curr":{"sc":"%1","sm":"%2","ac":"%3","am":"%4","bc":"CNY","bm":"%5"}})")
            .arg(QLatin1String(sc))
            .arg(sm)
            .arg(QLatin1String(ac))
            .arg(am)
            .arg(bm);
    }
    // Lists the base amounts in link order. A link without a base shows up as -1, which makes the
    // comparison fail visibly instead of reading an empty optional.
    static std::vector<qint64> linkBases(const std::vector<LinkedBill>& links)
    {
        std::vector<qint64> out;
        for (const LinkedBill& b : links)
            out.push_back(storageMinor(b.baseMinor.value_or(-1)));
        return out;
    }
};

// ---- refunds ------------------------------------------------------------------

TEST_F(RecordChildrenTest, refundOfCnyExpenseIsNegativeExpenseWithPlainLink)
{
    const qint64 card = addAccount(QStringLiteral("卡"), 100000);
    // Saved through the normal path, so the expense has already moved the balance and the use
    // count before the refund is added.
    const QString origin = save(expense(8000, card));
    const QString child = refund(origin, 3000, card);

    const auto row = record(child);
    EXPECT_EQ(recordTypeOf(row->type), RecordType::expense);
    EXPECT_EQ(row->subType, -1);
    // The refund keeps the expense type and carries its direction in the sign: an expense of -3000
    // puts 3000 back on the card.
    EXPECT_EQ(row->moneyMinor, BigInt(-3000));
    EXPECT_EQ(row->extraInfo, std::nullopt);
    EXPECT_EQ(row->recordCatId, expenseCat);
    // The child points up to its origin with rfobid, while the origin lists its children in
    // rfbinfo under the same lrefundi key. Both are compared as whole strings, so key order counts
    // too.
    EXPECT_EQ(row->relInfo, QStringLiteral(R"({"lrefundi":{"rfobid":"%1"}})").arg(origin));
    EXPECT_EQ(balance(card), 100000 - 8000 + 3000);
    // One use for the expense and one for its refund.
    EXPECT_EQ(usedTimes(card), 2);
    // The link holds the amount as positive 3000, although the child row holds -3000.
    EXPECT_EQ(record(origin)->relInfo,
              QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"%1","lbm":"3000"}]}})").arg(child));
    EXPECT_TRUE(tagsOf(child).isEmpty());
    EXPECT_EQ(recomputedBalances(), storedBalances());
}

TEST_F(RecordChildrenTest, refundTypeFollowsOriginAndNoAccountMovesNothing)
{
    const qint64 card = addAccount(QStringLiteral("卡"), 100000);
    // The qualifier is needed: the new variable is also called income and is already in scope in
    // its own initializer, so a plain income(...) would refer to the QString.
    const QString income = save(LedgerFixture::income(5000, card));
    const QString incomeRefund = refund(income, 2000, card);
    EXPECT_EQ(recordTypeOf(record(incomeRefund)->type), RecordType::income);
    // Refunding an income takes money out again: 100000 + 5000 - 2000 = 103000.
    EXPECT_EQ(balance(card), 100000 + 5000 - 2000);

    // The account column is kNoAccount and the card is given as the last argument, which is the
    // account this reimbursable expense is charged to.
    insertRecord(QStringLiteral("r3"), recordTypeCode(RecordType::reimbursableExpense), 4000, kNoAccount, std::nullopt,
                 std::nullopt, std::nullopt, kNow, card);
    // Read after the insert, because inserting r3 has itself moved the card's balance.
    const qint64 before = balance(card);
    const qint64 usedBefore = usedTimes(card);
    const QString loose = refund(QStringLiteral("r3"), 1000, kNoAccount);
    // A refund of a reimbursable expense becomes an ordinary expense row, not another reimbursable
    // one, which would itself wait for a receipt.
    EXPECT_EQ(recordTypeOf(record(loose)->type), RecordType::expense);
    EXPECT_EQ(record(loose)->assetId, kNoAccount);
    EXPECT_EQ(balance(card), before);
    EXPECT_EQ(usedTimes(card), usedBefore);

    // More than the origin is the caller's concern.
    EXPECT_NO_THROW(refund(income, 900000, card));
}

TEST_F(RecordChildrenTest, refundRefusals)
{
    const qint64 card = addAccount(QStringLiteral("卡"), 100000);
    const qint64 usd = addAccount(QStringLiteral("美元"), 0, QStringLiteral("USD"));
    const qint64 hidden = addAccount(QStringLiteral("隐藏"), 0, std::nullopt, 0, zm::ledger::kAccountHidden);
    const QString origin = save(expense(8000, card));
    // Serves twice: it is the one accepted refund that the final link count expects, and it is
    // used as an origin below to show that a refund cannot be refunded.
    const QString child = refund(origin, 100, card);
    insertRecord(QStringLiteral("transfer"), recordTypeCode(RecordType::transfer), 100, kNoAccount, {}, {}, {}, kNow,
                 card, usd);
    insertRecord(QStringLiteral("advance"), recordTypeCode(RecordType::advanceIncome), 100, card);
    insertRecord(QStringLiteral("negative"), recordTypeCode(RecordType::expense), -500, card);
    // The last argument ties the row to an instalment plan, and that alone makes it ineligible;
    // type and amount would pass.
    insertRecord(QStringLiteral("plan"), recordTypeCode(RecordType::expense), 500, card, {}, {}, QStringLiteral("3-1"));
    // This income would be refundable but for adbi_origin_id, which marks it as the settlement of
    // an advance.
    insertRecord(QStringLiteral("settled"), recordTypeCode(RecordType::income), 500, card, {},
                 QStringLiteral(R"({"adbi_origin_id":"advance"})"));
    insertRecord(QStringLiteral("saving"), recordTypeCode(RecordType::expense), 500, card);
    // Nothing on the record itself shows the tie to a savings plan; it is found through the plan
    // table, so the refusal needs that lookup.
    conn.execute(QStringLiteral("INSERT INTO money_save_plan_record (id, plan_id, record_date, record_money_minor, "
                                "record_id) VALUES (1, 1, 0, 500, 'saving')"));
    insertRecord(QStringLiteral("deposit"), recordTypeCode(RecordType::expense), 500, card);
    // The deposit entry sits on the USD account while the record belongs to the card. The tie must
    // therefore be found by record id and not by looking at the record's own account.
    conn.execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = ?1 WHERE id = ?2"),
                 {QStringLiteral(R"([{"money":"100","transfer_record_id":"deposit"}])"), usd});
    // Counted after all setup, including the accepted refund, so that any row added by a refused
    // case shows up at the end.
    const int records = count(QStringLiteral("record"));

    // Each row breaks one rule and is otherwise acceptable, so its message can be pinned exactly.
    // The upper limit is tested one cent above: 8888888888801 minor units are 88888888888.01
    // against a maximum of 88888888888.00.
    const struct {
        QString origin;
        qint64 amount;
        qint64 asset;
        FailureCode code;
        QString message;
    } cases[] = {
        {QStringLiteral("missing"), 100, card, FailureCode::conflict, QStringLiteral("账单不存在或已删除")},
        {QStringLiteral("transfer"), 100, card, FailureCode::validation, QStringLiteral("这笔账单不能退款")},
        {QStringLiteral("advance"), 100, card, FailureCode::validation, QStringLiteral("这笔账单不能退款")},
        {child, 100, card, FailureCode::validation, QStringLiteral("这笔账单不能退款")},
        {QStringLiteral("negative"), 100, card, FailureCode::validation, QStringLiteral("负额冲减账单不支持添加退款")},
        {QStringLiteral("plan"), 100, card, FailureCode::validation, QStringLiteral("分期生成的账单不支持添加退款")},
        {QStringLiteral("settled"), 100, card, FailureCode::validation,
         QStringLiteral("预收/预支结算生成的账单不支持添加退款")},
        {QStringLiteral("saving"), 100, card, FailureCode::validation, QStringLiteral("计划关联账单不支持添加退款")},
        {QStringLiteral("deposit"), 100, card, FailureCode::validation, QStringLiteral("计划关联账单不支持添加退款")},
        {origin, 0, card, FailureCode::validation, QStringLiteral("退款金额须大于 0")},
        {origin, -5, card, FailureCode::validation, QStringLiteral("退款金额须大于 0")},
        {origin, 8888888888801, card, FailureCode::validation, QStringLiteral("金额不能超过 88888888888.00")},
        {origin, 100, hidden, FailureCode::validation, QStringLiteral("该账户已隐藏，请更换账户")},
        {origin, 100, usd, FailureCode::validation, QStringLiteral("退款账户币种（USD）须与原账单账户币种（CNY）一致")},
    };
    for (const auto& c : cases) {
        // The message names the failing case in the test output.
        SCOPED_TRACE(c.message.toStdString());
        expectFailure([&] { refund(c.origin, c.amount, c.asset); }, c.code, c.message);
    }
    // This is 2^63, one more than a signed 64-bit integer can hold, so it has to be built from a
    // BigInt. It gets the storage range message and not the one for the amount limit.
    EXPECT_FAILURE(run(ledger::addRefundCommand(
                       origin, ledger::ChildRecordDraft{Money(BigInt("9223372036854775808")), card, kNow, {}})),
                   validation, "金额超出可存储范围");
    EXPECT_EQ(count(QStringLiteral("record")), records);
    // Just the refund made during setup is linked; a refused command leaves no link behind.
    EXPECT_EQ(refundLinks(origin).size(), 1u);
}

TEST_F(RecordChildrenTest, childRemarksWithHalfAPairAreRefusedBeforeAnyWrite)
{
    const qint64 card = addAccount(QStringLiteral("卡"), 100000);
    const QString origin = save(expense(8000, card));
    insertRecord(QStringLiteral("r"), recordTypeCode(RecordType::reimbursableExpense), 4000, card);
    insertRecord(QStringLiteral("adv"), recordTypeCode(RecordType::advanceIncome), 1000, card);
    const int records = count(QStringLiteral("record"));
    const qint64 before = balance(card);
    // 199 letters and a lone high surrogate make 200 UTF-16 units. The valid remark below, 198
    // letters and a full pair, is also 200 units long, so the broken pair and not the length
    // decides the outcome.
    const QString cut = QString(199, QLatin1Char('x')) + QChar(0xD83C); // 🍜 cut after its first half
    EXPECT_FAILURE(
        run(ledger::addRefundCommand(origin, ledger::ChildRecordDraft{Money::minor(100), card, kNow + 1, cut})),
        validation, "备注包含无效字符");
    EXPECT_FAILURE(run(ledger::addReimbursementCommand(
                       QStringLiteral("r"), ledger::ChildRecordDraft{Money::minor(100), card, kNow + 1, cut})),
                   validation, "备注包含无效字符");
    // The settlement path is checked as well, because all three commands store a remark taken from
    // the caller.
    EXPECT_FAILURE(settle(QStringLiteral("adv"), 100, card, false, cut), validation, "备注包含无效字符");
    EXPECT_EQ(count(QStringLiteral("record")), records);
    EXPECT_EQ(balance(card), before);
    // Whole characters of the other planes pass.
    const QString whole = QString(198, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x8D\x9C");
    EXPECT_EQ(record(run(ledger::addRefundCommand(origin,
                                                  ledger::ChildRecordDraft{Money::minor(100), card, kNow + 1, whole})))
                  ->remark,
              whole);
}

TEST_F(RecordChildrenTest, usdRefundsShareTheOriginBaseAndReanchorAfterDeletion)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.03"));
    const qint64 usd = addAccount(QStringLiteral("美元"), 100000, QStringLiteral("USD"));
    // The snapshot fixes 3.00 USD at a base of 100.00 CNY, an amount that three equal refunds
    // cannot split evenly.
    insertRecord(QStringLiteral("o"), recordTypeCode(RecordType::expense), 300, usd, std::nullopt,
                 usdExtra(300, 300, 10000));
    // The three times differ by a millisecond, which gives the refunds a definite order.
    const QString a = refund(QStringLiteral("o"), 100, usd, kNow + 1);
    const QString b = refund(QStringLiteral("o"), 100, usd, kNow + 2);
    const QString c = refund(QStringLiteral("o"), 100, usd, kNow + 3);

    // A share is 100 / 300 of 10000, rounded to 3333. The third refund uses up the origin and
    // takes what is left, 10000 - 6666 = 3334, so the three add up to the full base.
    EXPECT_EQ(snapshotOf(a).baseMinor, BigInt(-3333));
    EXPECT_EQ(snapshotOf(b).baseMinor, BigInt(-3333));
    EXPECT_EQ(snapshotOf(c).baseMinor, BigInt(-3334));
    // All three amounts in the child's snapshot are negative, in step with the row; the link on
    // the origin holds the same amounts as positive numbers.
    EXPECT_EQ(snapshotOf(a),
              (CurrencySnapshot{QStringLiteral("USD"), BigInt(-100), QStringLiteral("USD"), BigInt(-100),
                                QStringLiteral("CNY"), BigInt(-3333), std::nullopt, std::nullopt}));
    EXPECT_EQ(linkBases(refundLinks(QStringLiteral("o"))), (std::vector<qint64>{3333, 3333, 3334}));
    EXPECT_EQ(refundLinks(QStringLiteral("o"))[0],
              (LinkedBill{a, BigInt(100), QStringLiteral("USD"), BigInt(100), QStringLiteral("CNY"), BigInt(3333)}));
    // The expense of 300 and three refunds of 100 cancel out.
    EXPECT_EQ(balance(usd), 100000);

    remove(a);
    // With 200 of 300 refunded, no refund closes the origin any more, so the last one falls from
    // 3334 to its plain share of 3333. The link and the child's own snapshot must both be
    // rewritten, or they would disagree.
    EXPECT_EQ(linkBases(refundLinks(QStringLiteral("o"))), (std::vector<qint64>{3333, 3333}));
    EXPECT_EQ(snapshotOf(b).baseMinor, BigInt(-3333));
    EXPECT_EQ(snapshotOf(c).baseMinor, BigInt(-3333));
}

TEST_F(RecordChildrenTest, anchoredBaseClosesTheOriginAndShareBeyondItIsUncapped)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.142857142857"));
    const qint64 usd = addAccount(QStringLiteral("美元"), 0, QStringLiteral("USD"));
    insertRecord(QStringLiteral("o"), recordTypeCode(RecordType::expense), 10000, usd, std::nullopt,
                 usdExtra(10000, 10000, 70000));
    refund(QStringLiteral("o"), 3333, usd, kNow + 1);
    refund(QStringLiteral("o"), 3333, usd, kNow + 2);
    refund(QStringLiteral("o"), 3334, usd, kNow + 3);
    // The base is 7 per unit: 3333 gives 23331 twice, and the closing refund gets 70000 - 46662 =
    // 23338.
    EXPECT_EQ(linkBases(refundLinks(QStringLiteral("o"))), (std::vector<qint64>{23331, 23331, 23338}));
    const QString beyond = refund(QStringLiteral("o"), 1000, usd, kNow + 4);
    // The base is used up by now, yet 1000 more still gets its full share of 7000 and is not cut
    // to zero.
    EXPECT_EQ(snapshotOf(beyond).baseMinor, BigInt(-7000));

    insertRecord(QStringLiteral("p"), recordTypeCode(RecordType::expense), 10000, usd, std::nullopt,
                 usdExtra(10000, 10000, 70000));
    refund(QStringLiteral("p"), 8000, usd, kNow + 1);
    const QString crossing = refund(QStringLiteral("p"), 5000, usd, kNow + 2);
    // This refund crosses the origin's total: 8000 took 56000 and leaves 14000, but 5000 is still
    // given 35000. The remainder is used for a refund that lands exactly on the total, not as a
    // cap.
    EXPECT_EQ(linkBases(refundLinks(QStringLiteral("p"))), (std::vector<qint64>{56000, 35000}));
    EXPECT_EQ(snapshotOf(crossing).baseMinor, BigInt(-35000));
}

TEST_F(RecordChildrenTest, refundOfForeignSourceOnCnyAccountScalesTheSourceLessDiscount)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.14"));
    const qint64 card = addAccount(QStringLiteral("卡"), 0);
    // A purchase of 11.00 USD charged to a CNY card as 70.00, so source and account currencies
    // differ.
    insertRecord(QStringLiteral("o"), recordTypeCode(RecordType::expense), 7000, card, std::nullopt,
                 usdExtra(1100, 7000, 7000, "USD", "CNY"));
    // The discount is set straight on the row and counts in the source currency, as the next
    // result shows.
    conn.execute(QStringLiteral("UPDATE record SET discount_minor = 100 WHERE record_id = 'o'"));
    const QString child = refund(QStringLiteral("o"), 3500, card);
    // The source is scaled after the discount is taken off: (1100 - 100) * 3500 / 7000 = 500.
    // Account and base amounts are half of 7000, with no discount applied.
    EXPECT_EQ(snapshotOf(child),
              (CurrencySnapshot{QStringLiteral("USD"), BigInt(-500), QStringLiteral("CNY"), BigInt(-3500),
                                QStringLiteral("CNY"), BigInt(-3500), std::nullopt, std::nullopt}));
    // The link holds account and base amounts only; the USD source stays in the child's snapshot.
    EXPECT_EQ(
        refundLinks(QStringLiteral("o"))[0],
        (LinkedBill{child, BigInt(3500), QStringLiteral("CNY"), BigInt(3500), QStringLiteral("CNY"), BigInt(3500)}));
}

TEST_F(RecordChildrenTest, refundReplayReturnsTheFirstChild)
{
    const qint64 card = addAccount(QStringLiteral("卡"), 0);
    const QString origin = save(expense(8000, card));
    // The command is built once and reused, so that both submissions carry identical content.
    const Command command =
        ledger::addRefundCommand(origin, ledger::ChildRecordDraft{Money::minor(1000), card, kNow, QStringLiteral("x")});
    const QString first = run(command, QStringLiteral("same"));
    // The same id with the same content gives back the stored result. One link and one balance
    // change show that the work was not done twice.
    EXPECT_EQ(run(command, QStringLiteral("same")), first);
    EXPECT_EQ(refundLinks(origin).size(), 1u);
    EXPECT_EQ(balance(card), -8000 + 1000);
    // The id is bound to its content: 999 instead of 1000 under the same id is a conflict, not a
    // replay and not a new refund.
    EXPECT_FAILURE(run(ledger::addRefundCommand(
                           origin, ledger::ChildRecordDraft{Money::minor(999), card, kNow, QStringLiteral("x")}),
                       QStringLiteral("same")),
                   conflict, "同一提交标识的内容发生变化");
}

// ---- reimbursements ---------------------------------------------------------------

TEST_F(RecordChildrenTest, receiptIsPushedAfterItsOriginAndAddsToTheAccount)
{
    const qint64 card = addAccount(QStringLiteral("卡"), 0);
    const qint64 wallet = addAccount(QStringLiteral("钱包"), 0);
    const qint64 ten = kNow + 2 * 3600 * 1000;
    // The expense is charged to the card, but the receipt below goes into the wallet; a receipt
    // may enter a different account.
    insertRecord(QStringLiteral("o"), recordTypeCode(RecordType::reimbursableExpense), 20000, kNoAccount, {}, {}, {},
                 ten, card);
    // Asks for a time one hour before the origin.
    const QString early = reimburse(QStringLiteral("o"), 8000, wallet, ten - 3600 * 1000);
    const auto row = record(early);
    EXPECT_EQ(recordTypeOf(row->type), RecordType::reimbursementReceipt);
    EXPECT_EQ(row->subType, 1);
    EXPECT_EQ(row->moneyMinor, BigInt(8000));
    // A receipt may not come before its expense, so it is moved to one millisecond after it. The
    // later receipt below keeps its time, 60000 ms after the origin.
    EXPECT_EQ(row->recordTime, ten + 1);
    EXPECT_EQ(row->extraInfo, std::nullopt);
    EXPECT_EQ(row->relInfo, QStringLiteral(R"({"lreimbursei":{"riobid":"o"}})"));
    EXPECT_EQ(balance(wallet), 8000);
    EXPECT_EQ(usedTimes(wallet), 1);

    const QString late = reimburse(QStringLiteral("o"), 2000, wallet, ten + 60000);
    EXPECT_EQ(record(late)->recordTime, ten + 60000);
    EXPECT_EQ(receiptLinks(QStringLiteral("o")).size(), 2u);
    EXPECT_EQ(recomputedBalances(), storedBalances());

    const QString expenseId = save(expense(100, card));
    EXPECT_FAILURE(reimburse(expenseId, 100, wallet), validation, "只有报销账单可以登记报销款");
    EXPECT_FAILURE(reimburse(QStringLiteral("o"), 0, wallet), validation, "报销金额须大于 0");
}

TEST_F(RecordChildrenTest, hkdReceiptsShareTheOriginBase)
{
    // The stored rate would turn 5000 into about 4545 (5000 / 1.1). The expected 4500 can
    // therefore come only from the origin's own snapshot.
    addCurrency(QStringLiteral("HKD"), QStringLiteral("1.1"));
    const qint64 hkd = addAccount(QStringLiteral("港币"), 0, QStringLiteral("HKD"));
    insertRecord(QStringLiteral("o"), recordTypeCode(RecordType::reimbursableExpense), 10000, kNoAccount, {},
                 usdExtra(10000, 10000, 9000, "HKD", "HKD"), {}, kNow, hkd);
    const QString a = reimburse(QStringLiteral("o"), 5000, hkd, kNow + 1);
    reimburse(QStringLiteral("o"), 5000, hkd, kNow + 2);
    const QString c = reimburse(QStringLiteral("o"), 1000, hkd, kNow + 3);
    // Shares of 9000 for 10000: 4500 twice closes the origin, and a further 1000 still gets 900.
    // Receipts follow the same sharing as refunds, but with positive amounts in the snapshot.
    EXPECT_EQ(linkBases(receiptLinks(QStringLiteral("o"))), (std::vector<qint64>{4500, 4500, 900}));
    EXPECT_EQ(snapshotOf(a),
              (CurrencySnapshot{QStringLiteral("HKD"), BigInt(5000), QStringLiteral("HKD"), BigInt(5000),
                                QStringLiteral("CNY"), BigInt(4500), std::nullopt, std::nullopt}));
    EXPECT_EQ(snapshotOf(c).baseMinor, BigInt(900));

    const qint64 cny = addAccount(QStringLiteral("人民币"), 0);
    // The origin's account column is kNoAccount, yet its currency is known to be HKD, so a CNY
    // account is refused.
    EXPECT_FAILURE(reimburse(QStringLiteral("o"), 100, cny), validation,
                   "报销入账账户币种（CNY）须与原账单账户币种（HKD）一致");
}

TEST_F(RecordChildrenTest, batchIsAllOrNothingAndReplays)
{
    addCurrency(QStringLiteral("USD"), QStringLiteral("0.14"));
    const qint64 card = addAccount(QStringLiteral("卡"), 0);
    const qint64 usd = addAccount(QStringLiteral("美元"), 0, QStringLiteral("USD"));
    insertRecord(QStringLiteral("a"), recordTypeCode(RecordType::reimbursableExpense), 5000, kNoAccount, {}, {}, {},
                 kNow, card);
    insertRecord(QStringLiteral("b"), recordTypeCode(RecordType::reimbursableExpense), 3000, kNoAccount, {}, {}, {},
                 kNow, card);
    insertRecord(QStringLiteral("u"), recordTypeCode(RecordType::reimbursableExpense), 3000, kNoAccount, {}, {}, {},
                 kNow, usd);
    insertRecord(QStringLiteral("e"), recordTypeCode(RecordType::expense), 3000, card);
    // Account, time and remark are fixed and the id is explicit, so two calls with equal items
    // form a true replay.
    auto batch = [&](std::vector<ledger::ReimbursementItem> items, const QString& id) {
        return run(ledger::addReimbursementsBatchCommand(
                       ledger::ReimbursementBatchDraft{card, items, kNow + 10, QStringLiteral("批量")}),
                   id);
    };
    const int records = count(QStringLiteral("record"));

    EXPECT_FAILURE(batch({}, QStringLiteral("b0")), validation, "请至少选择一笔待报销账单");
    EXPECT_FAILURE(batch({{Money::minor(100), QStringLiteral("a")}, {Money::minor(100), QStringLiteral("u")}},
                         QStringLiteral("b1")),
                   validation, "不同币种的报销账单（CNY 与 USD）不能合并报销，请分币种操作");
    // The first item is valid by itself and the second is not. Neither may be written, which the
    // empty link list of a confirms.
    EXPECT_FAILURE(batch({{Money::minor(100), QStringLiteral("a")}, {Money::minor(100), QStringLiteral("e")}},
                         QStringLiteral("b2")),
                   validation, "只有报销账单可以登记报销款");
    EXPECT_EQ(count(QStringLiteral("record")), records);
    EXPECT_TRUE(receiptLinks(QStringLiteral("a")).empty());
    // The three setup rows on the card, 5000 + 3000 + 3000; the row u was charged to the USD
    // account.
    EXPECT_EQ(balance(card), -11000);

    // The origin b appears twice on purpose: each item makes its own receipt, even for the same
    // origin.
    const std::vector<ledger::ReimbursementItem> items{{Money::minor(5000), QStringLiteral("a")},
                                                       {Money::minor(1000), QStringLiteral("b")},
                                                       {Money::minor(2000), QStringLiteral("b")}};
    const QStringList ids = ledger::decodeReceiptIds(batch(items, QStringLiteral("b3")));
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ledger::decodeReceiptIds(batch(items, QStringLiteral("b3"))), ids);
    EXPECT_EQ(receiptLinks(QStringLiteral("b")).size(), 2u);
    EXPECT_EQ(record(ids[2])->remark, QStringLiteral("批量"));
    // 5000 + 1000 + 2000 arrive once, although the batch was sent twice.
    EXPECT_EQ(balance(card), -11000 + 8000);
}

// ---- advance settlement -------------------------------------------------------------

TEST_F(RecordChildrenTest, settlementWholeOrPartByAmountAndFinishFlag)
{
    const qint64 card = addAccount(QStringLiteral("卡"), 0);
    // A settlement is partial if it falls short and finish is not set. It then cuts the advance,
    // 100000 - 40000 = 60000. Otherwise the advance keeps its amount and the gap is recorded as
    // the difference: 40000 with finish gives -60000, and 120000 gives 20000.
    const struct {
        qint64 amount;
        bool finish;
        bool partial;
        qint64 advanceMoneyAfter;
        qint64 diff;
    } cases[] = {
        {100000, false, false, 100000, 0},
        {40000, false, true, 60000, 0},
        {40000, true, false, 100000, -60000},
        {120000, false, false, 100000, 20000},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        // Each case needs its own advance, since the previous one has been reduced or closed.
        const QString advance = QStringLiteral("adv%1").arg(++n);
        insertRecord(advance, recordTypeCode(RecordType::advanceIncome), 100000, card);
        const qint64 before = balance(card);
        const QString child = settle(advance, c.amount, card, c.finish);

        const auto row = record(child);
        EXPECT_EQ(recordTypeOf(row->type), RecordType::income);
        EXPECT_EQ(row->moneyMinor, BigInt(c.amount));
        EXPECT_EQ(balance(card), before + c.amount);
        const Json childExtra = extraOf(child);
        EXPECT_EQ(childExtra["adbi_origin_id"], jsontext::toStd(advance));
        const AdvanceBillInfo info = *RecordExtra::parse(row->extraInfo).advance();
        // The child records the advance's date, kNow, and the amount it had before this
        // settlement.
        EXPECT_EQ(info, (AdvanceBillInfo{kNow, BigInt(100000), BigInt(c.diff), c.partial}));

        const auto stored = record(advance);
        EXPECT_EQ(stored->moneyMinor, BigInt(c.advanceMoneyAfter));
        const Json advanceExtra = extraOf(advance);
        // A partial settlement marks just the child. The advance carries no settlement data and
        // stays open, so another settlement is accepted.
        if (c.partial) {
            EXPECT_EQ(childExtra["adbi_partial_deducted"], "40000");
            EXPECT_FALSE(advanceExtra.contains("adbi"));
            EXPECT_NO_THROW(settle(advance, 100, card));
        } else {
            EXPECT_FALSE(childExtra.contains("adbi_partial_deducted"));
            EXPECT_EQ(stored->subType, -1);
            EXPECT_EQ(advanceExtra["adbi_settled_id"], jsontext::toStd(child));
            // Here the date is the settlement's, kNow + 5000: each side holds the other's date.
            // The settled id together with this block closes the advance to further settlements.
            EXPECT_EQ(*RecordExtra::parse(stored->extraInfo).advance(),
                      (AdvanceBillInfo{kNow + 5000, BigInt(100000), BigInt(c.diff), false}));
            EXPECT_FAILURE(settle(advance, 100, card), validation, "该预收/预支已结算");
        }
    }
    EXPECT_EQ(recomputedBalances(), storedBalances());
}

TEST_F(RecordChildrenTest, partialSettlementOfUsdAdvanceKeepsAFloorOfBase)
{
    const qint64 usd = addAccount(QStringLiteral("美元"), 0, QStringLiteral("USD"));
    // The base taken follows the current rate, but the advance keeps at least its proportional
    // share and never less than 1. First case: 2500 / 0.14367816092 = 17400, leaving 52600.
    // Second: the rate gives 17600, which would leave 52400, below the share of 52500, so 17500 is
    // taken. Third: the rate gives 7 out of a base of 3, and the share of 1 in 10000 rounds to 0,
    // so 1 is kept and 2 taken.
    const struct {
        QString rate;
        qint64 advanceBase;
        qint64 settled;
        qint64 keptSource;
        qint64 keptBase;
        qint64 sourceTaken;
        qint64 baseTaken;
    } cases[] = {
        {QStringLiteral("0.14367816092"), 70000, 2500, 7500, 52600, 2500, 17400},
        {QStringLiteral("0.142045454545"), 70000, 2500, 7500, 52500, 2500, 17500},
        {QStringLiteral("1428"), 3, 9999, 1, 1, 9999, 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate.toStdString());
        // USD is entered again in each round, because the rate in force at settlement decides the
        // base taken.
        addCurrency(QStringLiteral("USD"), c.rate);
        const QString advance = QStringLiteral("adv%1").arg(++n);
        insertRecord(advance, recordTypeCode(RecordType::advanceExpense), 10000, usd, std::nullopt,
                     usdExtra(10000, 10000, c.advanceBase));
        const QString child = settle(advance, c.settled, usd);

        const Json childExtra = extraOf(child);
        // What was taken is stored on the child, as strings, so that deleting the settlement can
        // give back the same amounts.
        EXPECT_EQ(childExtra["adbi_partial_source"], std::to_string(c.sourceTaken));
        EXPECT_EQ(childExtra["adbi_partial_base"], std::to_string(c.baseTaken));
        EXPECT_EQ(record(advance)->moneyMinor, BigInt(10000 - c.settled));
        EXPECT_EQ(snapshotOf(advance),
                  (CurrencySnapshot{QStringLiteral("USD"), BigInt(c.keptSource), QStringLiteral("USD"),
                                    BigInt(10000 - c.settled), QStringLiteral("CNY"), BigInt(c.keptBase), std::nullopt,
                                    std::nullopt}));
        EXPECT_EQ(recordTypeOf(record(child)->type), RecordType::expense);
    }
    // The three advances of 10000 do not move the balance themselves; money moves when they are
    // settled.
    EXPECT_EQ(balance(usd), -(2500 + 2500 + 9999));
}

TEST_F(RecordChildrenTest, settlementTakesRemarkAndTagsOfTheAdvanceAndRefusesOthers)
{
    const qint64 card = addAccount(QStringLiteral("卡"), 0);
    addTag(QStringLiteral("t1"));
    addTag(QStringLiteral("t2"));
    RecordDraft draft = expense(5000, card);
    draft.type = RecordType::advanceExpense;
    draft.remark = QStringLiteral("预付房租");
    // Given in reverse, while tagsOf returns t1 first, so the check does not depend on the order
    // of the draft.
    draft.tagIds = {QStringLiteral("t2"), QStringLiteral("t1")};
    const QString advance = save(draft);
    // A remark of blanks counts as empty, so the child takes over the advance's remark. The second
    // settlement shows that other text is kept with its outer blanks removed.
    const QString child = settle(advance, 2000, card, false, QStringLiteral("   "));
    EXPECT_EQ(record(child)->remark, QStringLiteral("预付房租"));
    EXPECT_EQ(tagsOf(child), (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
    const QString second = settle(advance, 1000, card, false, QStringLiteral(" 第二次 "));
    EXPECT_EQ(record(second)->remark, QStringLiteral("第二次"));
    // 2000 + 1000 from the two settlements; the saved advance of 5000 adds nothing.
    EXPECT_EQ(balance(card), -3000);

    const QString ordinary = save(expense(100, card));
    EXPECT_FAILURE(settle(ordinary, 100, card), validation, "只有预收/预支账单可以结算");
    EXPECT_FAILURE(settle(advance, 0, card), validation, "结算金额须大于 0");
    const qint64 usd = addAccount(QStringLiteral("美元"), 0, QStringLiteral("USD"));
    EXPECT_FAILURE(settle(advance, 100, usd), validation, "结算账户币种（USD）须与原预收/预支账户币种（CNY）一致");
}

} // namespace
} // namespace zm::test
