/*
 * Checks the batch rules as plain functions over records, categories, accounts and books built in
 * memory, with no database or event loop. The first half covers the list: how a record is
 * described, which records are listed, what ticking and inverting select, and which book is shown.
 * The second half covers the patch sheet in the order its data flows: sheetInputs and a set of
 * choices go into deriveBatchSheet, whose result goes with the same choices into batchPatchOf. The
 * small builders fill in neutral values, and each test overrides what it is about.
 */
#include "features/batch/batch_rules.h"

#include "core/decimal.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::batch {
namespace {

// Builds a record in book 1 with no account or category, for which -1 stands. Money is in
// hundredths, so 5000 reads "50.00". The time is made from local parts, so the expected "14:30"
// holds in any time zone.
db::LedgerRecord batchRecord(const QString& id, qint64 type, qint64 money)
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

    // A transfer takes its subtitle from the two accounts and its amount has no sign, as nothing
    // is gained or lost.
    auto transfer = batchRecord(QStringLiteral("t"), 2, 5000);
    transfer.fromAssetId = 1;
    transfer.toAssetId = 2;
    EXPECT_EQ(describeBatchRecord(transfer, cats, accounts),
              (BatchRecordDescription{QStringLiteral("转账"), QStringLiteral("2024-03-05 14:30 · A → B"),
                                      QStringLiteral("50.00")}));

    // A negative expense is money coming back: -1250 is titled a refund and shown as "+12.50".
    // Category 11 is a child of 10, so both names appear. Account -1 means none, and the subtitle
    // ends after the time.
    auto refund = batchRecord(QStringLiteral("r"), 0, -1250);
    refund.recordCatId = 11;
    refund.assetId = -1;
    EXPECT_EQ(describeBatchRecord(refund, cats, accounts),
              (BatchRecordDescription{QStringLiteral("退款 · 餐饮 · 午餐"), QStringLiteral("2024-03-05 14:30"),
                                      QStringLiteral("+12.50")}));

    // Ids that match nothing differ from -1: category 99 reads as uncategorised and account 7 as a
    // deleted account. A negative income is a refund given, so -300 shows as "-3.00"; the remark
    // comes last.
    auto income = batchRecord(QStringLiteral("i"), 1, -300);
    income.recordCatId = 99;
    income.assetId = 7;
    income.remark = QStringLiteral("退回");
    EXPECT_EQ(
        describeBatchRecord(income, cats, accounts),
        (BatchRecordDescription{QStringLiteral("退款 · 未分类"), QStringLiteral("2024-03-05 14:30 · 已删除账户 · 退回"),
                                QStringLiteral("-3.00")}));

    // Type 17 counts as money in and gets a plus; type 5, below, gets no sign.
    auto interest = batchRecord(QStringLiteral("d"), 17, 100);
    interest.assetId = 1;
    EXPECT_EQ(describeBatchRecord(interest, cats, accounts).amountText, QStringLiteral("+1.00"));
    EXPECT_EQ(describeBatchRecord(batchRecord(QStringLiteral("x"), 5, 100), cats, accounts).amountText,
              QStringLiteral("1.00"));
}

// An amount booked in another currency keeps its code, as the other lists
// write it; a CNY or account-less one has none.
TEST(BatchDescription, AmountsInAnotherCurrencyKeepTheirCode)
{
    db::Asset yen;
    yen.id = 1;
    yen.name = QStringLiteral("日元卡");
    yen.currency = QStringLiteral("JPY");
    // This account leaves `currency` unset, and its amounts are expected without a code.
    db::Asset cny;
    cny.id = 2;
    cny.name = QStringLiteral("现金");
    const std::vector<db::Asset> accounts{yen, cny};
    struct Case {
        qint64 type;
        qint64 asset, from, to;
        const char* amount;
    };
    // The amount is 50000 and positive throughout, so the sign comes from the type and the code
    // from the account. The last case is a transfer from the yen account to the other one: it
    // keeps JPY but has no sign.
    const Case cases[] = {
        {0, 1, -1, -1, "-JPY 500.00"}, {1, 1, -1, -1, "+JPY 500.00"}, {0, 2, -1, -1, "-500.00"},
        {0, -1, -1, -1, "-500.00"},    {2, -1, 1, 2, "JPY 500.00"},
    };
    for (const Case& c : cases) {
        auto r = batchRecord(QStringLiteral("j"), c.type, 50000);
        r.assetId = c.asset;
        r.fromAssetId = c.from;
        r.toAssetId = c.to;
        EXPECT_EQ(describeBatchRecord(r, {}, accounts).amountText, QString::fromUtf8(c.amount))
            << c.type << " " << c.asset;
    }
}

