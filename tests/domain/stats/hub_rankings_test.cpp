/*
 * Builds ledger entries in memory and checks two rankings over them: the largest single bills of a
 * period, and the totals per account. For the first, billsOf makes bills that hold an index into
 * the entry vector, so rankTopPeriodBills must get the bills together with that same vector. The
 * account ranking reads the entries directly, with a map of known accounts and, if conversion is
 * wanted, a rate table and target currency. Amounts are in minor units and shares in basis points,
 * so 2500 reads as 25.00%.
 */
#include "domain/stats/hub_rankings.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::stats;
using zm::test::localMs;

namespace {

ledger::LedgerEntry hubEntry(QString id, ledger::RecordType type, qint64 money, qint64 time = localMs(2025, 3, 10, 12))
{
    ledger::LedgerEntry e;
    e.recordId = std::move(id);
    e.type = type;
    e.moneyMinor = money;
    e.recordTime = time;
    return e;
}

// Entries for which processCategoryEntry yields nothing are left out, so a bill's position can
// differ from its entry's. The stored index i is what leads back to the entry.
std::vector<CategoryBill> billsOf(const std::vector<ledger::LedgerEntry>& entries)
{
    std::vector<CategoryBill> bills;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (auto count = processCategoryEntry(entries[i], true))
            bills.push_back({i, count->dimension, count->amountMinor, count->discountMinor});
    return bills;
}

} // namespace

TEST(TopPeriodBillsTest, KeepsTwentyLargestWithTimeAndIdTieBreaks)
{
    std::vector<ledger::LedgerEntry> entries;
    // Amounts fall from 1000 to 760, below the four tie entries added next. Those take ranks 1 to
    // 4, which leaves 16 places: b00 to b15 stay, the last with 850.
    for (int i = 0; i < 25; ++i)
        entries.push_back(hubEntry(QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0')), ledger::RecordType::expense,
                                   1000 - i * 10, localMs(2025, 3, 1 + i % 20)));
    entries.push_back(hubEntry(QStringLiteral("tieOld"), ledger::RecordType::expense, 5000, localMs(2025, 3, 2)));
    entries.push_back(hubEntry(QStringLiteral("tieNew"), ledger::RecordType::expense, 5000, localMs(2025, 3, 3)));
    entries.push_back(hubEntry(QStringLiteral("sameA"), ledger::RecordType::expense, 4000, localMs(2025, 3, 3)));
    entries.push_back(hubEntry(QStringLiteral("sameB"), ledger::RecordType::expense, 4000, localMs(2025, 3, 3)));
    entries.push_back(hubEntry(QStringLiteral("neg"), ledger::RecordType::expense, -300));
    const auto bills = billsOf(entries);
    const auto ranked = rankTopPeriodBills(bills, entries, 0);
    ASSERT_EQ(ranked.size(), 20u);
    EXPECT_EQ(ranked[0].rank, 1);
    EXPECT_EQ(ranked[19].rank, 20);
    // At 5000 each the later record time wins, 3 March before 2 March. The two 4000 entries share
    // their time as well, so the id decides, in descending order.
    EXPECT_EQ(entries[ranked[0].bill.entryIndex].recordId, "tieNew");
    EXPECT_EQ(entries[ranked[1].bill.entryIndex].recordId, "tieOld");
    EXPECT_EQ(entries[ranked[2].bill.entryIndex].recordId, "sameB");
    EXPECT_EQ(entries[ranked[3].bill.entryIndex].recordId, "sameA");

    // A negative amount gets no row even when places are free.
    const std::vector<ledger::LedgerEntry> negative{hubEntry("n", ledger::RecordType::expense, -5)};
    EXPECT_TRUE(rankTopPeriodBills(billsOf(negative), negative, 0).empty());
}

