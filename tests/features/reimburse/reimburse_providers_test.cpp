// The reimbursement view over a ledger file (scope, receipts of other books,
// currencies, labels, rows kept over a new balance), the screen's cards after
// a receipt, and the rule that proposes a receiving account.
#include "features/framework/screen_inputs.h"
#include "features/reimburse/reimburse_notifier.h"
#include "features/reimburse/reimburse_providers.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::reimburse;
namespace {

// Gives each test its own ledger file and a provider container reading from it. Member order
// matters: the directory must exist before the database file is opened in it, and on destruction
// the container goes first, then the database, then the directory. The constructor body runs after
// the members are built, so the database is already open when it is injected.
class ReimburseProvidersTest : public ::testing::Test {
protected:
    ReimburseProvidersTest() { fw::ScreenInputs::injectDatabase(&container, database); }
    ~ReimburseProvidersTest() override
    {
        // Provider work still running reads the database, so the container has to come to rest
        // before the file is closed.
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    // The view once `done` holds for it (listened to meanwhile).
    ReimburseViewData viewWhen(const std::function<bool(const ReimburseViewData&)>& done)
    {
        // The callback is empty because the state is polled below; the listener is there to keep
        // the provider in use during the wait.
        const quint64 handle = container.listen(reimburseViewProvider.def, [] {});
        ReimburseViewData out;
        const bool reached = waitUntil([&] {
            const fw::ProviderSnapshot s = container.snapshot(reimburseViewProvider);
            // A provider that is loading again may still carry its earlier value, so a value alone
            // does not count as an answer.
            if (!s.hasValue || s.status == fw::ProviderStatus::loading)
                return false;
            // Overwritten at each poll. If the wait runs out, the caller gets the last view that
            // did not satisfy `done`, or an empty one if no value came.
            out = fw::detail::fromVariant<ReimburseViewData>(s.value);
            return done(out);
        });
        container.unlisten(handle);
        // A fatal assertion cannot be used in a function that returns a value, so after a timeout
        // the test goes on with what `out` holds.
        EXPECT_TRUE(reached);
        return out;
    }
    static QStringList titles(const std::vector<ReimburseBillRowView>& rows)
    {
        QStringList out;
        for (const ReimburseBillRowView& r : rows)
            out << r.title;
        return out;
    }

    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    // The database clock always returns kBuilderNow, the same instant the tests use to date their
    // records.
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(
        dir.file(QStringLiteral("reimburse.sqlite")), db::DatabaseOptions{[] { return kBuilderNow; }, {}});
    fw::ProviderContainer container;
};

TEST_F(ReimburseProvidersTest, ScopeKeepsOtherBooksBillsOutButCountsEveryReceipt)
{
    struct Ids {
        qint64 book2, cash;
        QString here, there;
    };
    const Ids ids = buildLedger(database, [](LedgerBuilder& b) {
        Ids out;
        out.book2 = b.book(QStringLiteral("出差账本"));
        out.cash = b.account(QStringLiteral("现金"), 100000);
        // One day, 86400000 ms, before the fixed present. The bill of the other book is put one
        // second later, which decides the order checked below.
        const qint64 t = kBuilderNow - 86400000;
        out.here = b.reimbursable(out.cash, 10000, t, {.remark = QStringLiteral("出差打车")});
        out.there =
            b.reimbursable(out.cash, 5000, t + 1000, {.bookId = out.book2, .remark = QStringLiteral("客户晚餐")});
        b.reimbursement(out.here, out.cash, 4000, t + 5000);
        // A receipt filed in the other book still belongs to its bill.
        b.connection().execute(QStringLiteral("UPDATE record SET account_book_id = ?1 WHERE type = 15"), {out.book2});
        return out;
    });

    // Waits for a row, since a first view could arrive without any.
    ReimburseViewData view = viewWhen([](const ReimburseViewData& v) { return !v.rows->pendingRows.empty(); });
    EXPECT_FALSE(view.scopeAllBooks);
    // Fatal, because the next lines index the first row.
    ASSERT_EQ(titles(view.rows->pendingRows), QStringList({"出差打车"}));
    EXPECT_EQ(view.rows->pendingRows[0].item.reimbursedMinor(), 4000);
    // 10000 - 4000 = 6000. The receipt counts although it was moved to the other book, while that
    // book's own bill of 5000 does not.
    EXPECT_EQ(view.rows->pendingTotalMinor, 6000);
    EXPECT_EQ(view.baseCurrencySymbol, QStringLiteral("¥"));
    EXPECT_EQ(view.rows->pendingRows[0].accountName, QStringLiteral("现金"));

    ReimburseScope::toggle(container);
    // The view held so far is still the one for a single book, so the wait is for the new scope
    // and not just for any value.
    view = viewWhen([](const ReimburseViewData& v) { return v.scopeAllBooks; });
    // The later bill comes first.
    EXPECT_EQ(titles(view.rows->pendingRows), QStringList({"客户晚餐", "出差打车"}));
    EXPECT_EQ(view.rows->pendingRows[0].bookName, QStringLiteral("出差账本"));
    // 6000 left on the first bill plus the untouched 5000 of the second.
    EXPECT_EQ(view.rows->pendingTotalMinor, 11000);

    // A receipt booked elsewhere moves the bill to the settled list.
    buildLedger(database, [&](LedgerBuilder& b) { b.reimbursement(ids.there, ids.cash, 5000, kBuilderNow); });
    // The new receipt covers the whole 5000, so nothing is left pending on that bill. The
    // all-books scope is still on, which is why it shows up here.
    view = viewWhen([](const ReimburseViewData& v) { return v.rows->settledRows.size() == 1; });
    EXPECT_EQ(titles(view.rows->settledRows), QStringList({"客户晚餐"}));

    // Puts the scope back to one book, so the bill of the other book is gone from the view again.
    reimburse::resetChoicesAfterReplace(container);
    view = viewWhen([](const ReimburseViewData& v) { return !v.scopeAllBooks; });
    EXPECT_EQ(titles(view.rows->pendingRows), QStringList({"出差打车"}));
}

TEST_F(ReimburseProvidersTest, ABalanceAloneKeepsTheRowsWhileANameRedrawsThem)
{
    const qint64 cash = buildLedger(database, [](LedgerBuilder& b) {
        const qint64 account = b.account(QStringLiteral("现金"), 100000);
        b.reimbursable(account, 10000, kBuilderNow - 1000, {.remark = QStringLiteral("出差打车")});
        return account;
    });
    // Kept as the reference for both comparisons below.
    const ReimburseViewData first = viewWhen([](const ReimburseViewData& v) { return !v.rows->pendingRows.empty(); });

    // A new balance: the accounts offered change, the rows are the same object.
    buildLedger(database, [&](LedgerBuilder& b) {
        b.connection().execute(QStringLiteral("UPDATE asset SET balance_minor = 1 WHERE id = ?1"), {cash});
    });
    // Waiting for the balance of 1 proves the view was computed after the update. Comparing at
    // once could pass on the old view without testing anything.
    const ReimburseViewData rebalanced = viewWhen(
        [](const ReimburseViewData& v) { return !v.accounts.empty() && v.accounts[0].balanceMinor == BigInt(1); });
    EXPECT_TRUE(rebalanced.rows == first.rows);

    // A new name is on the rows.
    buildLedger(database, [&](LedgerBuilder& b) {
        b.connection().execute(QStringLiteral("UPDATE asset SET name = '钱包' WHERE id = ?1"), {cash});
    });
    // The emptiness check has to come first, as the condition may run on a view without rows.
    const ReimburseViewData renamed = viewWhen([](const ReimburseViewData& v) {
        return !v.rows->pendingRows.empty() && v.rows->pendingRows[0].accountName == QStringLiteral("钱包");
    });
    // The account name is part of a row, so this change cannot reuse the earlier rows as a balance
    // change does.
    EXPECT_FALSE(renamed.rows == first.rows);
}

TEST_F(ReimburseProvidersTest, CardsFollowAReceiptAndTheScope)
{
    struct Ids {
        qint64 cash;
        QString taxi, dinner;
    };
    const Ids ids = buildLedger(database, [](LedgerBuilder& b) {
        Ids out;
        out.cash = b.account(QStringLiteral("现金"), 100000);
        out.taxi = b.reimbursable(out.cash, 10000, kBuilderNow - 2000, {.remark = QStringLiteral("出差打车")});
        out.dinner = b.reimbursable(out.cash, 5000, kBuilderNow - 1000, {.remark = QStringLiteral("客户晚餐")});
        return out;
    });
    // Declared in the test body, so it is destroyed before the fixture's container that it points
    // to.
    ReimburseNotifier vm;
    vm.setContainer(&container);
    // Returns a copy, since the notifier's rows change between calls. For a bill not listed it
    // gives a default card, so a condition inside waitUntil simply fails and is tried again.
    const auto cardOfBill = [&](const QString& id) {
        for (const ReimburseRowCard& card : vm.pendingRows())
            if (card.id == id)
                return card;
        return ReimburseRowCard();
    };
    ASSERT_TRUE(waitUntil([&] { return vm.pendingRows().size() == 2; }));
    // Taken before the receipt and the scope change, to be compared with the card after each of
    // them.
    const ReimburseRowCard dinner = cardOfBill(ids.dinner);
    EXPECT_EQ(cardOfBill(ids.taxi).pendingText, QStringLiteral("待报 ¥100.00"));

    buildLedger(database, [&](LedgerBuilder& b) { b.reimbursement(ids.taxi, ids.cash, 4000, kBuilderNow); });
    // 100.00 - 40.00 = 60.00.
    ASSERT_TRUE(waitUntil([&] { return cardOfBill(ids.taxi).pendingText == QStringLiteral("待报 ¥60.00"); }));
    EXPECT_EQ(cardOfBill(ids.taxi).reimbursedChip, QStringLiteral("已报 ¥40.00"));
    // The receipt was for the taxi bill, so the other card must be equal in all that its
    // comparison covers.
    EXPECT_EQ(cardOfBill(ids.dinner), dinner);
    // 60.00 left on the taxi bill plus 50.00 for dinner.
    EXPECT_EQ(vm.summary().pendingTotal, QStringLiteral("¥110.00"));

    // All books: every card names its book.
    const QString book =
        viewWhen([](const ReimburseViewData& v) { return !v.rows->pendingRows.empty(); }).rows->pendingRows[0].bookName;
    vm.toggleScope();
    // Both conditions are needed: the scope flag may already be switched while the cards still
    // show the earlier detail text.
    ASSERT_TRUE(waitUntil([&] { return vm.allBooks() && cardOfBill(ids.dinner).detail != dinner.detail; }));
    // The book name is appended to the detail; the rest of the text stays as it was in the
    // single-book scope.
    EXPECT_EQ(cardOfBill(ids.dinner).detail, dinner.detail + QStringLiteral(" · ") + book);
    EXPECT_TRUE(cardOfBill(ids.taxi).detail.endsWith(QStringLiteral(" · ") + book));
    // Lets the reloads finish while the notifier still exists, as it is destroyed at the end of
    // this body, before the fixture waits.
    waitUntil([&] { return container.isIdle(); });
}

// A link field of the wrong JSON type, a number in this case, must put the provider in its error
// state with a message, and not be read as a bill without receipts. The update has no WHERE
// clause, so it hits every record in the file.
TEST_F(ReimburseProvidersTest, BrokenLinksMakeTheViewFail)
{
    buildLedger(database, [](LedgerBuilder& b) {
        const qint64 cash = b.account(QStringLiteral("现金"));
        b.reimbursable(cash, 100, kBuilderNow);
        b.connection().execute(QStringLiteral("UPDATE record SET rel_info = '{\"lreimbursei\": 5}'"));
    });
    // viewWhen waits for a value, so the error state is polled directly here.
    const quint64 handle = container.listen(reimburseViewProvider.def, [] {});
    EXPECT_TRUE(
        waitUntil([&] { return container.snapshot(reimburseViewProvider).status == fw::ProviderStatus::error; }));
    EXPECT_EQ(container.snapshot(reimburseViewProvider).errorMessage, QStringLiteral("账单关联信息格式损坏"));
    container.unlisten(handle);
}

// Defaults to an active account of type 0 without a currency, which the view treats as cash in
// CNY. The sort value equals the id, so among otherwise equal accounts the lower id comes first
// unless a test overrides it.
db::Asset viewAccount(qint64 id, const QString& name, qint64 type = 0, qint64 status = 0,
                      std::optional<QString> cur = {})
{
    db::Asset a{};
    a.id = id;
    a.name = name;
    a.type = type;
    a.status = status;
    a.sort = id;
    a.currency = std::move(cur);
    return a;
}

// A pending bill of 10.00 without receipts. The account given goes into fromAssetId, the field
// from which the row's account name and currency are taken; assetId stays at -1, meaning none.
ReimburseRecordRow viewBill(const QString& id, qint64 assetId, qint64 catId, const QString& remark = {})
{
    ReimburseRecordRow r{};
    r.recordId = id;
    r.type = 3;
    r.moneyMinor = 1000;
    r.recordTime = 1;
    r.recordCatId = catId;
    r.assetId = -1;
    r.fromAssetId = assetId;
    r.accountBookId = 1;
    r.remark = remark;
    return r;
}

// The icon name is built from the id, so a test can tell whether a row shows its own icon or its
// parent's. A parent of -1 marks a top-level category.
db::RecordCategory viewCategory(qint64 id, const QString& name, qint64 parent = -1, std::optional<QString> color = {})
{
    db::RecordCategory c{};
    c.id = id;
    c.name = name;
    c.icon = QStringLiteral("icon%1").arg(id);
    c.parentCatId = parent;
    c.colorFill = std::move(color);
    return c;
}

// With a rate of "1", amounts keep their number whichever currency is the anchor.
db::Currency viewCurrency(const QString& code, const QString& symbol, const QString& anchor = QStringLiteral("CNY"))
{
    db::Currency c{};
    c.code = code;
    c.symbol = symbol;
    c.rateToAnchor = QStringLiteral("1");
    c.anchorCode = anchor;
    return c;
}

} // namespace

TEST(ReimburseViewTest, RowsNameTheirCategoryAccountAndCurrency)
{
    ReimburseViewInputs in;
    // One ordinary account, one hidden account (status 1) in lower-case "usd" and one loan
    // account: three cases for both the row labels and the list of accounts offered.
    in.accounts = {viewAccount(1, QStringLiteral("现金")),
                   viewAccount(2, QStringLiteral("美元卡"), 0, 1, QStringLiteral("usd")),
                   viewAccount(3, QStringLiteral("借出"), ledger::kLoanAccountType)};
    in.categories = {viewCategory(10, QStringLiteral("餐饮"), -1, QStringLiteral("#FF0000")),
                     viewCategory(11, QStringLiteral("午餐"), 10, QStringLiteral("  ")),
                     viewCategory(12, QStringLiteral("孤儿"), 99)};
    // Bill a has a blank remark and a child category, b has neither account nor category, c names
    // an unknown account and a category whose parent is missing, and d uses the hidden dollar
    // account with an unknown category.
    in.records = {viewBill("a", 1, 11, QStringLiteral("   ")), viewBill("b", -1, -1, QStringLiteral(" 快递 ")),
                  viewBill("c", 42, 12), viewBill("d", 2, 404)};
    in.records[1].assetId = -1;
    const ReimburseViewData view = buildReimburseView(in);
    ASSERT_EQ(view.rows->pendingRows.size(), 4u);
    // The pointers lead into pendingRows and hold as long as `view` lives unchanged. Rows are
    // looked up by id, so the test does not depend on their order.
    std::map<QString, const ReimburseBillRowView*> rows;
    for (const ReimburseBillRowView& r : view.rows->pendingRows)
        rows[r.item.recordId()] = &r;
    // The blank remark counts as none, so the title falls back to parent and child category.
    EXPECT_EQ(rows["a"]->title, QStringLiteral("餐饮 · 午餐"));
    EXPECT_EQ(rows["a"]->categoryColor, QStringLiteral("#FF0000")); // the parent's colour
    EXPECT_EQ(rows["a"]->parentCategoryIcon, QStringLiteral("icon10"));
    EXPECT_EQ(rows["b"]->title, QStringLiteral("快递"));
    EXPECT_EQ(rows["b"]->categoryLabel, QStringLiteral("未分类"));
    // -1 means that no account was chosen; an id that is not found, like 42 on bill c, is labelled
    // as deleted instead.
    EXPECT_EQ(rows["b"]->accountName, QStringLiteral("无账户"));
    EXPECT_EQ(rows["c"]->categoryLabel, QStringLiteral("孤儿")); // parent not found
    EXPECT_EQ(rows["c"]->accountName, QStringLiteral("账户已删除"));
    EXPECT_EQ(rows["c"]->bookName, QStringLiteral("日常账本"));
    EXPECT_EQ(rows["d"]->accountName, QStringLiteral("美元卡")); // hidden accounts keep their name
    EXPECT_EQ(rows["d"]->item.currencyCode(), QStringLiteral("USD"));
    EXPECT_EQ(rows["d"]->currencySymbol, QStringLiteral("$")); // no currency rows: the default symbol
    EXPECT_EQ(view.baseCurrencySymbol, QStringLiteral("¥"));
    EXPECT_EQ(view.bookName, QStringLiteral("日常账本"));
    // Offered accounts: active and not loans.
    ASSERT_EQ(view.accounts.size(), 1u);
    EXPECT_EQ(view.accounts[0].id, 1);
}

TEST(ReimburseViewTest, CurrencyRowsSetSymbolsAndTheLastAnchorIsTheBase)
{
    ReimburseViewInputs in;
    in.accounts = {viewAccount(1, QStringLiteral("港币"), 0, 0, QStringLiteral("HKD"))};
    in.records = {viewBill("a", 1, -1)};
    // Codes, symbols and anchors are trimmed, and codes match regardless of case. The first row
    // names CNY as anchor and the last one names "hkd", so HKD becomes the base and its trimmed
    // symbol is used for the totals.
    in.currencies = {viewCurrency(QStringLiteral(" hkd "), QStringLiteral(" HK$ "), QStringLiteral("CNY")),
                     viewCurrency(QStringLiteral("USD"), QStringLiteral(" "), QStringLiteral(" ")),
                     viewCurrency(QStringLiteral("CNY"), QStringLiteral("元"), QStringLiteral("hkd"))};
    const ReimburseViewData view = buildReimburseView(in);
    EXPECT_EQ(view.baseCurrencySymbol, QStringLiteral("HK$"));
    ASSERT_EQ(view.rows->pendingRows.size(), 1u);
    EXPECT_EQ(view.rows->pendingRows[0].currencySymbol, QStringLiteral("HK$"));
    EXPECT_EQ(view.rows->pendingTotalMinor, 1000); // HKD is the base: no conversion
}

TEST(ReimburseViewTest, DefaultReceivingAccount)
{
    // Sets the sort value again, because viewAccount has made it equal to the id.
    const auto withUse = [](db::Asset a, bool isDefault, qint64 used, qint64 sort) {
        a.isDefault = isDefault;
        a.usedTimes = used;
        a.sort = sort;
        return a;
    };
    // Together the rows fix the ranking. Hidden accounts count only when no other is left, and
    // cash goes before a credit card. Among cash accounts the default flag beats the number of
    // uses, and uses beat the sort value. Example: a default account with 0 uses wins over one
    // with 50. An empty list gives -1. In the last row both are hidden and otherwise equal, so id
    // 7 wins by its lower sort value.
    const struct {
        const char* name;
        std::vector<db::Asset> accounts;
        qint64 id;
    } cases[] = {
        {"none", {}, -1},
        {"a card before a hidden cash account",
         {viewAccount(1, "现金", 0, ledger::kAccountHidden), viewAccount(2, "信用卡", ledger::kCreditAccountType)},
         2},
        {"equal cash accounts: the lower sort",
         {withUse(viewAccount(1, "甲"), false, 3, 9), withUse(viewAccount(2, "乙"), false, 3, 4)},
         2},
        {"the default one before more uses",
         {withUse(viewAccount(1, "甲"), false, 50, 1), withUse(viewAccount(2, "乙"), true, 0, 5)},
         2},
        {"more uses before a lower sort",
         {withUse(viewAccount(1, "甲"), false, 1, 1), withUse(viewAccount(2, "乙"), false, 2, 5)},
         2},
        {"cash before a card", {viewAccount(5, "信用卡", ledger::kCreditAccountType), viewAccount(6, "现金")}, 6},
        {"only hidden ones: all of them", {viewAccount(8, "甲", 0, 1), viewAccount(7, "乙", 0, 2)}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickDefaultReceivingAssetId(c.accounts), c.id);
    }
}

} // namespace zm::test
