/*
 * These tests feed hand-built ledger records through buildRecordDetailView and check the rows,
 * buttons, allowed actions and header that come back. A test takes a record from row, sets the
 * JSON side data or link state it is about, and passes it to build, which adds a fixed set of
 * accounts and one category. buttonTexts and rowValue then reduce the view to plain strings. The
 * tests share no state, so they can run in any order.
 */
#include "features/record_detail/record_detail_view.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::record_detail;

namespace {

// Money is in hundredths: 10000 is expected to show as 100.00. The category and default account
// ids must match the lists in build, or their names could not be looked up.
db::LedgerRecord row(qint64 type, qint64 money, qint64 asset = 1)
{
    db::LedgerRecord r;
    r.recordId = QStringLiteral("r-1");
    r.type = type;
    r.subType = -1;
    r.moneyMinor = money;
    // Built from local time so that the expected text "2024-03-05 09:30" does not depend on the
    // time zone of the machine.
    r.recordTime = QDateTime(QDate(2024, 3, 5), QTime(9, 30), Qt::LocalTime).toMSecsSinceEpoch();
    r.recordCatId = 7;
    r.assetId = asset;
    r.fromAssetId = -1;
    r.toAssetId = -1;
    r.accountBookId = 1;
    return r;
}

db::Asset asset(qint64 id, const char* name, std::optional<QString> currency = std::nullopt)
{
    db::Asset a;
    a.id = id;
    a.name = QString::fromUtf8(name);
    a.currency = currency;
    return a;
}

db::RecordCategory detailCategory(qint64 id, const char* name)
{
    db::RecordCategory c;
    c.id = id;
    c.name = QString::fromUtf8(name);
    c.parentCatId = -1;
    return c;
}

RecordDetailView build(const db::LedgerRecord& r, ledger::RecordDetailLinkState link = {})
{
    RecordDetailInputs in;
    in.record = r;
    // Only account 3 names a currency; CurrencyRows needs both kinds of account.
    in.assets = {asset(1, "钱包"), asset(2, "银行卡"), asset(3, "美元卡", QStringLiteral("USD"))};
    in.categories = {detailCategory(7, "餐饮")};
    in.link = link;
    return buildRecordDetailView(in);
}

QStringList buttonTexts(const RecordDetailView& v)
{
    QStringList out;
    for (const auto& b : v.viewButtons)
        out << b.text;
    return out;
}

QString rowValue(const QList<DetailRow>& rows, const QString& label)
{
    for (const auto& r : rows) {
        if (r.label == label)
            return r.value;
    }
    return QStringLiteral("<none>");
}

} // namespace

TEST(RecordDetailView, MissingRecordShowsNothingElse)
{
    const RecordDetailView v = buildRecordDetailView({});
    EXPECT_TRUE(v.missing);
    EXPECT_TRUE(v.rows.isEmpty());
}

TEST(RecordDetailView, ReimbursableExpenseWithRefundAndReimbursements)
{
    db::LedgerRecord r = row(3, 10000);
    r.relInfo = QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"f1","lbm":"2000"}]},)"
                               R"("lreimbursei":{"ribinfo":[{"lbid":"b1","lbm":"3000"},{"lbid":"b2","lbm":"6000"}]}})");
    const RecordDetailView v = build(r);
    EXPECT_TRUE(v.linksShown);
    EXPECT_EQ(rowValue(v.linkRows, QStringLiteral("已退款")), QStringLiteral("20.00"));
    EXPECT_EQ(rowValue(v.linkRows, QStringLiteral("已报销")), QStringLiteral("90.00"));
    // 10000 less 2000 refunded and 9000 reimbursed would be -1000, but the open amount stops at
    // 0.00.
    EXPECT_EQ(v.linkRows.last().secondLine, QStringLiteral("待报销 0.00"));
    // A single refund gets a button without a number, while the two reimbursements are numbered in
    // the order of the JSON list. The button key ends in the child's own id, not its position.
    EXPECT_EQ(buttonTexts(v),
              (QStringList{QStringLiteral("查看退款记录（20.00）"), QStringLiteral("查看报销收款记录 #1（30.00）"),
                           QStringLiteral("查看报销收款记录 #2（60.00）")}));
    EXPECT_EQ(v.viewButtons[1].key, QStringLiteral("view-reimburse-child-b1"));
    EXPECT_TRUE(v.actions.refund);
    EXPECT_TRUE(v.actions.reimburse);
    EXPECT_TRUE(v.actions.edit);
    EXPECT_TRUE(v.actions.copy);
    EXPECT_TRUE(v.actions.remove);
    EXPECT_EQ(v.header.typeName, QStringLiteral("报销"));
    EXPECT_EQ(v.header.amountText, QStringLiteral("-100.00"));
    EXPECT_EQ(rowValue(v.rows, QStringLiteral("时间")), QStringLiteral("2024-03-05 09:30"));
}