TEST(TopPeriodBillsTest, SharesAgainstTheLargerOfTotalAndKeptSum)
{
    const std::vector<ledger::LedgerEntry> entries{hubEntry("a", ledger::RecordType::expense, 3000),
                                                   hubEntry("b", ledger::RecordType::expense, 9000)};
    const auto bills = billsOf(entries);
    // The bills add up to 12000, more than the given total, so 12000 is the base and 3000 / 12000
    // gives 2500. Against 10000 the two shares together would pass 100%.
    const auto ranked = rankTopPeriodBills(bills, entries, 10000);
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[1].ratioBasisPoints, 2500);
    EXPECT_EQ(ranked[1].ratioText(), "25.00%");

    const std::vector<ledger::LedgerEntry> tinyEntries{hubEntry("t", ledger::RecordType::expense, 1)};
    const auto tiny = billsOf(tinyEntries);
    // Now the given total is the larger base. 1 / 30000 is a third of a basis point and rounds to
    // 0; 1 / 20000 is exactly half and rounds up to 1.
    EXPECT_EQ(rankTopPeriodBills(tiny, tinyEntries, 30000)[0].ratioBasisPoints, 0);
    EXPECT_EQ(rankTopPeriodBills(tiny, tinyEntries, 20000)[0].ratioBasisPoints, 1);
}

TEST(AccountStatsTest, ResolvesTheAccountByRecordType)
{
    // asset, from and to hold 1, 2 and 3 unless a case sets one to -1 for no account, so the
    // expected number tells which field was picked. Fee, borrowing and lending fall back to
    // another field on -1; depositInterest stays at -1 even with from and to set. For loanInterest
    // the subtype decides: 0 takes from, 1 takes to, 5 takes asset.
    const struct {
        ledger::RecordType type;
        qint64 subType, asset, from, to, expected;
    } cases[] = {
        {ledger::RecordType::expense, 0, 1, 2, 3, 1},
        {ledger::RecordType::fee, 0, -1, 2, 3, 2},
        {ledger::RecordType::fee, 0, 1, 2, 3, 1},
        {ledger::RecordType::borrowing, 0, 1, 2, 3, 3},
        {ledger::RecordType::borrowing, 0, 1, 2, -1, 1},
        {ledger::RecordType::collection, 0, 1, 2, 3, 3},
        {ledger::RecordType::reimbursableExpense, 0, 1, 2, 3, 2},
        {ledger::RecordType::lending, 0, 1, -1, 3, 1},
        {ledger::RecordType::repayment, 0, 1, 2, 3, 2},
        {ledger::RecordType::loanInterest, 0, 1, 2, 3, 2},
        {ledger::RecordType::loanInterest, 1, 1, 2, 3, 3},
        {ledger::RecordType::loanInterest, 5, 1, 2, 3, 1},
        {ledger::RecordType::transfer, 0, 1, 2, 3, 1},
        {ledger::RecordType::depositInterest, 0, -1, 2, 3, -1},
    };
    for (const auto& c : cases) {
        ledger::LedgerEntry e = hubEntry("x", c.type, 100);
        e.subType = c.subType;
        e.assetId = c.asset;
        e.fromAssetId = c.from;
        e.toAssetId = c.to;
        EXPECT_EQ(resolveStatEntryAccountId(e), c.expected) << int(c.type) << "/" << c.subType;
    }
}

