#include "features/batch/batch_rules.h"

#include "core/decimal.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

db::LedgerRecord rec(const QString& id, qint64 type, qint64 money)
{
    db::LedgerRecord r;
    r.recordId = id;
    r.type = type;
    r.moneyMinor = BigInt(money);
    r.accountBookId = 1;
    r.assetId = r.fromAssetId = r.toAssetId = r.recordCatId = -1;
    r.recordTime = test::localMs(2024, 3, 5, 14, 30);
    return r;
}

TEST(BatchDescription, TitlesSubtitlesAndSigns)
{
    db::Asset a;
    a.id = 1;
    a.name = QStringLiteral("A");
    db::Asset b;
    b.id = 2;
    b.name = QStringLiteral("B");
    const std::vector<db::Asset> accounts{a, b};
    db::RecordCategory parent;
    parent.id = 10;
    parent.name = QStringLiteral("餐饮");
    db::RecordCategory child;
    child.id = 11;
    child.name = QStringLiteral("午餐");
    child.parentCatId = 10;
    const std::vector<db::RecordCategory> cats{parent, child};

    auto transfer = rec(QStringLiteral("t"), 2, 5000);
    transfer.fromAssetId = 1;
    transfer.toAssetId = 2;
    EXPECT_EQ(describeBatchRecord(transfer, cats, accounts),
              (BatchRecordDescription{QStringLiteral("转账"), QStringLiteral("2024-03-05 14:30 · A → B"),
                                      QStringLiteral("50.00")}));

    auto refund = rec(QStringLiteral("r"), 0, -1250);
    refund.recordCatId = 11;
    refund.assetId = -1;
    EXPECT_EQ(describeBatchRecord(refund, cats, accounts),
              (BatchRecordDescription{QStringLiteral("退款 · 餐饮 · 午餐"), QStringLiteral("2024-03-05 14:30"),
                                      QStringLiteral("+12.50")}));

    auto income = rec(QStringLiteral("i"), 1, -300);
    income.recordCatId = 99;
    income.assetId = 7;
    income.remark = QStringLiteral("退回");
    EXPECT_EQ(describeBatchRecord(income, cats, accounts),
              (BatchRecordDescription{QStringLiteral("退款 · 未分类"),
                                      QStringLiteral("2024-03-05 14:30 · 已删除账户 · 退回"), QStringLiteral("-3.00")}));

    auto interest = rec(QStringLiteral("d"), 17, 100);
    interest.assetId = 1;
    EXPECT_EQ(describeBatchRecord(interest, cats, accounts).amountText, QStringLiteral("+1.00"));
    EXPECT_EQ(describeBatchRecord(rec(QStringLiteral("x"), 5, 100), cats, accounts).amountText, QStringLiteral("1.00"));
}

TEST(BatchList, FeesOfTransfersAreNotListed)
{
    auto linked = rec(QStringLiteral("f1"), 12, 10);
    linked.relInfo = QStringLiteral(R"({"ltfeei":{"tfobid":"t"}})");
    auto unlinked = rec(QStringLiteral("f2"), 12, 10);
    unlinked.relInfo = QStringLiteral(R"({"ltfeei":{"tfobid":"  "}})");
    auto damagedFee = rec(QStringLiteral("f3"), 12, 10);
    damagedFee.relInfo = QStringLiteral("{");
    auto damagedOther = rec(QStringLiteral("e"), 0, 10);
    damagedOther.relInfo = QStringLiteral("[]");
    const auto listed = listableBatchRecords({linked, unlinked, damagedFee, damagedOther});
    QStringList ids;
    for (const auto& r : listed)
        ids.append(r.recordId);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("f2"), QStringLiteral("f3"), QStringLiteral("e")}));
    // A damaged record stays listed but is not editable.
    EXPECT_FALSE(isBatchRecordEditable(damagedOther, {}));
    EXPECT_EQ(firstBatchEditRefusal(std::vector{damagedOther}, {}), QStringLiteral("账单关联信息格式损坏"));
}

TEST(BatchTicks, TickAllPrefersEditableRecordsElseUnlocked)
{
    RecordLockSet locks;
    locks.earlySettledInstallments.insert(5, 5);
    auto p4 = rec(QStringLiteral("p4"), 14, 100);
    p4.installment = QStringLiteral("5-4");
    auto p5 = rec(QStringLiteral("p5"), 14, 100);
    p5.installment = QStringLiteral("5-5");
    const std::vector<db::LedgerRecord> onlyInstalments{p4, p5};
    // Nothing editable: the records without a delete lock are ticked.
    EXPECT_EQ(tickAllVisible(onlyInstalments, {QStringLiteral("hidden")}, locks),
              (QStringList{QStringLiteral("hidden"), QStringLiteral("p4")}));

    const std::vector<db::LedgerRecord> mixed{p4, rec(QStringLiteral("e"), 0, 100)};
    EXPECT_EQ(tickAllVisible(mixed, {QStringLiteral("p4")}, locks), QStringList{QStringLiteral("e")});
    EXPECT_EQ(invertVisible(mixed, {QStringLiteral("p4"), QStringLiteral("h")}),
              (QStringList{QStringLiteral("h"), QStringLiteral("e")}));
    EXPECT_EQ(firstBatchEditRefusal(mixed, locks), QStringLiteral("选中的账单包含分期生成记录，请前往分期详情管理"));
}

TEST(BatchBooks, EffectiveBookFallsBack)
{
    db::AccountBook one;
    one.id = 1;
    db::AccountBook two;
    two.id = 2;
    const std::vector<db::AccountBook> books{one, two};
    EXPECT_EQ(effectiveBatchBook(books, 2, 1), 2);
    EXPECT_EQ(effectiveBatchBook(books, 9, 1), 1);
    EXPECT_EQ(effectiveBatchBook({two}, std::nullopt, 1), 2);
    EXPECT_EQ(effectiveBatchBook({}, 1, 1), std::nullopt);
}

} // namespace
} // namespace zm
