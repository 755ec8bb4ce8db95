// Record deletion: fee records and linked children, refusals, loans,
// instalment credit entries, advance settlements and damaged side data.
#include "data/ledger/ledger_fixture.h"
#include "data/ledger/record_deletion.h"

namespace zm::test {
using namespace zm::ledger;
namespace {

using RecordDeleteTest = LedgerFixture;

// Deletion follows the parent's link lists, removes each child it finds and reverses every balance
// effect, on the child's account as well as on the parent's.
TEST_F(RecordDeleteTest, ParentGoesWithItsRefundsAndReimbursementAndBalancesReturn)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 100000);
    const qint64 bank = addAccount(QStringLiteral("银行"), 5000);
    const QString parent = save(expense(10000, cash));
    // A negative expense, so this refund has put 2000 back on the account; deleting it takes them
    // out again.
    insertRecord(QStringLiteral("rf1"), 0, -2000, cash, QStringLiteral(R"({"lrefundi":{"rfobid":"%1"}})").arg(parent));
    insertRecord(QStringLiteral("rf2"), 0, -1000, cash, QStringLiteral(R"({"lrefundi":{"rfobid":"%1"}})").arg(parent));
    insertRecord(QStringLiteral("rb1"), recordTypeCode(RecordType::reimbursementReceipt), 3000, bank,
                 QStringLiteral(R"({"lreimbursei":{"riobid":"%1"}})").arg(parent));
    // The list is written by hand to include the id gone, which has no row. Such an entry must be
    // passed over, and rf2 after it must still be deleted.
    conn.execute(
        QStringLiteral("UPDATE record SET rel_info = ?1 WHERE record_id = ?2"),
        {QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"rf1","lbm":"2000"},{"lbid":"gone","lbm":"1"},)"
                        R"({"lbid":"rf2","lbm":"1000"}]},"lreimbursei":{"ribinfo":[{"lbid":"rb1","lbm":"3000"}]}})"),
         parent});
    addTag(QStringLiteral("t"));
    conn.execute(QStringLiteral("INSERT INTO tag_record (tag_id, record_id) VALUES ('t', 'rf1')"));
    remove(parent);
    EXPECT_EQ(count(QStringLiteral("record")), 0);
    // The tag was attached to a child, so the tag rows of the children have to go as well as the
    // parent's.
    EXPECT_EQ(count(QStringLiteral("tag_record")), 0);
    // Before the deletion cash stood at 100000 - 10000 + 3000 = 93000 and the bank at 8000.
    EXPECT_EQ(balance(cash), 100000);
    EXPECT_EQ(balance(bank), 5000);
}

TEST_F(RecordDeleteTest, FeeRecordDeletedAloneUnlinksItsTransfer)
{
    const qint64 a = addAccount(QStringLiteral("A"), 10000);
    const qint64 b = addAccount(QStringLiteral("B"), 0);
    const QString id = save(transfer(1000, a, b, 100));
    const QString fee = recordsOfType(recordTypeCode(RecordType::fee)).at(0).recordId;
    remove(fee);
    // With its one link gone, the transfer's relation data becomes null and not an empty object.
    EXPECT_FALSE(record(id)->relInfo.has_value());
    // The transfer had left 10000 - 1000 - 100 = 8900; the fee of 100 comes back and the transfer
    // itself stands.
    EXPECT_EQ(balance(a), 9000);
    EXPECT_EQ(balance(b), 1000);
    // A fee whose transfer no longer exists goes without touching anything.
    insertRecord(QStringLiteral("orphan"), recordTypeCode(RecordType::fee), 50, a,
                 QStringLiteral(R"({"ltfeei":{"tff":0,"tfrepay":false,"tfobid":"none"}})"));
    remove(QStringLiteral("orphan"));
    EXPECT_EQ(balance(a), 9000);
    // A second deletion is reported as a conflict and does not pass silently.
    EXPECT_FAILURE(remove(QStringLiteral("orphan")), conflict, "账单不存在或已删除");
}

