/*
 * Checks the rules that turn one ledger record into what a record list shows and offers: the
 * actions it allows, the route that opens a copy of it, its category label and its refund look,
 * and also the month label and month offset of a period picker. A shared helper builds each record
 * in memory, and a test then sets just the fields its rule depends on, so an expected result can
 * be traced back to those fields. Lock sets and category lists go in as plain arguments, and the
 * results are compared as values or whole route strings.
 */
#include "features/framework/record_row_rules.h"

#include "core/decimal.h"
#include "data/ledger/list_test_db.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

using test::ListTestDb;

db::LedgerRecord homeRecord(const QString& id, qint64 type, qint64 money)
{
    db::LedgerRecord r;
    r.recordId = id;
    r.type = type;
    r.moneyMinor = BigInt(money);
    r.accountBookId = 1;
    // -1 means "none" for these ids. The copy routes below leave out cat, asset, from and to
    // unless a test sets them, so a default of 0 here could add parameters to the expected
    // strings.
    r.assetId = r.fromAssetId = r.toAssetId = r.recordCatId = -1;
    return r;
}

TEST(HomeRecordActions, LocksDecideEditCopyAndDelete)
{
    // Each entry blocks deletion of one record below. The installment locks are narrow: with "4-2"
    // locked "4-3" can still be deleted, and with 5 settled early at 5 only "5-5" is held while
    // "5-4" stays free.
    ledger::RecordLockSet locks;
    locks.savingsRecordIds.insert(QStringLiteral("sav"));
    locks.advanceOriginsWithChildren.insert(QStringLiteral("adv"));
    locks.siblingInstallmentKeys.insert(QStringLiteral("4-2"));
    locks.earlySettledInstallments.insert(5, 5);
    const QSet<QString> fixed{QStringLiteral("fd")};

    const auto savings = homeRecordActions(homeRecord(QStringLiteral("sav"), 2, 100), locks, fixed);
    EXPECT_FALSE(savings.editable);
    EXPECT_FALSE(savings.duplicable);
    EXPECT_FALSE(savings.deletable);

    // An advance origin with a settlement: copy and delete, no edit.
    const auto advance = homeRecordActions(homeRecord(QStringLiteral("adv"), 16, 100), locks, fixed);
    EXPECT_FALSE(advance.editable);
    EXPECT_TRUE(advance.duplicable);
    EXPECT_TRUE(advance.deletable);

    auto half = homeRecord(QStringLiteral("h"), 14, 100);
    half.installment = QStringLiteral("4-2");
    EXPECT_FALSE(homeRecordActions(half, locks, fixed).deletable);
    half.installment = QStringLiteral("4-3");
    EXPECT_TRUE(homeRecordActions(half, locks, fixed).deletable);

    auto early = homeRecord(QStringLiteral("e"), 14, 100);
    early.installment = QStringLiteral("5-4");
    EXPECT_TRUE(homeRecordActions(early, locks, fixed).deletable);
    early.installment = QStringLiteral("5-5");
    EXPECT_FALSE(homeRecordActions(early, locks, fixed).deletable);

    EXPECT_FALSE(homeRecordActions(homeRecord(QStringLiteral("fd"), 0, 100), locks, fixed).deletable);

    // A refund (negative expense) offers no copy.
    const auto refund = homeRecordActions(homeRecord(QStringLiteral("r"), 0, -100), locks, fixed);
    EXPECT_FALSE(refund.duplicable);
    EXPECT_FALSE(refund.editable);

    auto fee = homeRecord(QStringLiteral("fee"), 12, 10);
    // No lock set names this record; the ltfeei object in its relInfo is what marks it as a
    // generated fee and takes deletion away.
    fee.relInfo = QStringLiteral(R"({"ltfeei":{"tfobid":"t1"}})");
    const auto feeActions = homeRecordActions(fee, locks, fixed);
    EXPECT_TRUE(feeActions.generatedTransferFee);
    EXPECT_FALSE(feeActions.deletable);
}

TEST(HomeRecordActions, DamagedSideDataOffersNothingAndDoesNotThrow)
{
    auto r = homeRecord(QStringLiteral("d"), 0, 100);
    r.extraInfo = QStringLiteral("{oops");
    const auto a = homeRecordActions(r, {}, {});
    EXPECT_TRUE(a.damaged);
    EXPECT_FALSE(a.editable);
    EXPECT_FALSE(a.duplicable);
    EXPECT_FALSE(a.deletable);
    // Cleared first so that relInfo alone can cause the damage. "[1,2]" is valid JSON but an
    // array, and side data has to be an object.
    r.extraInfo.reset();
    r.relInfo = QStringLiteral("[1,2]");
    EXPECT_TRUE(homeRecordActions(r, {}, {}).damaged);
    // The copy route still opens, without a currency snapshot.
    r.relInfo.reset();
    r.extraInfo = QStringLiteral("{oops");
    EXPECT_EQ(buildDuplicateRecordRoute(r).toStdString(), std::string("/record/new?copyFrom=d&type=0&amount=1.00"));
}

