// What the capture fills in: the paying account from rules, hints and card
// tails, the category from hints and the lexicon, and the booking of a bill
// into its account's currency.
#include "data/auto_bill/capture_prefill.h"

#include "capture_fixture.h"
#include "data/db/tables/asset_book_table.h"
#include "domain/auto_bill/learned_rules.h"

namespace zm::test {
using namespace zm::auto_bill;

namespace {

// Expects an HKD rate of 1.1 to be set up by the caller. It returns void because ASSERT_TRUE
// leaves a function by a plain return.
void checkBookings(db::Connection& c, qint64 cny, qint64 hkd)
{
    const PrefillAccounts accounts = PrefillAccounts::readIn(c);
    // CNY with a discount into a CNY account: no snapshot.
    const CurrencyBooking plain =
        buildCurrencyExtraIn(c, Money::minor(1000), std::nullopt, 10000, 9000, accounts.find(cny), 0, nullptr);
    // Of 10000 before the discount, 1000 is taken off, so 9000 is booked and the discount is kept
    // beside it.
    EXPECT_EQ(plain.money, Money::minor(9000));
    EXPECT_EQ(plain.discount, Money::minor(1000));
    EXPECT_FALSE(plain.extra.currency());
    // A transfer into HKD books CNY; the snapshot holds what arrives.
    const CurrencyBooking transfer =
        buildCurrencyExtraIn(c, std::nullopt, std::nullopt, 10000, 10000, accounts.find(cny), 2, accounts.find(hkd));
    EXPECT_EQ(transfer.money, Money::minor(10000));
    const auto snap = transfer.extra.currency();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->sourceCurrency, QStringLiteral("CNY"));
    EXPECT_EQ(snap->accountCurrency, QStringLiteral("HKD"));
    // 10000 CNY minor units at the rate 1.1 arrive as 11000 HKD minor units, while the booked
    // money above stays at 10000.
    EXPECT_EQ(snap->accountMinor, BigInt(11000));
    // USD without a rate.
    EXPECT_FAILURE(
        buildCurrencyExtraIn(c, std::nullopt, QStringLiteral("USD"), 1000, 1000, accounts.find(cny), 0, nullptr),
        validation, "请先设置 USD 的有效汇率");
    // Symbols.
    EXPECT_EQ(currencySymbolForCodeIn(c, QStringLiteral("cny")), QStringLiteral("¥"));
    EXPECT_EQ(currencySymbolForCodeIn(c, QStringLiteral("XYZ")), QStringLiteral("XYZ"));
    EXPECT_EQ(currencySymbolForCodeIn(c, QStringLiteral("hkd")), QStringLiteral("HKD"));
    EXPECT_EQ(currencySymbolForIn(c, nullptr), QStringLiteral("¥"));
}

} // namespace

TEST_F(CaptureTest, ARuleAccountThatCannotBeUsedIsPassedOver)
{
    // One usable account and three that book 1 must not take from a rule: one with its status set
    // to 1, one of kind 4, and one linked to the travel book.
    const auto ids = build([](LedgerBuilder& b) {
        const qint64 bank = b.account(QStringLiteral("招商银行"));
        const qint64 hidden = b.account(QStringLiteral("旧卡"));
        b.accountStatus(hidden, 1);
        const qint64 loan = b.account(QStringLiteral("房贷"), 0, {.kind = 4});
        const qint64 travel = b.book(QStringLiteral("旅行"));
        const qint64 elsewhere = b.account(QStringLiteral("旅行卡"));
        b.connection().insert(db::AssetBooksTable(), db::AssetBooksCompanion{.assetId = elsewhere, .bookId = travel});
        return std::tuple{bank, hidden, loan, elsewhere};
    });
    const auto [bank, hidden, loan, elsewhere] = ids;
    IngestCandidate candidate = bill(QStringLiteral("短信"), 100, kCaptureAt);
    // The hint names the usable account, so the chain has somewhere to go once it has passed over
    // the rule's account. Without it, a skipped rule would be hard to tell from a chain that finds
    // nothing.
    candidate.accountHint1 = QStringLiteral("招商银行");
    const PrefillAccounts accounts =
        await(database->read([](db::Connection& c) { return PrefillAccounts::readIn(c); }));
    for (const qint64 ruleAccount : {hidden, loan, elsewhere}) {
        const AccountChoice choice = fundingAccountChain(accounts, 1, ruleAccount, candidate);
        EXPECT_EQ(choice.id, bank) << ruleAccount;
        // An account found by a plain hint is also confirmable, in contrast to the one found
        // through a card tail's fallback in the next test.
        EXPECT_EQ(choice.confirmable, bank);
    }
    // The second argument is the book. Asked for book 2, the travel book, the same account passes,
    // so the refusal above came from the book and not from the account itself.
    EXPECT_EQ(fundingAccountChain(accounts, 2, elsewhere, candidate).id, elsewhere);
}

