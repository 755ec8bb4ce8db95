/*
 * Checks the summary shown for a credit card in a list: the due text, the overdue flag, the
 * pending repayment, and the shared or temporary limit. The helpers build accounts and expense
 * records, which go to buildCreditCardListSummary together with an explicit current time, so
 * results do not depend on the day the tests run. Amounts are whole minor units, and a negative
 * balance is money owed. Local times are built under a fixed time zone, which has to be set first.
 */
#include "domain/account/credit_card_summary.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::account;
using zm::test::localDt;
using zm::test::localMs;
using zm::test::ScopedTimeZone;

namespace {

// The credit info is passed as raw JSON text, so a test can also hand in a broken document.
// Without extra, the account's extraInfo is left as constructed.
CreditCardAccount summaryCard(qint64 id, qint64 balance, const char* creditInfo, qint64 limit = 1000000,
                              const char* extra = nullptr)
{
    CreditCardAccount c;
    c.id = id;
    c.balanceMinor = balance;
    c.limitMinor = limit;
    c.creditInfo = QString::fromUtf8(creditInfo);
    if (extra)
        c.extraInfo = QString::fromUtf8(extra);
    return c;
}

ledger::LedgerEntry cardExpense(QString id, qint64 cardId, qint64 time, qint64 money)
{
    ledger::LedgerEntry r;
    r.recordId = std::move(id);
    r.type = ledger::RecordType::expense;
    r.moneyMinor = money;
    r.assetId = cardId;
    r.fromAssetId = cardId;
    r.recordTime = time;
    return r;
}

ledger::RateTable summaryRates() { return ledger::RateTable::usable({}); }

// An empty dueText means that no due line is shown at all, which differs from an empty string.
struct DueCase {
    const char* name;
    const char* creditInfo;
    qint64 balance;
    std::vector<ledger::LedgerEntry> records;
    QDateTime now;
    std::optional<QString> dueText;
    bool overdue;
    qint64 pending;
};

} // namespace

TEST(CreditCardSummary, DueTexts)
{
    // Set before any localMs or localDt call, since both the records and the current times are
    // local.
    ScopedTimeZone tz("Europe/Berlin");
    // Bill day 5, repayment day 25: February's purchases make the statement
    // of 5 March, due 25 March; March's the one of 5 April, due 25 April.
    const char* cycle = R"({"bill_day":5,"repayment_day":25})";
    const std::vector<ledger::LedgerEntry> feb{cardExpense("f", 1, localMs(2025, 2, 10, 12), 10000)};
    const std::vector<ledger::LedgerEntry> febMar{cardExpense("m", 1, localMs(2025, 3, 10, 12), 20000),
                                                  cardExpense("f", 1, localMs(2025, 2, 10, 12), 10000)};
    // Without a bill day the next repayment date is shown, and day 31 becomes 30 in April. With a
    // bill day, unpaid statements decide: on 10 April the March one, due 25 March, is 6 + 10 = 16
    // days late, and both add up to 10000 + 20000 pending. With nothing unpaid and no repayment
    // day, the next bill date appears. Corrupt credit info gives no text and nothing pending, even
    // with a debt of 5000.
    const std::vector<DueCase> cases{
        {"no bill day, before the day",
         R"({"repayment_day":25})",
         0,
         {},
         localDt(2025, 3, 10, 9),
         QStringLiteral("03-25 还款"),
         false,
         0},
        {"no bill day, after the day",
         R"({"repayment_day":25})",
         0,
         {},
         localDt(2025, 3, 26, 9),
         QStringLiteral("04-25 还款"),
         false,
         0},
        {"no bill day, December rolls over",
         R"({"repayment_day":25})",
         0,
         {},
         localDt(2025, 12, 26, 9),
         QStringLiteral("01-25 还款"),
         false,
         0},
        {"no bill day, 31 in a 30-day month",
         R"({"repayment_day":31})",
         0,
         {},
         localDt(2025, 4, 10, 9),
         QStringLiteral("04-30 还款"),
         false,
         0},
        {"no bill day, counted after the bill day",
         R"({"repayment_day":20,"repayment_day_after_bd":true})",
         0,
         {},
         localDt(2025, 4, 10, 9),
         std::nullopt,
         false,
         0},
        {"no bill day, no repayment day", R"({})", 0, {}, localDt(2025, 4, 10, 9), std::nullopt, false, 0},
        {"due in five days", cycle, -10000, feb, localDt(2025, 3, 20, 9), QStringLiteral("03-25 还款(剩5天)"), false,
         10000},
        {"due today", cycle, -10000, feb, localDt(2025, 3, 25, 18), QStringLiteral("今日还款"), false, 10000},
        {"overdue three days", cycle, -10000, feb, localDt(2025, 3, 28, 9), QStringLiteral("已逾期 3 天"), true, 10000},
        {"two unpaid: the older decides", cycle, -30000, febMar, localDt(2025, 4, 10, 9),
         QStringLiteral("已逾期 16 天"), true, 30000},
        {"nothing unpaid, no repayment day",
         R"({"bill_day":5})",
         0,
         {},
         localDt(2025, 3, 10, 9),
         QStringLiteral("04-05 出账"),
         false,
         0},
        {"corrupt credit info reads as no days", "{", -5000, feb, localDt(2025, 3, 20, 9), std::nullopt, false, 0},
    };
    for (const DueCase& c : cases) {
        const CreditCardAccount a = summaryCard(1, c.balance, c.creditInfo);
        // The card is the only one in the list, so no shared limit comes into play.
        const CreditCardListSummary s = buildCreditCardListSummary({a}, a, c.records, summaryRates(), c.now);
        EXPECT_EQ(s.dueText, c.dueText) << c.name << ": " << s.dueText.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(s.isOverdue, c.overdue) << c.name;
        EXPECT_EQ(s.pendingRepaymentMinor, BigInt(c.pending)) << c.name;
    }
}

