/*
 * Calls draftOf and formContentChanged directly with hand-built forms and catalogs, without
 * opening an editor or a database. Each draft test starts from a form and a catalog that would
 * pass, changes what it is about, and looks at the outcome: a refusal with its message, a question
 * about a zero amount, or a draft ready to save. An outcome also carries corrections for the form,
 * such as the evaluated amount or replaced accounts. The last test covers which fields count as a
 * change made by the user.
 */
#include "features/record_editor/record_form.h"

#include <gtest/gtest.h>

#include <functional>

namespace zm::editor {
namespace {

constexpr qint64 kCash = 1; // CNY
constexpr qint64 kDollar = 2; // USD
constexpr qint64 kFood = 10; // expense category of book 1
constexpr qint64 kSalary = 11; // income category of book 1
constexpr qint64 kRent = 20; // expense category of book 2

db::RecordCategory categoryRow(qint64 id, qint64 type, qint64 book)
{
    db::RecordCategory c;
    c.id = id;
    c.name = QStringLiteral("分类");
    c.type = type;
    c.parentCatId = -1;
    c.accountBookId = book;
    return c;
}

EditorAccount accountRow(qint64 id, const QString& currency)
{
    EditorAccount a;
    a.id = id;
    a.name = QStringLiteral("账户");
    a.currency = currency;
    return a;
}

// The rate is kept as decimal text and counts units of this currency per yuan, so "0.14" for USD
// means that 14 dollars are worth 100 yuan.
db::Currency currencyRow(const QString& code, const QString& rate)
{
    db::Currency c;
    c.code = code;
    c.name = code;
    c.symbol = code;
    c.rateToAnchor = rate;
    c.anchorCode = QStringLiteral("CNY");
    return c;
}

// Book 1 is current; a CNY and a USD account; USD has a rate, JPY none.
EditorCatalog sampleCatalog()
{
    EditorCatalog c;
    db::AccountBook one;
    one.id = 1;
    one.name = QStringLiteral("日常账本");
    db::AccountBook two = one;
    two.id = 2;
    c.books = {one, two};
    c.currentBookId = 1;
    // Names the book that the category list below was read for. A case that moves the record to
    // another book has to change this and the list together.
    c.categoriesBookId = 1;
    c.categories = {categoryRow(kFood, 0, 1), categoryRow(kSalary, 1, 1)};
    c.accounts = {accountRow(kCash, QStringLiteral("CNY")), accountRow(kDollar, QStringLiteral("USD"))};
    // JPY is listed with a rate of 0, so it is a known currency whose rate cannot be used. The
    // refusal for a missing rate depends on this row.
    c.currencies = {currencyRow(QStringLiteral("CNY"), QStringLiteral("1")),
                    currencyRow(QStringLiteral("USD"), QStringLiteral("0.14")),
                    currencyRow(QStringLiteral("JPY"), QStringLiteral("0"))};
    return c;
}

// The category is food whichever book is passed in, so a row placed in book 2 points at a category
// which that book does not have.
db::LedgerRecord storedExpenseRow(qint64 book)
{
    db::LedgerRecord r;
    r.recordId = QStringLiteral("r1");
    r.type = ledger::recordTypeCode(ledger::RecordType::expense);
    r.moneyMinor = 500;
    r.recordTime = 1700000000000;
    r.recordCatId = kFood;
    r.assetId = kCash;
    r.accountBookId = book;
    return r;
}

// A new expense of 12 from cash in the food category.
RecordForm sampleForm()
{
    RecordForm f;
    f.type = ledger::RecordType::expense;
    f.amountText = QStringLiteral("12");
    f.recordTimeMs = 1700000000000;
    f.categoryId = kFood;
    // The slots are the plain account, the source and the target of a transfer, with -1 for none.
    // A transfer therefore fills the last two: {-1, kCash, kDollar}.
    f.accounts = {kCash, -1, -1};
    f.accountsGiven = true;
    return f;
}

// The rate table is built anew from the catalog on each call, so a test that alters the currencies
// needs no second step to have them used.
DraftOutcome draftOutcomeOf(const RecordForm& f, const EditorCatalog& c)
{
    std::vector<ledger::RateRow> rows;
    for (const db::Currency& cur : c.currencies)
        rows.push_back({cur.code, cur.rateToAnchor});
    return draftOf(f, c, ledger::RateTable::usable(rows));
}

// The change function works on a passing form and catalog and should break one thing only,
// otherwise an earlier check may answer with another message. The code defaults to validation;
// only the deleted record expects a conflict.
struct DraftRefusalCase {
    const char* name;
    std::function<void(RecordForm&, EditorCatalog&)> change;
    QString message;
    FailureCode code = FailureCode::validation;
};

TEST(DraftOf, EveryRefusalOfTheEditorComesBackWithItsExactMessage)
{
    // Several cases sit right at a limit: 88888888888+1 is one yuan over the maximum, and a
    // discount of 12.01 is one minor unit over the amount of 12. "5-9" is a valid sum whose result
    // of -4 is refused.
    const std::vector<DraftRefusalCase> cases = {
        {"edited record deleted", [](RecordForm& f, EditorCatalog&) { f.recordId = QStringLiteral("r1"); },
         QStringLiteral("账单不存在或已删除"), FailureCode::conflict},
        {"edited record moved to a book without the category",
         [](RecordForm& f, EditorCatalog& c) {
             f.recordId = QStringLiteral("r1");
             // The form was loaded while the record was in book 1, but the stored row is now in
             // book 2. The catalog follows the record and lists only the categories of book 2, so
             // the food category of the form is not among them.
             f.loadedBookId = 1;
             c.record = storedExpenseRow(2);
             c.categoriesBookId = 2;
             c.categories = {categoryRow(kRent, 0, 2)};
         },
         QStringLiteral("账单所属账本已变更，请重新选择新账本下的分类")},
        {"division by zero", [](RecordForm& f, EditorCatalog&) { f.amountText = QStringLiteral("5÷0"); },
         QStringLiteral("算式无效或除数不能为 0")},
        {"result below zero", [](RecordForm& f, EditorCatalog&) { f.amountText = QStringLiteral("5-9"); },
         QStringLiteral("金额不能小于 0")},
        {"result above the maximum",
         [](RecordForm& f, EditorCatalog&) { f.amountText = QStringLiteral("88888888888+1"); },
         QStringLiteral("金额不能超过 88888888888.00")},
        {"no category", [](RecordForm& f, EditorCatalog&) { f.categoryId.reset(); }, QStringLiteral("请选择分类")},
        {"category of the other kind", [](RecordForm& f, EditorCatalog&) { f.categoryId = kSalary; },
         QStringLiteral("所选分类已失效或不属于当前账本，请重新选择分类")},
        {"category of another book",
         [](RecordForm& f, EditorCatalog& c) {
             // The category is listed and of the right kind, so its book is the only thing left to
             // refuse it for.
             c.categories.push_back(categoryRow(kRent, 0, 2));
             f.categoryId = kRent;
         },
         QStringLiteral("所选分类已失效或不属于当前账本，请重新选择分类")},
        {"reimbursable expense of 0",
         [](RecordForm& f, EditorCatalog&) {
             f.type = ledger::RecordType::reimbursableExpense;
             // A plain expense of 0 would lead to a question. For a reimbursable one it is refused
             // outright.
             f.amountText = QStringLiteral("0");
         },
         QStringLiteral("金额须大于 0")},
        {"advance income of 0",
         [](RecordForm& f, EditorCatalog&) {
             f.type = ledger::RecordType::advanceIncome;
             // The sample form holds an expense category, which an income cannot use, so it is
             // replaced to let the amount be the reason for the refusal.
             f.categoryId = kSalary;
             // An empty amount counts as 0 and gets the same message as a typed "0".
             f.amountText.clear();
         },
         QStringLiteral("金额须大于 0")},
        {"transfer of 0",
         [](RecordForm& f, EditorCatalog&) {
             f.type = ledger::RecordType::transfer;
             f.accounts = {-1, kCash, kDollar};
             f.amountText = QStringLiteral("0");
         },
         QStringLiteral("转账金额须大于 0")},
        {"negative discount", [](RecordForm& f, EditorCatalog&) { f.discountText = QStringLiteral("-1"); },
         QStringLiteral("优惠金额不能为负数")},
        {"discount above the amount", [](RecordForm& f, EditorCatalog&) { f.discountText = QStringLiteral("12.01"); },
         QStringLiteral("优惠金额不能大于原金额")},
        {"account gone under a new record", [](RecordForm&, EditorCatalog& c) { c.accounts.erase(c.accounts.begin()); },
         QStringLiteral("所选账户已失效或不属于当前账本，已重新选择账户，请确认后再保存")},
        {"converted amount typed as 0",
         [](RecordForm& f, EditorCatalog&) {
             // The account is in yuan, so a bill in dollars needs a converted amount. With the
             // manual flag set the typed 0 is taken as it is; computed, 12 dollars would be about
             // 85.71 yuan.
             f.entryCurrency = QStringLiteral("USD");
             f.targetAmountText = QStringLiteral("0");
             f.targetAmountManual = true;
         },
         QStringLiteral("折算金额须大于 0")},
        {"bill currency without a rate", [](RecordForm& f, EditorCatalog&) { f.entryCurrency = QStringLiteral("JPY"); },
         QStringLiteral("请先设置 JPY 的有效汇率")},
        {"transfer fee that is no amount",
         [](RecordForm& f, EditorCatalog&) {
             f.type = ledger::RecordType::transfer;
             f.accounts = {-1, kCash, kDollar};
             // A comma is not accepted as a decimal point, so this is refused and not read as 1.5
             // or 15.
             f.feeText = QStringLiteral("1,5");
         },
         QStringLiteral("请输入十进制金额")},
    };
    for (const DraftRefusalCase& c : cases) {
        // Both objects are built again for each case, so a change made by one cannot reach the
        // next.
        RecordForm f = sampleForm();
        EditorCatalog cat = sampleCatalog();
        c.change(f, cat);
        const DraftOutcome out = draftOutcomeOf(f, cat);
        // These checks do not stop the loop, and the case name is attached because the line alone
        // would not tell which entry failed.
        EXPECT_EQ(out.kind, DraftOutcome::Kind::refused) << c.name;
        EXPECT_EQ(out.message, c.message) << c.name;
        EXPECT_EQ(out.code, c.code) << c.name;
    }
}

TEST(DraftOf, RefusalsTellTheFormWhatToChange)
{
    // The form names a record but the sample catalog holds none, which is how a record deleted in
    // the meantime looks to draftOf.
    RecordForm f = sampleForm();
    f.recordId = QStringLiteral("r1");
    EXPECT_TRUE(draftOutcomeOf(f, sampleCatalog()).recordGone);

    f = sampleForm();
    // A refused outcome still hands back the evaluated amount, so the form can show 7.00 in place
    // of the sum while the user picks another category.
    f.amountText = QStringLiteral("3+4");
    f.categoryId = kSalary;
    DraftOutcome out = draftOutcomeOf(f, sampleCatalog());
    EXPECT_TRUE(out.clearCategory);
    EXPECT_EQ(out.amountText, QStringLiteral("7.00")); // evaluated before the category was refused
    // The category was refused before the accounts were looked at, so the outcome must not claim
    // that they were checked.
    EXPECT_FALSE(out.accountsChecked);

    // A vanished account is replaced by the book's default (none here).
    f = sampleForm();
    // No account in the sample catalog has this id.
    f.accounts = {99, -1, -1};
    f.accountsGiven = false;
    out = draftOutcomeOf(f, sampleCatalog());
    ASSERT_TRUE(out.accounts.has_value());
    EXPECT_EQ(out.accounts->assetId, -1);
    EXPECT_TRUE(out.accountsChecked);

    // An edit whose record moved takes the stored record once it passed.
    f = sampleForm();
    f.recordId = QStringLiteral("r1");
    f.loadedBookId = 1;
    EditorCatalog c = sampleCatalog();
    // The stored row is in the same book the form was loaded from, so the edit passes here, unlike
    // the refusal case where the row had gone to book 2.
    c.record = storedExpenseRow(1);
    out = draftOutcomeOf(f, c);
    EXPECT_TRUE(out.isDraft());
    EXPECT_TRUE(out.recordChecked);
}

TEST(DraftOf, AZeroExpenseAsksFirstAndSavesOnceConfirmed)
{
    RecordForm f = sampleForm();
    f.amountText = QStringLiteral("0");
    EXPECT_EQ(draftOutcomeOf(f, sampleCatalog()).kind, DraftOutcome::Kind::askZero);
    f.type = ledger::RecordType::income;
    // The category has to change along with the type. Food under an income would be refused as a
    // category of the other kind and the question would not be reached.
    f.categoryId = kSalary;
    EXPECT_EQ(draftOutcomeOf(f, sampleCatalog()).kind, DraftOutcome::Kind::askZero);
    // The same form passes once this is set, so the flag is all that separates the question from a
    // draft of 0.
    f.zeroConfirmed = true;
    const DraftOutcome out = draftOutcomeOf(f, sampleCatalog());
    ASSERT_TRUE(out.isDraft()) << out.message.toStdString();
    EXPECT_TRUE(out.draft.money.isZero());
}

TEST(DraftOf, DraftsCarryTheAccountsAmountsAndSnapshotOfTheirType)
{
    // A plain expense: the account, no snapshot.
    RecordForm f = sampleForm();
    // The blanks around the text are dropped on the way into the draft.
    f.remark = QStringLiteral("  午饭 ");
    f.tagIds = {QStringLiteral("t1")};
    DraftOutcome out = draftOutcomeOf(f, sampleCatalog());
    ASSERT_TRUE(out.isDraft()) << out.message.toStdString();
    EXPECT_EQ(out.draft.money.units(), 1200);
    EXPECT_EQ(out.draft.assetId, kCash);
    EXPECT_EQ(out.draft.categoryId, kFood);
    EXPECT_EQ(out.draft.bookId, 1);
    EXPECT_EQ(out.draft.remark, QStringLiteral("午饭"));
    EXPECT_EQ(out.draft.tagIds, QStringList{QStringLiteral("t1")});
    EXPECT_FALSE(out.snapshot.has_value());

    // A discount lowers the money and is kept beside it.
    f.discountText = QStringLiteral("2");
    out = draftOutcomeOf(f, sampleCatalog());
    ASSERT_TRUE(out.isDraft());
    EXPECT_EQ(out.draft.money.units(), 1000);
    ASSERT_TRUE(out.draft.discount.has_value());
    EXPECT_EQ(out.draft.discount->units(), 200);

    // A reimbursable expense pays from its account as the source.
    f = sampleForm();
    // The form still holds the account in its first slot. The draft moves it to the source field
    // and leaves the plain account at -1, so code that reads only assetId would miss it.
    f.type = ledger::RecordType::reimbursableExpense;
    out = draftOutcomeOf(f, sampleCatalog());
    ASSERT_TRUE(out.isDraft());
    EXPECT_EQ(out.draft.fromAssetId, kCash);
    EXPECT_EQ(out.draft.assetId, -1);

    // A bill in dollars on a yuan account is converted and carries a snapshot.
    f = sampleForm();
    // Dividing by the rate gives 14 / 0.14 = 100 yuan, or 10000 minor units. The draft's money is
    // in the currency of the account, not of the bill.
    f.amountText = QStringLiteral("14");
    f.entryCurrency = QStringLiteral("USD");
    out = draftOutcomeOf(f, sampleCatalog());
    ASSERT_TRUE(out.isDraft()) << out.message.toStdString();
    EXPECT_EQ(out.draft.money.units(), 10000); // 14 USD at 0.14 per yuan
    EXPECT_TRUE(out.snapshot.has_value());

    // A transfer names both accounts and no category.
    f = sampleForm();
    // The form keeps its food category from the sample; the draft drops it and carries -1. The
    // target account is in dollars, so this transfer has a snapshot.
    f.type = ledger::RecordType::transfer;
    f.accounts = {-1, kCash, kDollar};
    f.feeText = QStringLiteral("1");
    out = draftOutcomeOf(f, sampleCatalog());
    ASSERT_TRUE(out.isDraft()) << out.message.toStdString();
    EXPECT_EQ(out.draft.fromAssetId, kCash);
    EXPECT_EQ(out.draft.toAssetId, kDollar);
    EXPECT_EQ(out.draft.categoryId, -1);
    EXPECT_EQ(out.draft.fee->units(), 100);
    EXPECT_TRUE(out.snapshot.has_value());
}

// What counts as a change when the editor closes: each field the user
// fills, but not what the editor tracks for itself (the check of a zero
// amount, whether the opener gave the accounts).
TEST(FormContentChanged, EachUserFieldCountsAndTheEditorsOwnFlagsDoNot)
{
    // The values only need to differ from those set by the cases below, for instance category 3
    // against 4 and account 5 against 6, so that each change is a real one.
    RecordForm opened;
    opened.recordTimeMs = 1700000000000;
    opened.categoryId = 3;
    opened.accounts.assetId = 5;
    // Each function touches a single field. A new field that the user can fill needs an entry
    // here, or leaving it out of the comparison would go unnoticed.
    const std::vector<std::pair<const char*, std::function<void(RecordForm&)>>> cases = {
        {"amount", [](RecordForm& f) { f.amountText = QStringLiteral("12.5"); }},
        {"remark", [](RecordForm& f) { f.remark = QStringLiteral("午饭"); }},
        {"category", [](RecordForm& f) { f.categoryId = 4; }},
        {"account", [](RecordForm& f) { f.accounts.assetId = 6; }},
        {"type", [](RecordForm& f) { f.type = ledger::RecordType::income; }},
        {"time", [](RecordForm& f) { f.recordTimeMs += 60000; }},
        {"discount", [](RecordForm& f) { f.discountText = QStringLiteral("1"); }},
        {"fee", [](RecordForm& f) { f.feeText = QStringLiteral("1"); }},
        {"converted amount", [](RecordForm& f) { f.targetAmountText = QStringLiteral("7.10"); }},
        {"bill currency", [](RecordForm& f) { f.entryCurrency = QStringLiteral("USD"); }},
        {"tags", [](RecordForm& f) { f.tagIds = {QStringLiteral("t1")}; }},
        {"images", [](RecordForm& f) { f.images = {QStringLiteral("a.png")}; }},
        {"exclude budget", [](RecordForm& f) { f.excludeBudget = true; }},
        {"exclude income and expense", [](RecordForm& f) { f.excludeExIn = true; }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        // Starts from a copy of the opened form, so the one changed field must be enough by itself
        // to count.
        RecordForm now = opened;
        change(now);
        EXPECT_TRUE(formContentChanged(opened, now));
    }
    RecordForm same = opened;
    // Both flags are set at once, and the form must still count as unchanged.
    same.zeroConfirmed = true;
    same.accountsGiven = true;
    EXPECT_FALSE(formContentChanged(opened, same));
}

} // namespace
} // namespace zm::editor
