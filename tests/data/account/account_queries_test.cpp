/*
 * Runs the account-flow, credit-card and debt queries on a fixture database and compares the ids
 * they deliver, in order, with rows the tests insert. A query is started by a watch call that
 * reports into a Collected, and first() reduces that to one answer. Where a test holds the
 * subscription instead, it writes a related row afterwards and waits for a second delivery. The
 * order of the results is part of what is checked, so several rows share a time or a sort value on
 * purpose.
 */
#include "data/account/account_queries.h"
#include "data/debt/debt_queries.h"
#include "data/ledger/row_queries_fixture.h"

namespace zm::test {
using namespace zm::account;
namespace {

class AccountQueriesTest : public RowQueriesFixture {
public:
    AssetFlowQueries flow{database};
    CreditQueries credit{database};
    debt::DebtQueries debts{database};

    static QStringList ids(const AccountQueryTypes::Records& rows)
    {
        QStringList out;
        for (const db::LedgerRecord& r : rows)
            out << r.recordId;
        return out;
    }
    static QList<qint64> ids(const AccountQueryTypes::Assets& rows)
    {
        QList<qint64> out;
        for (const db::Asset& a : rows)
            out << a.id;
        return out;
    }
    // Returns the first delivered answer and drops the subscription on return, so later writes are
    // not seen. The subscription is declared after the Collected it reports into and is therefore
    // destroyed before it. With no delivery the caller gets an empty T, so its own comparison
    // fails instead of last() being read from an empty list.
    template <typename T, typename Watch>
    T first(Watch watch)
    {
        Collected<T> seen;
        auto sub = watch(seen);
        EXPECT_TRUE(seen.waitFor(1));
        EXPECT_TRUE(seen.errors.empty());
        return seen.values.empty() ? T{} : seen.last();
    }
    QList<qint64> debtIds(std::optional<qint64> book)
    {
        return ids(first<AccountQueryTypes::Assets>(
            [&](auto& s) { return debts.watchDebts(book, s.onResult(), s.onError()); }));
    }
};

TEST_F(AccountQueriesTest, FlowAndCardListsTakeEveryAccountColumnOnceWithTheirOwnTieBreaks)
{
    const qint64 card = addAsset(QStringLiteral("卡A"), 6);
    const qint64 bank = addAsset(QStringLiteral("银行B"));
    // The card pays and the bank receives, so this record has to show up in the flow of both
    // accounts.
    addRecord({.id = "transfer", .type = 2, .time = 300, .from = card, .to = bank});
    // The card stands in two columns of one row, and the row must still be listed once.
    addRecord({.id = "twice", .time = 200, .asset = card, .to = card});
    // equal times: the flow goes by record_id, the card list by create_date first
    addRecord({.id = "a", .time = 100, .asset = card, .createDate = 9});
    // "a" and "b" tie at time 100. The flow puts the larger record_id first, giving b, a, while
    // the card list puts the later create_date first, 9 before 5, giving a, b.
    addRecord({.id = "b", .time = 100, .asset = card, .createDate = 5});
    addRecord({.id = "other", .time = 100, .asset = 999});

    Collected<AccountQueryTypes::Records> cardFlow;
    // This subscription stays alive to the end of the test, because the account update there has
    // to reach it.
    auto s1 = flow.watchAssetRecords(card, cardFlow.onResult(), cardFlow.onError());
    ASSERT_TRUE(cardFlow.waitFor(1));
    EXPECT_EQ(ids(cardFlow.last()), (QStringList{"transfer", "twice", "b", "a"}));
    EXPECT_EQ(ids(first<AccountQueryTypes::Records>(
                  [&](auto& s) { return flow.watchAssetRecords(bank, s.onResult(), s.onError()); })),
              QStringList{"transfer"});
    EXPECT_EQ(ids(first<AccountQueryTypes::Records>(
                  [&](auto& s) { return credit.watchCardRecords(card, s.onResult(), s.onError()); })),
              (QStringList{"transfer", "twice", "a", "b"}));

    // the flow also follows account writes
    exec(QStringLiteral("UPDATE asset SET name = 'x' WHERE id = ?1"), {card});
    ASSERT_TRUE(cardFlow.waitFor(2));
}

TEST_F(AccountQueriesTest, CreditCardsOfEveryStatusAndAllCategories)
{
    const qint64 c2 = addAsset(QStringLiteral("卡2"), 6, 2, 5);
    // Inserted after c2 but expected before it, since its last argument is 1 against 5. Their
    // differing third arguments, 1 and 2, must not drop either card.
    const qint64 c1 = addAsset(QStringLiteral("卡1"), 6, 1, 1);
    addAsset(QStringLiteral("银行"));
    EXPECT_EQ(ids(first<AccountQueryTypes::Assets>(
                  [&](auto& s) { return credit.watchCreditCards(s.onResult(), s.onError()); })),
              (QList<qint64>{c1, c2}));

    addBook(2, 1);
    const qint64 hidden = addCategory(QStringLiteral("隐藏"), -1, QString(), 2);
    // A hidden category still has to be listed, and sort -1 brings it to the front of the seeded
    // ones.
    exec(QStringLiteral("UPDATE record_category SET is_hide = 1, sort = -1 WHERE id = ?1"), {hidden});
    const auto cats = first<AccountQueryTypes::Categories>(
        [&](auto& s) { return flow.watchAllCategories(s.onResult(), s.onError()); });
    ASSERT_EQ(cats.size(), 17u); // the sixteen seeded ones and the hidden one
    EXPECT_EQ(cats.front().id, hidden);
}

TEST_F(AccountQueriesTest, LoanAccountsOfABookFollowTheBindingRule)
{
    const qint64 unbound = addAsset(QStringLiteral("未绑定"), 4, 0, 0);
    const qint64 bound23 = addAsset(QStringLiteral("绑2和3"), 4, 2, 0);
    const qint64 bound1 = addAsset(QStringLiteral("绑1"), 4, 1, 0);
    addAsset(QStringLiteral("银行"));
    // ?1 is used twice, so bound23 gets books 3 and 2 and bound1 gets book 1, while the first
    // account gets no row at all.
    exec(QStringLiteral("INSERT INTO asset_book (asset_id, book_id) VALUES (?1, 3), (?1, 2), (?2, 1)"),
         {bound23, bound1});
    // equal sort and creation: the larger id first
    EXPECT_EQ(debtIds(std::nullopt), (QList<qint64>{bound1, bound23, unbound}));
    // An account without a binding counts for book 1, and the lists of books 2 and 3 leave it out.
    EXPECT_EQ(debtIds(1), (QList<qint64>{bound1, unbound}));
    EXPECT_EQ(debtIds(2), QList<qint64>{bound23});
    EXPECT_EQ(debtIds(3), QList<qint64>{bound23});

    // The bindings were inserted as 3, then 2, so the answer shows ascending order and not
    // insertion order.
    EXPECT_EQ(
        first<std::vector<qint64>>([&](auto& s) { return debts.watchDebtBookIds(bound23, s.onResult(), s.onError()); }),
        (std::vector<qint64>{2, 3}));
    EXPECT_TRUE(first<std::vector<qint64>>([&](auto& s) {
                    return debts.watchDebtBookIds(unbound, s.onResult(), s.onError());
                }).empty());

    // binding a loan account re-runs the book's list
    Collected<AccountQueryTypes::Assets> book2;
    auto sub = debts.watchDebts(2, book2.onResult(), book2.onError());
    ASSERT_TRUE(book2.waitFor(1));
    // The new binding brings the account into book 2. It sorts after bound23 because its id is
    // smaller.
    exec(QStringLiteral("INSERT INTO asset_book (asset_id, book_id) VALUES (?1, 2)"), {unbound});
    ASSERT_TRUE(book2.waitFor(2));
    EXPECT_EQ(ids(book2.last()), (QList<qint64>{bound23, unbound}));
}

TEST_F(AccountQueriesTest, OneDebtItsLoanRecordsAndTheFundingAccounts)
{
    const qint64 loan = addAsset(QStringLiteral("借款"), 4);
    const qint64 card = addAsset(QStringLiteral("卡"), 6);
    const qint64 hiddenBank = addAsset(QStringLiteral("隐藏银行"), 0, 1);
    // Sort -1 puts this account ahead of the card in the funding list although it was created
    // later.
    const qint64 bank = addAsset(QStringLiteral("银行"), 0, 0, -1);

    // Answers no value both for an account that exists but is no loan, such as the card, and for
    // an unknown id.
    auto debtOf = [&](qint64 id) {
        return first<std::optional<db::Asset>>([&](auto& s) { return debts.watchDebt(id, s.onResult(), s.onError()); });
    };
    ASSERT_TRUE(debtOf(loan).has_value());
    EXPECT_EQ(debtOf(loan)->name, QStringLiteral("借款"));
    EXPECT_FALSE(debtOf(card).has_value());
    EXPECT_FALSE(debtOf(12345).has_value());

    // Of the five records that name the loan, types 5, 7 and 10 are expected, newest first. Types
    // 2 and 0 are left out although they touch the loan, and the type 6 record does not name it.
    addRecord({.id = "borrow", .type = 5, .time = 500, .to = loan});
    addRecord({.id = "repay", .type = 7, .time = 400, .from = bank, .to = loan});
    addRecord({.id = "interest", .type = 10, .time = 300, .asset = loan});
    addRecord({.id = "transfer", .type = 2, .time = 200, .from = loan, .to = bank});
    addRecord({.id = "expense", .type = 0, .time = 100, .asset = loan});
    addRecord({.id = "lend", .type = 6, .time = 50, .from = bank});
    EXPECT_EQ(ids(first<AccountQueryTypes::Records>(
                  [&](auto& s) { return debts.watchDebtRecords(loan, s.onResult(), s.onError()); })),
              (QStringList{"borrow", "repay", "interest"}));

    const auto funding = ids(first<AccountQueryTypes::Assets>(
        [&](auto& s) { return debts.watchFundingAccounts(s.onResult(), s.onError()); }));
    // The loan account itself is missing from the funding list as well as the hidden bank.
    EXPECT_EQ(funding, (QList<qint64>{bank, card}));
    EXPECT_FALSE(funding.contains(hiddenBank));
}

} // namespace
} // namespace zm::test