TEST(BatchList, FeesOfTransfersAreNotListed)
{
    // A fee is dropped when it names its transfer. A blank id, as in f2, is no link, and text that
    // cannot be parsed, as in f3, proves none, so both stay in the list.
    auto linked = batchRecord(QStringLiteral("f1"), 12, 10);
    linked.relInfo = QStringLiteral(R"({"ltfeei":{"tfobid":"t"}})");
    auto unlinked = batchRecord(QStringLiteral("f2"), 12, 10);
    unlinked.relInfo = QStringLiteral(R"({"ltfeei":{"tfobid":"  "}})");
    auto damagedFee = batchRecord(QStringLiteral("f3"), 12, 10);
    damagedFee.relInfo = QStringLiteral("{");
    // "[]" is valid JSON but not an object, and it counts as damaged too.
    auto damagedOther = batchRecord(QStringLiteral("e"), 0, 10);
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
    // With this entry the instalment record "5-5" is locked against deletion while "5-4" is not.
    // Neither can be edited, so the first call below has to fall back to the delete lock.
    ledger::RecordLockSet locks;
    locks.earlySettledInstallments.insert(5, 5);
    auto p4 = batchRecord(QStringLiteral("p4"), 14, 100);
    p4.installment = QStringLiteral("5-4");
    auto p5 = batchRecord(QStringLiteral("p5"), 14, 100);
    p5.installment = QStringLiteral("5-5");
    const std::vector<db::LedgerRecord> onlyInstalments{p4, p5};
    // Nothing editable: the records without a delete lock are ticked.
    EXPECT_EQ(tickAllVisible(onlyInstalments, {QStringLiteral("hidden")}, locks),
              (QStringList{QStringLiteral("hidden"), QStringLiteral("p4")}));

    // One editable record is enough to leave the fallback: `e` is ticked, and p4, visible and
    // ticked before, loses its tick.
    const std::vector<db::LedgerRecord> mixed{p4, batchRecord(QStringLiteral("e"), 0, 100)};
    EXPECT_EQ(tickAllVisible(mixed, {QStringLiteral("p4")}, locks), QStringList{QStringLiteral("e")});
    // Inverting touches visible records alone: `h` is not in the list and keeps its tick, p4 loses
    // its own and `e` gains one. Kept ticks come first in the result.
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
    // The second argument is the book asked for, the third the one to fall back on. Book 2 exists
    // and is taken; 9 does not, giving 1. With neither to be had the first book in the list is
    // used, and an empty list gives none.
    const std::vector<db::AccountBook> books{one, two};
    EXPECT_EQ(effectiveBatchBook(books, 2, 1), 2);
    EXPECT_EQ(effectiveBatchBook(books, 9, 1), 1);
    EXPECT_EQ(effectiveBatchBook({two}, std::nullopt, 1), 2);
    EXPECT_EQ(effectiveBatchBook({}, 1, 1), std::nullopt);
}

// ---- the patch sheet ----

db::RecordCategory batchCategory(qint64 id, qint64 book, qint64 type, const char* name, bool hidden = false)
{
    db::RecordCategory c;
    c.id = id;
    c.accountBookId = book;
    c.type = type;
    c.name = QString::fromUtf8(name);
    c.isHide = hidden;
    return c;
}

// The defaults make an ordinary visible account. The fixture below uses type 4 for a loan, status
// 1 for hidden and status 2 for settled.
db::Asset account(qint64 id, const char* name, qint64 type = 0, qint64 status = 0)
{
    db::Asset a;
    a.id = id;
    a.name = QString::fromUtf8(name);
    a.type = type;
    a.status = status;
    return a;
}

db::AccountBook book(qint64 id, const char* name)
{
    db::AccountBook b;
    b.id = id;
    b.name = QString::fromUtf8(name);
    return b;
}

// Book 1 has one visible expense category, 10, and book 2 has one, 20. The others are there to be
// filtered out: 11 is hidden and 12 is for income.
BatchSheetInputs sheetInputs(std::vector<db::LedgerRecord> records)
{
    BatchSheetInputs in;
    in.bookId = 1;
    in.books = {book(1, "日常"), book(2, "旅行")};
    in.categories = {batchCategory(10, 1, 0, "餐饮"), batchCategory(11, 1, 0, "隐藏", true),
                     batchCategory(12, 1, 1, "工资"), batchCategory(20, 2, 0, "机票")};
    in.accounts = {account(1, "现金"), account(2, "房贷", 4), account(3, "旧卡", 0, 2), account(4, "旅行卡"),
                   account(5, "隐藏卡", 0, 1)};
    // Binds account 4 to book 2, so it is offered there and not in book 1. Account 1 has no
    // binding and is offered in both.
    in.bindings.insert(4, {2});
    in.records = std::move(records);
    return in;
}

TEST(BatchSheet, DirectionFollowsTheRecordTypes)
{
    // Types 0, 3 and 16 share the expense direction, 1 and 9 the income one. A mix, a transfer
    // (type 2) or an empty selection has no direction.
    struct Case {
        std::vector<qint64> types;
        std::optional<qint64> direction;
    } cases[] = {{{0, 3, 16}, 0}, {{1, 9}, 1}, {{0, 1}, std::nullopt}, {{0, 2}, std::nullopt}, {{}, std::nullopt}};
    for (const Case& c : cases) {
        std::vector<db::LedgerRecord> records;
        for (qint64 t : c.types)
            records.push_back(batchRecord(QStringLiteral("r"), t, 100));
        EXPECT_EQ(uniformCategoryDirection(records), c.direction) << c.types.size();
    }
}