TEST_F(RecordDeleteTest, DeletingARefundReanchorsTheSurvivorsOfAForeignParent)
{
    const qint64 usd = addAccount(QStringLiteral("美元"), 100000, QStringLiteral("USD"));
    insertRecord(QStringLiteral("p"), 0, 300, usd, std::nullopt,
                 QStringLiteral(R"({"curr":{"sc":"USD","sm":"300","ac":"USD","am":"300","bc":"CNY","bm":"10000"}})"));
    QString list;
    // Times run backwards against the list: r0 is the newest and comes first. The two orders
    // differ, so the result shows which one the rewritten list keeps.
    for (int i = 0; i < 3; ++i) {
        const QString id = QStringLiteral("r%1").arg(i);
        insertRecord(
            id, 0, -100, usd, QStringLiteral(R"({"lrefundi":{"rfobid":"p"}})"),
            QStringLiteral(R"({"curr":{"sc":"USD","sm":"-100","ac":"USD","am":"-100","bc":"CNY","bm":"-3333"}})"),
            std::nullopt, kNow + 10 - i);
        list += (i ? QStringLiteral(",") : QString()) + QStringLiteral(R"({"lbid":"%1","lbm":"100"})").arg(id);
    }
    // Written after the loop, once the ids of all three children are in the list.
    conn.execute(QStringLiteral("UPDATE record SET rel_info = ?1 WHERE record_id = 'p'"),
                 {QStringLiteral(R"({"lrefundi":{"rfbinfo":[%1]}})").arg(list)});
    remove(QStringLiteral("r2")); // the oldest
    const auto links = RecordRelations::parse(record(QStringLiteral("p"))->relInfo).refunds()->links;
    ASSERT_EQ(links.size(), 2u);
    // The survivors keep their places in the list. They cover 200 of 300, so neither closes the
    // parent and each holds the rounded share 3333 of 10000.
    EXPECT_EQ(links[0].childId, QStringLiteral("r0"));
    EXPECT_EQ(links[0].baseMinor, BigInt(3333));
    EXPECT_EQ(links[1].baseMinor, BigInt(3333));
    EXPECT_EQ(RecordExtra::parse(record(QStringLiteral("r1"))->extraInfo).currency()->baseMinor, BigInt(-3333));
    EXPECT_EQ(recomputedBalances(), storedBalances());
}

TEST_F(RecordDeleteTest, DeletingTheLastChildOfACnyParentOnlyShortensItsList)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 0);
    insertRecord(QStringLiteral("p"), 0, 500, cash,
                 QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"c","lbm":"100"}]}})"));
    insertRecord(QStringLiteral("c"), 0, -100, cash, QStringLiteral(R"({"lrefundi":{"rfobid":"p"}})"));
    remove(QStringLiteral("c"));
    // Without currency data there is no base to share out again. Removing the last link clears the
    // relation data to null.
    EXPECT_FALSE(record(QStringLiteral("p"))->relInfo.has_value());
    EXPECT_EQ(balance(cash), -500);
}