TEST_F(CaptureTest, CardTails)
{
    // Two accounts end in 1234 and the bank account has no digits in its name, so the tail 1234 is
    // ambiguous and 9999 matches nothing.
    const auto [bank, debit] = build([](LedgerBuilder& b) {
        b.account(QStringLiteral("工行卡1234"));
        return std::pair{b.account(QStringLiteral("招商银行")), b.account(QStringLiteral("招行储蓄卡1234"))};
    });
    const PrefillAccounts accounts =
        await(database->read([](db::Connection& c) { return PrefillAccounts::readIn(c); }));
    IngestCandidate twoCards = bill(QStringLiteral("短信"), 100, kCaptureAt);
    twoCards.cardTail = QStringLiteral("1234");
    twoCards.rawText = QStringLiteral("您尾号1234的卡消费1.00元");
    EXPECT_EQ(countTailMatches(accounts, 1, QStringLiteral("1234")), 2);
    // With two matches the chain picks neither; booking to the first one found could charge the
    // wrong card.
    EXPECT_EQ(fundingAccountChain(accounts, 1, std::nullopt, twoCards).id, std::nullopt);

    IngestCandidate noCard = bill(QStringLiteral("短信"), 100, kCaptureAt);
    noCard.cardTail = QStringLiteral("9999");
    // The hint carries the tail in brackets, so it is not equal to any account name. It still
    // leads to the bank account of that name.
    noCard.accountHint1 = QStringLiteral("招商银行(9999)");
    const AccountChoice choice = fundingAccountChain(accounts, 1, std::nullopt, noCard);
    EXPECT_EQ(choice.id, bank);
    // Found through the tail's fallback, not by a rule or a plain hint.
    EXPECT_EQ(choice.confirmable, std::nullopt);
    (void)debit;
}

TEST_F(CaptureTest, BookingIntoTheAccountsCurrency)
{
    // The rate has to exist before checkBookings runs, since its transfer converts with it. USD
    // gets none, which the failing case there relies on.
    const auto [cny, hkd] = build([](LedgerBuilder& b) {
        b.currency(QStringLiteral("HKD"), QStringLiteral("1.1"));
        return std::pair{b.account(QStringLiteral("现金")),
                         b.account(QStringLiteral("港币卡"), 0, {.currency = QStringLiteral("HKD")})};
    });
    await(database->write([cny, hkd](db::Connection& c) {
        checkBookings(c, cny, hkd);
        return 0;
    }));
}

TEST_F(CaptureTest, AnAutoConfirmedBillWithoutItsRateWritesNothing)
{
    const auto [cash, category] = build([](LedgerBuilder& b) {
        // The rule has an account and a category and automatic confirmation is on, so the missing
        // USD rate is the one thing that stops the bill.
        return std::pair{b.account(QStringLiteral("现金"), 5000), b.firstCategory()};
    });
    rule(QStringLiteral("星巴克"), AutoMapInfo(cash, category));
    settings({.autoConfirmMatchedRules = true});
    IngestCandidate usd = bill(QStringLiteral("微信"), 1200, kCaptureAt, QStringLiteral("星巴克"));
    usd.sourceCurrency = QStringLiteral("USD");
    EXPECT_FAILURE(ingest(usd, captured(kCaptureAt)), validation, "请先设置 USD 的有效汇率");
    // The failure must leave no trace in any of the places an ingest can write: records, drafts,
    // the capture log and the balance. A log entry left behind could make a later retry look like
    // a repeat.
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(drafts().isEmpty());
    EXPECT_TRUE(log().entries().isEmpty());
    EXPECT_EQ(balanceOf(cash), 5000);
}