TEST(BatchSheet, CandidatesFollowDestinationBookAndAccountRules)
{
    const BatchSheetInputs in =
        sheetInputs({batchRecord(QStringLiteral("a"), 0, 100), batchRecord(QStringLiteral("b"), 3, 200)});
    BatchSheetChoices choices;
    choices.changeCategory = true;
    choices.targetCategory = 12; // an income category is no candidate
    BatchSheetDerived d = deriveBatchSheet(in, choices);
    ASSERT_EQ(d.candidateCategories.size(), 1u);
    // The choice of 12 is not an error: it is replaced by the first candidate, 10.
    EXPECT_EQ(d.effectiveCategory, 10);
    // Loan, settled and hidden accounts never; the travel card only in its book.
    std::vector<qint64> ids;
    for (const auto& a : d.candidateAccounts)
        ids.push_back(a.id);
    EXPECT_EQ(ids, std::vector<qint64>{1});
    ASSERT_EQ(d.otherBooks.size(), 1u);
    // A target is worked out even while moveBook is off, so the sheet has a book to show when the
    // switch goes on.
    EXPECT_EQ(d.effectiveBook, 2);

    // With the move on, candidates come from the destination, book 2: its expense category 20 is
    // the one left, and the bound account 4 joins account 1.
    choices.moveBook = true;
    choices.targetBook = 2;
    choices.targetCategory.reset();
    choices.changeAccount = true;
    choices.targetAccount = 1;
    d = deriveBatchSheet(in, choices);
    EXPECT_EQ(d.effectiveCategory, 20);
    ids.clear();
    for (const auto& a : d.candidateAccounts)
        ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<qint64>{1, 4}));

    const BatchEditPatch patch = batchPatchOf(d, choices);
    EXPECT_EQ(patch.categoryId, 20);
    EXPECT_EQ(patch.assetId, 1);
    EXPECT_EQ(patch.bookId, 2);
    // An unset field means "leave as it is". The date switch was never turned on, so the patch has
    // no date.
    EXPECT_EQ(patch.date, std::nullopt);
    EXPECT_TRUE(patch.autoCat);
}

TEST(BatchSheet, PatchLeavesOutWhatTheSelectionCannotTake)
{
    auto transfer = batchRecord(QStringLiteral("t"), 2, 100);
    // One transfer among the expenses takes away both the common direction and the account change.
    // Both switches are on, yet the patch comes out empty.
    const BatchSheetInputs in = sheetInputs({batchRecord(QStringLiteral("a"), 0, 100), transfer});
    BatchSheetChoices choices;
    choices.changeCategory = true;
    choices.changeAccount = true;
    choices.targetAccount = 2; // a loan account falls back to no account
    BatchSheetDerived d = deriveBatchSheet(in, choices);
    EXPECT_EQ(d.direction, std::nullopt);
    EXPECT_FALSE(d.accountChangeAllowed);
    EXPECT_EQ(d.effectiveAccount, -1);
    EXPECT_FALSE(batchPatchOf(d, choices).hasChanges());

    // Only expenses: the account switch on without a choice clears accounts.
    const BatchSheetInputs expenses = sheetInputs({batchRecord(QStringLiteral("a"), 0, 100)});
    // Starts from fresh choices, so that switches set above do not carry over.
    choices = BatchSheetChoices();
    choices.changeAccount = true;
    d = deriveBatchSheet(expenses, choices);
    EXPECT_TRUE(d.accountChangeAllowed);
    // Here -1 is a real change, "no account", and differs from an unset field, which would leave
    // the accounts alone.
    EXPECT_EQ(batchPatchOf(d, choices).assetId, -1);

    choices = BatchSheetChoices();
    choices.changeDate = true;
    choices.targetDate = QDate(2024, 3, 5);
    // An explicit false is kept apart from no choice: excludeExIn is written as false, while
    // excludeBudget, never touched, stays out of the patch.
    choices.excludeExIn = false;
    const BatchEditPatch patch = batchPatchOf(deriveBatchSheet(expenses, choices), choices);
    EXPECT_EQ(patch.date, QDate(2024, 3, 5));
    EXPECT_EQ(patch.excludeExIn, false);
    EXPECT_EQ(patch.excludeBudget, std::nullopt);
}

TEST(BatchSheet, CategoryLabelNamesItsParent)
{
    db::RecordCategory parent = batchCategory(10, 1, 0, "餐饮");
    db::RecordCategory child = batchCategory(11, 1, 0, "午餐");
    child.parentCatId = 10;
    // Parent 99 is not in the list, so the label falls back to the category's own name.
    db::RecordCategory orphan = batchCategory(12, 1, 0, "夜宵");
    orphan.parentCatId = 99;
    const std::vector<db::RecordCategory> cats{parent, child, orphan};
    EXPECT_EQ(batchCategoryOptionLabel(child, cats), QStringLiteral("餐饮 · 午餐"));
    EXPECT_EQ(batchCategoryOptionLabel(orphan, cats), QStringLiteral("夜宵"));
}

} // namespace
} // namespace zm::batch