TEST_F(RecordDeleteTest, RecordsManagedElsewhereAreRefused)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 0);
    const qint64 card = addAccount(QStringLiteral("信用卡"), 0, std::nullopt, 6);
    // The plan was settled early at period 5, which is the point from which its records are
    // locked.
    conn.execute(
        QStringLiteral("INSERT INTO installment (id, name, principal_minor, periods, charge_minor, charge_way, "
                       "remainder_in, cal_way, start_date, asset_id, next_period, next_period_date, book_id, "
                       "create_date, exi) VALUES (12, '手机', 120000, 12, 1200, 0, 0, 0, ?1, ?2, 1, ?1, 1, ?1, ?3)"),
        {kNow, card, QStringLiteral(R"({"settled_early":true,"settled_period":5})")});
    // Period 4 lies before the early settlement and can be deleted further down; period 5 cannot.
    insertRecord(QStringLiteral("p4"), 0, 100, cash, std::nullopt, std::nullopt, QStringLiteral("12-4"));
    insertRecord(QStringLiteral("p5"), 0, 100, cash, std::nullopt, std::nullopt, QStringLiteral("12-5"));
    // An instalment reference of blanks counts as none, so this is an ordinary record.
    insertRecord(QStringLiteral("blank"), 0, 100, cash, std::nullopt, std::nullopt, QStringLiteral("  "));
    insertRecord(QStringLiteral("saving"), 2, 100, -1, std::nullopt, std::nullopt, std::nullopt, kNow, cash, card);
    conn.execute(QStringLiteral(
        "INSERT INTO money_save_plan_record (id, plan_id, record_date, record_money_minor, record_id, from_asset_id, "
        "to_asset_id) VALUES (1, 7, 0, 100, 'saving', -1, -1)"));
    insertRecord(QStringLiteral("deposit"), 0, 100, cash);
    // The record is tied to the deposit by income_record_id. The refund tests use
    // transfer_record_id for the same purpose, so both keys have to be searched.
    conn.execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = ?1 WHERE id = ?2"),
                 {QStringLiteral(R"([{"remark":"一年期","income_record_id":"deposit"}])"), card});
    const qint64 broken = addAccount(QStringLiteral("坏"), 0);
    // Unreadable deposit data on an unrelated account must neither hide the real host nor stop the
    // deletions below.
    conn.execute(QStringLiteral("UPDATE asset SET fixed_deposit_info = 'nope' WHERE id = ?1"), {broken});

    EXPECT_FAILURE(remove(QStringLiteral("p5")), validation,
                   "提前结清生成的分期账单不支持直接删除，请前往分期详情管理");
    EXPECT_FAILURE(remove(QStringLiteral("saving")), validation,
                   "存钱计划打卡转账单不支持直接删除，请前往存钱计划管理");
    EXPECT_FAILURE(remove(QStringLiteral("deposit")), validation,
                   "定期存款关联账单不支持直接删除，请前往定期存款详情管理");
    // The id is trimmed before the search. The result gives the position of the entry, its remark
    // and the account that holds it, here the credit card and not the record's cash account.
    EXPECT_EQ(ledger::findFixedDepositHostForRecord(conn, QStringLiteral(" deposit ")),
              (ledger::FixedDepositHost{0, QStringLiteral("一年期"), card, QStringLiteral("信用卡")}));
    EXPECT_NO_THROW(remove(QStringLiteral("p4")));
    EXPECT_NO_THROW(remove(QStringLiteral("blank")));

    // Without "settled_period" every record of the plan is refused.
    conn.execute(QStringLiteral("UPDATE installment SET exi = '{\"settled_early\":true}' WHERE id = 12"));
    // Period 1 would lie before the former limit of 5; with no limit stored it is locked too.
    insertRecord(QStringLiteral("p1"), 0, 100, cash, std::nullopt, std::nullopt, QStringLiteral("12-1"));
    EXPECT_FAILURE(remove(QStringLiteral("p1")), validation,
                   "提前结清生成的分期账单不支持直接删除，请前往分期详情管理");
}

TEST_F(RecordDeleteTest, InstalmentHalfPeriodIsRefusedAndAWholeDeletionRebuildsTheCardEntry)
{
    const qint64 card = addAccount(QStringLiteral("信用卡"), 0, std::nullopt, 6);
    conn.execute(
        QStringLiteral("INSERT INTO installment (id, name, principal_minor, periods, charge_minor, charge_way, "
                       "remainder_in, cal_way, start_date, asset_id, next_period, next_period_date, book_id, "
                       "create_date, credited, exi) VALUES (12, '手机', 120000, 12, 0, 0, 0, 0, ?1, ?2, 4, ?1, 1, ?1, "
                       "'[1,2,3]', '{\"cb\":true,\"ci\":false}')"),
        {kNow, card});
    for (int p = 1; p <= 3; ++p)
        insertRecord(QStringLiteral("i%1").arg(p), recordTypeCode(RecordType::installmentPrincipal), 10000, card,
                     std::nullopt, std::nullopt, QStringLiteral("12-%1").arg(p));
    // Shares the reference 12-3 with i3, so period 3 consists of two records and neither may go
    // alone.
    insertRecord(QStringLiteral("i3fee"), recordTypeCode(RecordType::expense), 100, card, std::nullopt, std::nullopt,
                 QStringLiteral("12-3"));
    EXPECT_FAILURE(remove(QStringLiteral("i3")), validation,
                   "该期分期包含本金与手续费两笔关联账单，不能只删除半边；请前往分期详情统一管理，或整期一并删除");
    // Period 2 has a single record, so deleting it removes the whole period.
    remove(QStringLiteral("i2"));
    const auto creditInfo = ledger::requireAsset(conn, card).creditInfo;
    // Must hold before the text is read through the optional below.
    ASSERT_TRUE(creditInfo.has_value());
    EXPECT_TRUE(creditInfo->contains(QStringLiteral(R"("iid":"12")"))) << creditInfo->toStdString();
    // Periods 1 and 3 remain credited at 10000 each, so 120000 - 20000 = 100000 is still
    // outstanding on the card entry.
    EXPECT_TRUE(creditInfo->contains(QStringLiteral(R"("b":"100000")"))) << creditInfo->toStdString();
}

