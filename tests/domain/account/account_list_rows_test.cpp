/*
 * Checks how one account turns into a row of the account list: its subtitle, its amount column,
 * whether it may be folded away as idle, and where it lands after a drag. Small builders make the
 * account and, for credit cards, a separate limit summary; table cases pass both to the row
 * functions. The amount, quiet style and folding checks share inputs, so a change to one rule
 * usually has to be matched in the others.
 */
#include "domain/account/account_list_rows.h"

#include "domain/ledger/account_codes.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::account;

namespace {

// Leaving out the currency or remark keeps the field at its default, which is a different case
// from passing an empty text.
AccountListRow listRow(qint64 type, qint64 balance, const char* currency = nullptr, const char* remark = nullptr)
{
    AccountListRow r;
    r.id = 1;
    r.type = type;
    r.balanceMinor = balance;
    if (currency)
        r.currency = QString::fromUtf8(currency);
    if (remark)
        r.remark = QString::fromUtf8(remark);
    return r;
}

CreditCardListSummary cardSummary(qint64 limit, qint64 available, qint64 pending, bool shares = false)
{
    CreditCardListSummary s;
    s.totalLimitMinor = limit;
    s.availableMinor = available;
    s.pendingRepaymentMinor = pending;
    s.sharesLimit = shares;
    return s;
}

} // namespace

TEST(AccountListRows, Subtitles)
{
    struct Case {
        AccountListRow row;
        std::optional<CreditCardListSummary> summary;
        bool masked;
        bool loan;
        const char* expected;
    };
    // This card shares its limit and has a due text, so one case covers both parts of the
    // subtitle.
    CreditCardListSummary due = cardSummary(1000000, 400000, 0, true);
    due.dueText = QStringLiteral("3 天后到期");
    // A card with a limit shows what remains of it in place of its currency; with a limit of 0 it
    // falls back to the currency in upper case. Masking hides the remaining amount but leaves the
    // due text readable.
    const Case cases[] = {
        {listRow(ledger::kOrdinaryAccountType, 100, "CNY", " 工资卡 "), std::nullopt, false, false, "CNY · 工资卡"},
        {listRow(ledger::kOrdinaryAccountType, 100), std::nullopt, false, false, ""},
        {listRow(ledger::kCreditAccountType, -100, "CNY"), cardSummary(500000, 400000, 0), false, false,
         "剩余 4000.00"},
        {listRow(ledger::kCreditAccountType, -100, "usd"), cardSummary(0, 0, 0), false, false, "USD"},
        {listRow(ledger::kCreditAccountType, -100), due, true, false, "3 天后到期 · 共享剩余 ***"},
        {listRow(ledger::kLoanAccountType, -100, "USD", "周转"), std::nullopt, false, true, "借入 · USD · 周转"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accountRowSubtitle(c.row, c.summary, c.masked, false, c.loan).text, QString::fromUtf8(c.expected));
}

TEST(AccountListRows, AmountColumn)
{
    struct Case {
        AccountListRow row;
        std::optional<CreditCardListSummary> summary;
        bool masked;
        bool loan;
        const char* amount;
        const char* pending;
        bool quiet;
    };
    // The pending part appears only when it is above 0 and differs from the debt: 300.00 of 500.00
    // is shown, 500.00 of 500.00 is not. A USD loan below zero reads as 0.00, while one without a
    // currency keeps its -20.00. A masked zero is not quiet, since the style would reveal the
    // amount.
    const Case cases[] = {
        {listRow(ledger::kCreditAccountType, 0), cardSummary(0, 0, 0), false, false, "欠款 0.00", "", true},
        {listRow(ledger::kCreditAccountType, -50000), cardSummary(0, 0, 30000), false, false, "欠款 500.00",
         "待还 300.00", false},
        {listRow(ledger::kCreditAccountType, -50000), cardSummary(0, 0, 50000), false, false, "欠款 500.00", "", false},
        {listRow(ledger::kCreditAccountType, 1200), std::nullopt, false, false, "溢存款 12.00", "", false},
        {listRow(ledger::kCreditAccountType, -50000), cardSummary(0, 0, 30000), true, false, "***", "待还 ***", false},
        {listRow(ledger::kLoanAccountType, -2000, "USD"), std::nullopt, false, true, "0.00", "", true},
        {listRow(ledger::kLoanAccountType, -2000), std::nullopt, false, true, "-20.00", "", false},
        {listRow(ledger::kOrdinaryAccountType, 0), std::nullopt, true, false, "***", "", false},
    };
    for (const Case& c : cases) {
        const AccountRowAmount a = accountRowAmount(c.row, c.summary, c.masked, c.loan);
        EXPECT_EQ(a.amount, QString::fromUtf8(c.amount));
        EXPECT_EQ(a.pending, QString::fromUtf8(c.pending)) << c.amount;
        EXPECT_EQ(a.quiet, c.quiet) << c.amount;
    }
}

TEST(AccountListRows, UnbilledInstalmentsKeepACardAtZeroOutOfTheQuietStyleAndFolding)
{
    AccountListRow card = listRow(ledger::kCreditAccountType, 0);
    // The balance is 0, but instalments of 3000 and 100 are still to be billed.
    card.creditInfo = QStringLiteral(R"({"inst":[{"iid":"p1","b":"3000","i":"100"}]})");
    EXPECT_FALSE(accountRowAmount(card, cardSummary(0, 0, 0), false, false).quiet);
    EXPECT_FALSE(isZeroIdleAccount(card, cardSummary(0, 0, 0), false, false));
}

TEST(AccountListRows, ZeroIdleAccounts)
{
    EXPECT_TRUE(isZeroIdleAccount(listRow(ledger::kOrdinaryAccountType, 0), std::nullopt, false, false));
    // A masked account is not folded, because folding would give away that it is at zero.
    EXPECT_FALSE(isZeroIdleAccount(listRow(ledger::kOrdinaryAccountType, 0), std::nullopt, true, false));
    EXPECT_TRUE(isZeroIdleAccount(listRow(ledger::kLoanAccountType, -5, "USD"), std::nullopt, false, true));
    EXPECT_FALSE(isZeroIdleAccount(listRow(ledger::kLoanAccountType, -5), std::nullopt, false, true));
    // A pending repayment of 100 keeps a card in view even at balance 0.
    EXPECT_FALSE(isZeroIdleAccount(listRow(ledger::kCreditAccountType, 0), cardSummary(0, 0, 100), false, false));
}

TEST(AccountListRows, DraggingWithinAGroupKeepsFoldedSlots)
{
    // Three fund accounts: the second dragged to the top.
    EXPECT_EQ(reorderedGroupIds({1, 2, 3}, {1, 2, 3}, 1, 0), (QList<qint64>{2, 1, 3}));
    // Four accounts, 7 folded away: the shown rows move around it.
    EXPECT_EQ(reorderedGroupIds({5, 7, 6, 8}, {5, 6, 8}, 2, 0), (QList<qint64>{8, 7, 5, 6}));
    // A drop on the same position, or on index 2 when only 0 and 1 exist, yields no new order.
    EXPECT_FALSE(reorderedGroupIds({1, 2}, {1, 2}, 1, 1));
    EXPECT_FALSE(reorderedGroupIds({1, 2}, {1, 2}, 0, 2));
}