TEST(CreditCardSummary, SharedGroupAndTemporaryLimit)
{
    ScopedTimeZone tz("Europe/Berlin");
    const QDateTime now = localDt(2025, 3, 10, 9);
    const CreditCardAccount main = summaryCard(1, -20000, R"({})", 1000000);
    // The second card has a limit of 0 and points to card 1 through share_amt_asset. Its summary
    // uses the group's figures: the limit of card 1, less the debts of both cards, which leaves
    // 975000.
    const CreditCardAccount sharer = summaryCard(2, -5000, R"({"share_amt_asset":1})", 0);
    const std::vector<CreditCardAccount> cards{main, sharer};
    const CreditCardListSummary s = buildCreditCardListSummary(cards, sharer, {}, summaryRates(), now);
    EXPECT_TRUE(s.sharesLimit);
    EXPECT_EQ(s.totalLimitMinor, BigInt(1000000));
    EXPECT_EQ(s.availableMinor, BigInt(1000000 - 20000 - 5000));

    // The temporary amount is stored as text with a deadline in milliseconds. Before 1 April it
    // raises the limit to 200000 + 50000 = 250000, leaving 249000 after the debt of 1000.
    const QString extra = QStringLiteral(R"({"temp_amt":[{"m":"50000","ddl":%1}]})").arg(localMs(2025, 4, 1));
    CreditCardAccount alone = summaryCard(3, -1000, R"({})", 200000);
    alone.extraInfo = extra;
    const CreditCardListSummary a = buildCreditCardListSummary({alone}, alone, {}, summaryRates(), now);
    EXPECT_FALSE(a.sharesLimit);
    EXPECT_EQ(a.totalLimitMinor, BigInt(250000));
    EXPECT_EQ(a.availableMinor, BigInt(249000));
    // The same account one day after the deadline: the stored amount is still there but no longer
    // counts.
    const CreditCardListSummary expired =
        buildCreditCardListSummary({alone}, alone, {}, summaryRates(), localDt(2025, 4, 2, 9));
    EXPECT_EQ(expired.totalLimitMinor, BigInt(200000));
}

TEST(CreditCardSummary, BalanceLabel)
{
    // The sign picks the wording and is not printed; zero is worded as a debt.
    EXPECT_EQ(creditBalanceLabel(-123450), QStringLiteral("欠款 1234.50"));
    EXPECT_EQ(creditBalanceLabel(2000), QStringLiteral("溢存款 20.00"));
    EXPECT_EQ(creditBalanceLabel(0), QStringLiteral("欠款 0.00"));
}