TEST_F(RecordDeleteTest, DeletingALoanRepaymentRecomputesTheLoan)
{
    const qint64 cash = addAccount(QStringLiteral("现金"), 100000);
    // The loan starts with status 2, and the deletion has to bring that back to 0.
    const qint64 loan = addAccount(QStringLiteral("借款"), 100000, std::nullopt, 4, 2, 100);
    conn.execute(QStringLiteral("UPDATE asset SET loan_info = '{\"sv\":2}' WHERE id = ?1"), {loan});
    insertRecord(QStringLiteral("borrow"), recordTypeCode(RecordType::borrowing), 100000, -1, std::nullopt,
                 std::nullopt, std::nullopt, kNow, loan, cash);
    insertRecord(QStringLiteral("repay"), recordTypeCode(RecordType::repayment), 100000, -1, std::nullopt, std::nullopt,
                 std::nullopt, kNow + 1, cash, loan);
    // Puts the loan into its repaid state, whatever the inserts above did to its balance. It has
    // to come after them.
    conn.execute(QStringLiteral("UPDATE asset SET balance_minor = 0 WHERE id = ?1"), {loan});
    remove(QStringLiteral("repay"));
    const db::Asset after = ledger::requireAsset(conn, loan);
    // Without the repayment the borrowing of 100000 is open again, so balance and status are
    // worked out anew from the remaining records.
    EXPECT_EQ(after.balanceMinor, 100000);
    EXPECT_EQ(after.status, 0);
    EXPECT_TRUE(after.loanInfo.has_value());
    // The starting 100000 plus the 100000 borrowed; the repayment no longer takes anything out.
    EXPECT_EQ(balance(cash), 200000);
}

TEST_F(RecordDeleteTest, DamagedSideDataOfOtherRowsBlocksNothing)
{
    const qint64 a = addAccount(QStringLiteral("A"), 10000);
    const qint64 b = addAccount(QStringLiteral("B"), 0);
    // An empty string, plain text and a cut-off object: each goes into both JSON columns of a row
    // that has nothing to do with the records under test.
    for (const char* bad : {"", "not json", "{"}) {
        // Static, so the number survives from one pass to the next and the ids become bad1 to
        // bad3.
        static int n = 0;
        const QString id = QStringLiteral("bad%1").arg(++n);
        conn.execute(QStringLiteral("INSERT INTO record (record_id, type, money_minor, record_time, account_book_id, "
                                    "rel_info, extra_info) VALUES (?1, 12, 0, 0, 1, ?2, ?2)"),
                     {id, QString::fromLatin1(bad)});
    }
    const QString id = save(transfer(1000, a, b, 100));
    // Saving over an existing id edits the transfer, which must also get past the damaged rows.
    save(transfer(2000, a, b, 100), id);
    EXPECT_TRUE(ledger::findAdvanceSettlementChildIds(conn, id).isEmpty());
    remove(id);
    EXPECT_EQ(balance(a), 10000);
    // The three damaged rows are what is left; the transfer and its fee are gone.
    EXPECT_EQ(count(QStringLiteral("record")), 3);

    // The record's own unreadable side data does stop its deletion.
    insertRecord(QStringLiteral("arr"), 0, 100, a);
    // This is valid JSON but not an object, so reading it as extra info fails. The deletion stops
    // with the row still in place.
    conn.execute(QStringLiteral("UPDATE record SET extra_info = '[]' WHERE record_id = 'arr'"));
    EXPECT_FAILURE(remove(QStringLiteral("arr")), corruptData, "账单附加信息格式损坏");
    EXPECT_TRUE(record(QStringLiteral("arr")));
}