TEST(RecordDetailView, FeeRecordOffersOnlyItsTransfer)
{
    db::LedgerRecord fee = row(12, 200);
    fee.relInfo = QStringLiteral(R"({"ltfeei":{"tff":0,"tfrepay":false,"tfobid":"t-9"}})");
    RecordDetailView v = build(fee);
    EXPECT_EQ(v.actions.feeParentId, QStringLiteral("t-9"));
    // The flags are joined with || so that one expectation demands that each of them is false.
    EXPECT_FALSE(v.actions.remove || v.actions.edit || v.actions.copy || v.actions.refund || v.actions.settle);

    // Without the link there is no transfer to go to, so the fee record itself becomes removable;
    // editing and copying stay off.
    fee.relInfo.reset();
    v = build(fee);
    EXPECT_TRUE(v.actions.feeParentId.isEmpty());
    EXPECT_FALSE(v.actions.edit || v.actions.copy);
    EXPECT_TRUE(v.actions.remove);
}

TEST(RecordDetailView, RefundChildAndAdvanceStates)
{
    db::LedgerRecord child = row(0, -500);
    child.relInfo = QStringLiteral(R"({"lrefundi":{"rfobid":"p-1"}})");
    RecordDetailView v = build(child);
    EXPECT_EQ(buttonTexts(v), QStringList{QStringLiteral("查看原账单")});
    EXPECT_TRUE(v.header.refundLook);
    EXPECT_FALSE(v.actions.refund || v.actions.edit || v.actions.copy);

    db::LedgerRecord advance = row(9, 800);
    ledger::RecordDetailLinkState link;
    // A settlement child with no settlement data in extraInfo is the partly settled state:
    // settling goes on, editing does not.
    link.advanceSettlementChildIds = {QStringLiteral("s-1")};
    v = build(advance, link);
    EXPECT_EQ(rowValue(v.rows, QStringLiteral("状态")), QStringLiteral("部分结算中（剩余待结暂不计入收支与余额）"));
    EXPECT_EQ(buttonTexts(v), QStringList{QStringLiteral("查看关联结算账单")});
    EXPECT_TRUE(v.actions.settle && v.actions.copy && v.actions.remove);
    EXPECT_FALSE(v.actions.edit);

    // The link state is unchanged here, so the extra data alone moves the record to settled and
    // withdraws the settle action.
    advance.extraInfo = QStringLiteral(R"({"adbi":{"advanceIncomeDate":5,"advanceMoney":"800"}})");
    v = build(advance, link);
    EXPECT_EQ(rowValue(v.rows, QStringLiteral("状态")), QStringLiteral("已结算"));
    EXPECT_FALSE(v.actions.settle);
    EXPECT_TRUE(v.actions.copy);
}