TEST_F(CaptureTest, CategoryGuesses)
{
    // The child category is what the hint points to. The coffee category serves further down as a
    // rule's category.
    const auto [child, lexiconPick] = build([](LedgerBuilder& b) {
        const qint64 parent = b.category(1, QStringLiteral("日用"));
        return std::pair{b.category(1, QStringLiteral("杂货"), catalog::CategoryType::expense, parent),
                         b.category(1, QStringLiteral("咖啡"))};
    });
    // The last argument is the direction, 0 for expense and 1 for income, so the two lists share
    // no category made here.
    const QList<catalog::CategoryRef> expense =
        await(database->read([](db::Connection& c) { return categoryRefsIn(c, 1, 0); }));
    const QList<catalog::CategoryRef> income =
        await(database->read([](db::Connection& c) { return categoryRefsIn(c, 1, 1); }));
    IngestCandidate spoken = bill(QStringLiteral("口语识账"), 100, kCaptureAt, QStringLiteral("星巴克"));
    spoken.rawText = QStringLiteral("星巴克咖啡 1 块");
    // The hint is a path from parent to child, and the child is the expected result.
    spoken.categoryHint = QStringLiteral("日用>杂货");
    spoken.parseSource = QStringLiteral("nlp");
    // For a bill parsed from speech the hint wins, although the merchant is one the lexicon knows.
    EXPECT_EQ(inferDraftPrefillCategory(expense, spoken, 0), child);

    // Only the parse source differs, and now the lexicon goes first. The test asks for some
    // category other than the child, without fixing which one the lexicon picks.
    IngestCandidate paid = spoken;
    paid.parseSource = QStringLiteral("payment");
    const auto lexicon = inferDraftPrefillCategory(expense, paid, 0);
    EXPECT_TRUE(lexicon);
    EXPECT_NE(lexicon, child);

    // With a merchant and text the lexicon cannot place, the hint is used after all, so it is the
    // second choice here and not ignored.
    IngestCandidate unknown = paid;
    unknown.merchant = QStringLiteral("zzq");
    unknown.rawText = QStringLiteral("zzq 1.00");
    EXPECT_EQ(inferDraftPrefillCategory(expense, unknown, 0), child);
    // A transfer has no category, whatever the hint says.
    EXPECT_EQ(inferDraftPrefillCategory(expense, unknown, 2), std::nullopt);
    // A rule's category counts only while it is visible in the book.
    EXPECT_EQ(preMatchCategory(expense, lexiconPick, 0), lexiconPick);
    // The expense category is missing from the income list, so the rule's choice is dropped. In
    // the line after, the list does hold it, but type 2 rules it out.
    EXPECT_EQ(preMatchCategory(income, lexiconPick, 1), std::nullopt);
    EXPECT_EQ(preMatchCategory(expense, lexiconPick, 2), std::nullopt);
}

} // namespace zm::test

namespace zm::test {
using namespace zm::auto_bill;

// The ingest reads only the rules whose keyword the texts hold; the match
// must be the one over every rule.
TEST_F(CaptureTest, RulesReadByKeywordMatchAsAllRulesDo)
{
    // The keywords cover outer blanks, differing case, a reserved-looking key and nothing but
    // blanks. The category numbers differ from rule to rule, so a different winner shows in the
    // result.
    rule(QStringLiteral(" Taxi "), AutoMapInfo(std::nullopt, 11));
    rule(QStringLiteral("taxi"), AutoMapInfo(std::nullopt, 12, 1));
    rule(QStringLiteral("ABC"), AutoMapInfo(std::nullopt, 13, std::nullopt, 1));
    rule(QStringLiteral("星巴克"),
         AutoMapInfo(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("咖啡")));
    rule(QStringLiteral("key_config"), AutoMapInfo(std::nullopt, 14));
    rule(QStringLiteral("   "), AutoMapInfo(std::nullopt, 15));
    await(database->write([](db::Connection& c) {
        // Written with plain SQL because its map_info is no valid JSON. Its keyword occurs in the
        // texts of two cases below, so both ways of loading must deal with the damaged row alike.
        c.execute(QStringLiteral("INSERT INTO auto_map (key, map_info) VALUES ('咖', '{broken')"));
    }));
    // Covers a text in capitals, a keyword inside a longer word, matches spread over two texts,
    // blank and null texts, no match at all, and the reserved-looking key in another case.
    const QList<QStringList> cases{
        {QStringLiteral("TAXI to the airport")},
        {QStringLiteral("xabcx"), QStringLiteral("星巴克咖啡")},
        {QStringLiteral("  "), QString()},
        {QStringLiteral("nothing here")},
        {QStringLiteral("Key_Config"), QStringLiteral("咖")},
    };
    for (const QStringList& texts : cases) {
        SCOPED_TRACE(texts.join(u'|').toStdString());
        // Both loads run in one read on the same connection, so they see the same rules.
        const auto [all, read] = await(database->read([texts](db::Connection& c) {
            return std::pair{matchAutoMapRules(loadRulesIn(c), texts),
                             matchAutoMapRules(loadRulesMatchingIn(c, texts), texts)};
        }));
        QList<qint64> allIds, readIds;
        for (const AutoMapRule& r : all.matchedRules)
            allIds << r.id;
        for (const AutoMapRule& r : read.matchedRules)
            readIds << r.id;
        // Compares the ids as lists, so the order of the matched rules has to agree too, not just
        // their set.
        EXPECT_EQ(readIds, allIds);
        EXPECT_EQ(read.categoryId, all.categoryId);
        EXPECT_EQ(read.bookId, all.bookId);
        EXPECT_EQ(read.recordType, all.recordType);
        EXPECT_EQ(read.remark, all.remark);
    }
}

} // namespace zm::test