// An advance of 10.00 partly settled by P (3.00) and then fully by F.
class AdvanceDeleteTest : public LedgerFixture {
protected:
    // Sets up the state after P: the advance has 700 of 1000 left and its snapshot is reduced in
    // step, to 70 of 100 in USD. P stores what it took, 300 with a source of 30 and a base of 300.
    // One of these is a JSON number and the others are strings; both forms have to be read.
    void SetUp() override
    {
        cash = addAccount(QStringLiteral("现金"), 0);
        insertRecord(QStringLiteral("adv"), recordTypeCode(RecordType::advanceIncome), 700, cash, std::nullopt,
                     QStringLiteral(R"({"curr":{"sc":"USD","sm":"70","ac":"CNY","am":"700","bc":"CNY","bm":"700"}})"));
        insertRecord(QStringLiteral("P"), recordTypeCode(RecordType::income), 300, cash, std::nullopt,
                     QStringLiteral(R"({"adbi_origin_id":"adv","adbi_partial_deducted":300,"adbi_partial_source":"30",)"
                                    R"("adbi_partial_base":"300","adbi":{"advanceIncomeDate":1,"advanceMoney":"1000",)"
                                    R"("advanceDiffMoney":"0","partialInclude":true}})"),
                     std::nullopt, kNow + 1);
    }
    // Adds F and closes the advance by hand. The advance keeps its 700, since a full settlement
    // marks it and does not reduce it.
    void settleFully()
    {
        insertRecord(QStringLiteral("F"), recordTypeCode(RecordType::income), 700, cash, std::nullopt,
                     QStringLiteral(R"({"adbi_origin_id":"adv","adbi":{"advanceIncomeDate":1,"advanceMoney":"700",)"
                                    R"("advanceDiffMoney":"0","partialInclude":false}})"),
                     std::nullopt, kNow + 2);
        conn.execute(
            QStringLiteral("UPDATE record SET extra_info = json_set(extra_info, '$.adbi', json(?1), "
                           "'$.adbi_settled_id', 'F') WHERE record_id = 'adv'"),
            {QStringLiteral(
                R"({"advanceIncomeDate":1,"advanceMoney":"700","advanceDiffMoney":"0","partialInclude":false})")});
    }
    RecordExtra extraOf(const char* id) { return RecordExtra::parse(record(QString::fromLatin1(id))->extraInfo); }
    qint64 cash = 0;
};

TEST_F(AdvanceDeleteTest, DeletingAPartialSettlementGivesItsAmountBack)
{
    remove(QStringLiteral("P"));
    EXPECT_EQ(record(QStringLiteral("adv"))->moneyMinor, 1000);
    // Each amount gets back what P recorded: 70 + 30 in USD, 700 + 300 for account and base.
    EXPECT_EQ(record(QStringLiteral("adv"))->extraInfo,
              QStringLiteral(R"({"curr":{"sc":"USD","sm":"100","ac":"CNY","am":"1000","bc":"CNY","bm":"1000"}})"));
    // The 300 received through P are gone, and the advance itself never counted towards the
    // balance.
    EXPECT_EQ(balance(cash), 0);
}

TEST_F(AdvanceDeleteTest, DeletingTheFullSettlementReopensTheAdvance)
{
    settleFully();
    remove(QStringLiteral("F"));
    // The amount stays at 700, because F had not reduced it. Removing the two settlement keys is
    // what reopens the advance.
    EXPECT_EQ(record(QStringLiteral("adv"))->moneyMinor, 700);
    EXPECT_FALSE(extraOf("adv").raw().contains("adbi"));
    EXPECT_FALSE(extraOf("adv").raw().contains("adbi_settled_id"));
}

TEST_F(AdvanceDeleteTest, DeletingThePartialBeforeAFullSettlementTurnsTheFullOnePartial)
{
    settleFully();
    remove(QStringLiteral("P"));
    const RecordExtra full = extraOf("F");
    // With P gone the advance is worth 1000 again, and the 700 of F no longer cover it. F
    // therefore becomes a partial settlement that deducts 700.
    EXPECT_EQ(full.raw()["adbi_partial_deducted"], "700");
    EXPECT_EQ(full.advance()->advanceMoney, 700);
    EXPECT_TRUE(full.advance()->partialInclude);
    EXPECT_EQ(full.advance()->advanceDiffMoney, 0);
    // 1000 - 700 = 300 remain open, and the source follows with 100 - 70 = 30.
    EXPECT_EQ(record(QStringLiteral("adv"))->moneyMinor, 300);
    EXPECT_FALSE(extraOf("adv").raw().contains("adbi"));
    EXPECT_EQ(extraOf("adv").currency()->accountMinor, BigInt(300));
    EXPECT_EQ(extraOf("adv").currency()->sourceMinor, BigInt(30));
}

TEST_F(AdvanceDeleteTest, DeletingTheAdvanceLeavesOrdinaryRecords)
{
    settleFully();
    remove(QStringLiteral("adv"));
    // Both settlements must lose every tie to the deleted advance, or they would go on pointing to
    // a missing record.
    for (const char* id : {"P", "F"}) {
        const RecordExtra extra = extraOf(id);
        EXPECT_FALSE(extra.raw().contains("adbi_origin_id")) << id;
        EXPECT_FALSE(extra.raw().contains("adbi")) << id;
        EXPECT_FALSE(extra.raw().contains("adbi_partial_deducted")) << id;
    }
    // The settlements keep their money, 300 + 700; they are unlinked and not deleted.
    EXPECT_EQ(balance(cash), 1000);
}

} // namespace
} // namespace zm::test