TEST(RecordDetailView, CurrencyRows)
{
    // Spent and account currency are both USD, so no original-amount row appears; the base amount
    // 7100 shows as CNY 71.00.
    db::LedgerRecord usdOnUsd = row(0, 1000, 3);
    usdOnUsd.extraInfo =
        QStringLiteral(R"({"curr":{"sc":"USD","sm":"1000","ac":"USD","am":"1000","bc":"CNY","bm":"7100"}})");
    RecordDetailView v = build(usdOnUsd);
    EXPECT_EQ(rowValue(v.rows, QStringLiteral("原币金额")), QStringLiteral("<none>"));
    EXPECT_EQ(rowValue(v.rows, QStringLiteral("折算本位币")), QStringLiteral("CNY 71.00"));

    db::LedgerRecord usdOnCny = row(0, 7000, 1);
    // The discount comes off the original amount in its own minor units: 1000 - 100 = 900, shown
    // as USD 9.00. Account and base currency agree, so the converted row is absent.
    usdOnCny.discountMinor = 100;
    usdOnCny.extraInfo =
        QStringLiteral(R"({"curr":{"sc":"USD","sm":"1000","ac":"CNY","am":"7000","bc":"CNY","bm":"7000"}})");
    v = build(usdOnCny);
    EXPECT_EQ(rowValue(v.rows, QStringLiteral("原币金额")), QStringLiteral("USD 9.00"));
    EXPECT_EQ(rowValue(v.rows, QStringLiteral("折算本位币")), QStringLiteral("<none>"));

    // A transfer uses the from and to accounts and leaves assetId at -1. The stored money is what
    // left the source: 9800 goes out, and 9800 + 200 discount = 10000 arrives.
    db::LedgerRecord transfer = row(2, 9800, -1);
    transfer.fromAssetId = 1;
    transfer.toAssetId = 2;
    transfer.discountMinor = 200;
    v = build(transfer);
    EXPECT_EQ(rowValue(v.rows, QStringLiteral("转出实扣")), QStringLiteral("98.00"));
    EXPECT_EQ(rowValue(v.rows, QStringLiteral("转入到账")), QStringLiteral("100.00"));
    EXPECT_EQ(rowValue(v.rows, QStringLiteral("优惠")), QStringLiteral("2.00"));
    EXPECT_EQ(rowValue(v.rows, QStringLiteral("转出")), QStringLiteral("钱包"));
    EXPECT_EQ(rowValue(v.rows, QStringLiteral("转入")), QStringLiteral("银行卡"));
}

TEST(RecordDetailView, LinkStateLocksAndPlans)
{
    ledger::RecordDetailLinkState link;
    link.savingsPlanId = 4;
    link.isDeleteLocked = true;
    // Plan and delete lock are set together, so the test shows their joint effect and not which of
    // them blocks which action.
    const RecordDetailView v = build(row(2, 100), link);
    EXPECT_EQ(buttonTexts(v), QStringList{QStringLiteral("查看所属存钱计划")});
    EXPECT_EQ(v.viewButtons[0].route, QStringLiteral("/savings/4"));
    EXPECT_FALSE(v.actions.remove || v.actions.edit || v.actions.copy);
}

TEST(RecordDetailView, DamagedSideDataKeepsViewDeleteAndReceipt)
{
    db::LedgerRecord r = row(0, 1000);
    // This is valid JSON but an array, not an object. The instalment button, the amount and
    // removal must survive because they do not need the damaged field.
    r.relInfo = QStringLiteral("[1,2]");
    r.installment = QStringLiteral("3-1");
    const RecordDetailView v = build(r);
    EXPECT_FALSE(v.missing);
    EXPECT_EQ(v.sideDataError, QStringLiteral("账单关联信息格式损坏"));
    EXPECT_FALSE(v.actions.edit || v.actions.copy || v.actions.refund || v.actions.reimburse || v.actions.settle);
    EXPECT_TRUE(v.actions.remove);
    EXPECT_EQ(buttonTexts(v), QStringList{QStringLiteral("查看所属分期计划")});
    EXPECT_EQ(v.header.amountText, QStringLiteral("-10.00"));

    db::LedgerRecord extra = row(16, 1000);
    // Here the outer object is sound and only the inner value has the wrong shape; the message
    // differs from the one for relInfo.
    extra.extraInfo = QStringLiteral(R"({"adbi":"broken"})");
    EXPECT_EQ(build(extra).sideDataError, QStringLiteral("账单附加信息格式损坏"));
}