TEST(DuplicateRecordRoute, CarriesAmountsAccountsAndEncodedRemark)
{
    auto expense = homeRecord(QStringLiteral("e1"), 0, 1250);
    // The copy carries the amount before the discount: 1250 + 250 = 1500, written as 15.00 beside
    // discount=2.50. The remark is trimmed before it is encoded, and the asset goes out under both
    // asset and assetId.
    expense.discountMinor = BigInt(250);
    expense.recordCatId = 3;
    expense.assetId = 4;
    expense.remark = QStringLiteral(" 午饭 & 咖啡 ");
    EXPECT_EQ(
        buildDuplicateRecordRoute(expense).toStdString(),
        std::string(
            "/record/new?copyFrom=e1&type=0&amount=15.00&discount=2.50&remark=%E5%8D%88%E9%A5%AD+%26+%E5%92%96%E5%95%A1"
            "&cat=3&asset=4&assetId=4"));

    auto reimbursable = homeRecord(QStringLiteral("r1"), 3, 500);
    reimbursable.assetId = 9;
    // A remark of spaces alone is empty once trimmed, so the route has no remark parameter at all.
    reimbursable.remark = QStringLiteral("   ");
    EXPECT_EQ(buildDuplicateRecordRoute(reimbursable).toStdString(),
              std::string("/record/new?copyFrom=r1&type=3&amount=5.00&asset=9&assetId=9"));

    auto foreign = homeRecord(QStringLiteral("f1"), 0, 700);
    // With two currencies the amount comes from sm (100, so 1.00) and not from the record's 700,
    // and sc is upper-cased. When sc and ac differ only in case, as in the next snapshot, they
    // count as one currency and sc is left out.
    foreign.extraInfo = QStringLiteral(R"({"curr":{"sc":"usd","sm":"100","ac":"CNY","am":"700"}})");
    EXPECT_EQ(buildDuplicateRecordRoute(foreign).toStdString(),
              std::string("/record/new?copyFrom=f1&type=0&amount=1.00&sc=USD"));
    foreign.extraInfo = QStringLiteral(R"({"curr":{"sc":"CNY","sm":"700","ac":"cny","am":"700"}})");
    EXPECT_EQ(buildDuplicateRecordRoute(foreign).toStdString(),
              std::string("/record/new?copyFrom=f1&type=0&amount=7.00"));

    auto transfer = homeRecord(QStringLiteral("t1"), 2, 1000);
    transfer.fromAssetId = 1;
    transfer.toAssetId = 2;
    // One currency but two amounts: toAmount is added because 980 arrives out of 1000 sent.
    transfer.extraInfo = QStringLiteral(R"({"curr":{"sc":"CNY","sm":"1000","ac":"CNY","am":"980"}})");
    EXPECT_EQ(buildDuplicateRecordRoute(transfer).toStdString(),
              std::string("/record/new?copyFrom=t1&type=2&amount=10.00&toAmount=9.80&from=1&to=2"));
}

TEST(HomeRows, CategoryDisplayUsesParentNameAndColour)
{
    db::RecordCategory parent;
    parent.id = 1;
    parent.name = QStringLiteral("餐饮");
    parent.icon = QStringLiteral("restaurant");
    parent.colorFill = QStringLiteral("#FF0000");
    db::RecordCategory child;
    child.id = 2;
    child.name = QStringLiteral("午餐");
    child.parentCatId = 1;
    child.icon = QStringLiteral("ramen_dining");
    // A blank colour counts as unset, so the child takes its parent's #FF0000.
    child.colorFill = QStringLiteral("  ");
    const std::vector<db::RecordCategory> cats{parent, child};
    const auto d = recordCategoryDisplay(2, cats);
    EXPECT_EQ(d.text, QStringLiteral("餐饮 · 午餐"));
    EXPECT_EQ(d.color, QStringLiteral("#FF0000"));
    EXPECT_EQ(d.parentIcon, QStringLiteral("restaurant"));
    EXPECT_TRUE(recordCategoryDisplay(99, cats).text.isEmpty());
    EXPECT_TRUE(recordCategoryDisplay(-1, cats).text.isEmpty());

    auto refund = homeRecord(QStringLiteral("x"), 0, -1250);
    EXPECT_TRUE(isRefundLook(refund));
    // The amount is still negative, but a record that belongs to an installment never looks like a
    // refund.
    refund.installment = QStringLiteral("3-1");
    EXPECT_FALSE(isRefundLook(refund));
}

TEST(HomePeriod, LabelAndPickerOffsets)
{
    EXPECT_EQ(homePeriodLabel(2024, 3), QStringLiteral("2024年3月"));
    EXPECT_EQ(periodOffsetFor(2024, 3, 2024, 3), 0);
    // The offset counts months from the second pair to the first: April against March 2024 is 1,
    // and March 2023 is -12.
    EXPECT_EQ(periodOffsetFor(2024, 4, 2024, 3), 1);
    EXPECT_EQ(periodOffsetFor(2023, 3, 2024, 3), -12);
}

} // namespace
} // namespace zm