TEST(AccountStatsTest, RanksAccountsWithoutAdjustmentsOrNegativeSums)
{
    const std::map<qint64, AccountStatMeta> accounts{
        {1, {1, "现金", "cash", std::nullopt, 0, 0, QStringLiteral("CNY")}},
        {2, {2, "银行卡", "bank", std::nullopt, 0, 0, QStringLiteral("CNY")}},
        {3, {3, "退款多", "x", std::nullopt, 0, 0, std::nullopt}},
        {4, {4, "同额", "y", std::nullopt, 0, 0, std::nullopt}},
    };
    auto on = [](ledger::LedgerEntry e, qint64 asset) {
        e.assetId = asset;
        return e;
    };
    // If this 99999 counted, account 1 would lead the ranking instead of coming second.
    ledger::LedgerEntry adjustment = on(hubEntry("adj", ledger::RecordType::balanceAdjustment, 99999), 1);
    adjustment.subType = 0;
    const std::vector<ledger::LedgerEntry> entries{
        on(hubEntry("a", ledger::RecordType::expense, 6000), 1),
        adjustment,
        on(hubEntry("b", ledger::RecordType::expense, 3000), 2),
        on(hubEntry("b2", ledger::RecordType::expense, 3000), 2),
        on(hubEntry("c", ledger::RecordType::expense, 500), 3),
        on(hubEntry("c2", ledger::RecordType::expense, -900), 3),
        on(hubEntry("d", ledger::RecordType::expense, 6000), 4),
        on(hubEntry("u", ledger::RecordType::expense, 2000), 77),
        on(hubEntry("v", ledger::RecordType::expense, 1000), -1),
        on(hubEntry("i", ledger::RecordType::income, 1000), 1),
    };
    // Account 3 sums to 500 - 900 = -400 and gets no row. Account 77 isn't in the map and -1 is no
    // account, so their 2000 and 1000 share the unlinked row. The income entry belongs to the
    // other dimension.
    const auto r = computeAccountStatsRanking(accounts, StatDimension::expense, entries, nullptr, QString());
    ASSERT_EQ(r.rows.size(), 4u);
    EXPECT_EQ(r.rows[0].accountId, 2); // 6000 over two records
    EXPECT_EQ(r.rows[1].accountId, 1); // 6000, one record, smaller id than 4
    EXPECT_EQ(r.rows[2].accountId, 4);
    EXPECT_TRUE(r.rows[3].isUnlinked);
    EXPECT_EQ(r.rows[3].name, "未关联账户");
    EXPECT_EQ(r.rows[3].moneyMinor, 3000);
    EXPECT_EQ(r.rows[3].count, 2);
    // the denominator 21000 leaves out account 3's negative sum
    EXPECT_EQ(r.rows[0].ratioBasisPoints, 2857);
}

TEST(AccountStatsTest, ConvertsForeignAccountsWithoutATargetAmount)
{
    // The rate counts USD per CNY, so conversion divides: 1000 / 0.5 = 2000.
    const ledger::RateTable rates({{QStringLiteral("USD"), QStringLiteral("0.5")}}, QStringLiteral("CNY"));
    const std::map<qint64, AccountStatMeta> accounts{
        {9, {9, "美元卡", "card", std::nullopt, 0, 0, QStringLiteral(" usd ")}}};
    ledger::LedgerEntry plain = hubEntry("p", ledger::RecordType::expense, 1000);
    plain.assetId = 9;
    ledger::LedgerEntry snapshotted = hubEntry("s", ledger::RecordType::expense, 1000);
    snapshotted.assetId = 9;
    ledger::CurrencySnapshot snap;
    snap.sourceCurrency = QStringLiteral("USD");
    snap.sourceMinor = 1000;
    snap.baseCurrency = QStringLiteral("CNY");
    snap.baseMinor = BigInt(2000);
    snapshotted.curr = snap;
    EXPECT_TRUE(hasExactTargetSnapshot(snapshotted.curr, QStringLiteral("cny")));
    EXPECT_FALSE(hasExactTargetSnapshot(plain.curr, QStringLiteral("CNY")));

    // The account's currency is written " usd " yet finds the USD rate, so blanks and case don't
    // matter.
    const auto converted =
        computeAccountStatsRanking(accounts, StatDimension::expense, std::vector{plain}, &rates, "CNY");
    ASSERT_EQ(converted.rows.size(), 1u);
    EXPECT_EQ(converted.rows[0].moneyMinor, 2000);
    const auto kept =
        computeAccountStatsRanking(accounts, StatDimension::expense, std::vector{snapshotted}, &rates, "CNY");
    EXPECT_EQ(kept.rows[0].moneyMinor, 2000); // the snapshot's CNY amount, not converted again
    // Without a rate table the amount stays at its stored 1000 and the row is still listed.
    const auto noRates =
        computeAccountStatsRanking(accounts, StatDimension::expense, std::vector{plain}, nullptr, "CNY");
    EXPECT_EQ(noRates.rows[0].moneyMinor, 1000);
    // the bill ranking does not convert
    const std::vector<ledger::LedgerEntry> plainEntries{plain};
    EXPECT_EQ(rankTopPeriodBills(billsOf(plainEntries), plainEntries, 0)[0].bill.amountMinor, 1000);
}
