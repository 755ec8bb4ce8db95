/*
 * Checks how a ledger record changes one account and how balances and monthly statements follow
 * from those changes. Hand-built records with worked amounts go through recordForwardDelta first;
 * the balance walk, the month grouping and the fund statements build on such deltas. Two further
 * tests recompute the statements from a generated ledger of 3000 records. Lists given to the
 * balance and statement functions run newest first, and tests that depend on calendar months fix
 * the time zone before making any timestamp.
 */
#include "domain/account/reconciliation.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::account;
using zm::test::localDt;
using zm::test::localMs;
using zm::test::ScopedTimeZone;

namespace {

constexpr qint64 kAcc = 7;
constexpr qint64 kOther = 8;

// The ids come in the order account, from, to. The type is a plain int, so a case can also ask for
// numbers outside the known range, such as -1 and 18.
ledger::LedgerEntry reconRecord(QString id, int type, qint64 money, qint64 asset, qint64 from, qint64 to,
                                qint64 time = 0)
{
    ledger::LedgerEntry r;
    r.recordId = std::move(id);
    r.type = ledger::recordTypeOf(type);
    r.moneyMinor = money;
    r.assetId = asset;
    r.fromAssetId = from;
    r.toAssetId = to;
    r.recordTime = time;
    return r;
}

// Sets the source side alone; cases that need an account-side amount or discount add it
// themselves.
ledger::CurrencySnapshot reconSnap(const char* sc, qint64 sm)
{
    ledger::CurrencySnapshot s;
    s.sourceCurrency = QString::fromUtf8(sc);
    s.sourceMinor = sm;
    return s;
}

struct DeltaCase {
    const char* name;
    QString accountCurrency;
    ledger::LedgerEntry record;
    bool loan;
    qint64 expected;
};

std::vector<DeltaCase> deltaCases()
{
    std::vector<DeltaCase> cases;
    const auto add = [&](const char* name, ledger::LedgerEntry r, qint64 expected, bool loan = false,
                         QString currency = QStringLiteral("CNY")) {
        cases.push_back({name, std::move(currency), std::move(r), loan, expected});
    };
    // These five records name kAcc in all three slots, so the expected 0 comes from the type and
    // not from a failed account match.
    add("unknown type -1", reconRecord("a", -1, 100, kAcc, kAcc, kAcc), 0);
    add("unknown type 18", reconRecord("a", 18, 100, kAcc, kAcc, kAcc), 0);
    add("advance income", reconRecord("a", 9, 100, kAcc, kAcc, kAcc), 0);
    add("bill instalment", reconRecord("a", 13, 100, kAcc, kAcc, kAcc), 0);
    add("advance expense", reconRecord("a", 16, 100, kAcc, kAcc, kAcc), 0);
    add("expense", reconRecord("a", 0, 100, kAcc, -1, -1), -100);
    add("expense of another account", reconRecord("a", 0, 100, kOther, -1, -1), 0);
    add("income", reconRecord("a", 1, 100, kAcc, -1, -1), 100);
    add("transfer to the same account", reconRecord("a", 2, 100, -1, kAcc, kAcc), 0);
    add("transfer out", reconRecord("a", 2, 100, -1, kAcc, kOther), -100);
    {
        // The snapshot's 99999 differs from the stored -2345, so the result shows which of the two
        // amounts an adjustment takes.
        ledger::LedgerEntry r = reconRecord("a", 4, -2345, -1, kAcc, -1);
        r.curr = reconSnap("USD", 99999);
        add("adjustment keeps its stored signed amount", r, -2345);
    }
    add("adjustment on the own account", reconRecord("a", 4, 500, kAcc, -1, -1), 500);
    add("reimbursable expense without source", reconRecord("a", 3, 100, kAcc, -1, -1), -100);
    // The sub-type decides the direction of interest: 0 charges the from side, 1 credits the to
    // side. Sub-type 2 gives 0 even with kAcc on both sides.
    add(
        "loan interest paid",
        [] {
            ledger::LedgerEntry r = reconRecord("a", 10, 100, -1, kAcc, -1);
            r.subType = 0;
            return r;
        }(),
        -100);
    add(
        "loan interest received",
        [] {
            ledger::LedgerEntry r = reconRecord("a", 10, 100, -1, -1, kAcc);
            r.subType = 1;
            return r;
        }(),
        100);
    add(
        "loan interest other sub-type",
        [] {
            ledger::LedgerEntry r = reconRecord("a", 10, 100, -1, kAcc, kAcc);
            r.subType = 2;
            return r;
        }(),
        0);
    {
        // A repayment arriving at the loan lowers the debt, and an account-side discount lowers it
        // further: -(10000 + 500) = -10500. The 1400 USD source amount plays no part.
        ledger::LedgerEntry r = reconRecord("a", 7, 10000, -1, kOther, kAcc);
        ledger::CurrencySnapshot s = reconSnap("USD", 1400);
        s.accountCurrency = QStringLiteral("CNY");
        s.accountMinor = 10000;
        s.discountAccountMinor = 500;
        r.curr = s;
        add("loan repayment with account discount", r, -10500, true);
        // r.curr holds its own copy of s, so a change to s must be assigned again before the next
        // case.
        s.discountAccountMinor = 0;
        r.curr = s;
        add("loan repayment with zero discount", r, -10000, true);
        s.discountAccountMinor.reset();
        r.curr = s;
        add("loan repayment without discount", r, -10000, true);
    }
    {
        // The two amounts differ to show which one is used: the snapshot gives -(5000 - 300) =
        // -4700. After the reset the discount is still on the record, yet the stored 9999 is not
        // reduced by it.
        ledger::LedgerEntry r = reconRecord("a", 0, 9999, kAcc, -1, -1);
        r.curr = reconSnap("CNY", 5000);
        r.discountMinor = 300;
        add("expense with source-only snapshot takes the discount off", r, -4700);
        r.curr.reset();
        add("expense without snapshot keeps its amount", r, -9999);
    }
    {
        // The receiving side gains 10000 + 200 = 10200; a discount of -200 counts as none instead
        // of giving 9800.
        ledger::LedgerEntry r = reconRecord("a", 2, 10000, -1, kOther, kAcc);
        r.discountMinor = 200;
        add("incoming transfer credits the discount", r, 10200);
        r.discountMinor = -200;
        add("incoming transfer ignores a negative discount", r, 10000);
    }
    {
        // Taking the snapshot's 5000 over the stored 9999 needs both the blank account currency
        // and the lower-case "cny " with its trailing space to be read as CNY.
        ledger::LedgerEntry r = reconRecord("a", 0, 9999, kAcc, -1, -1);
        r.curr = reconSnap("cny ", 5000);
        add("blank account currency reads as CNY", r, -5000, false, QStringLiteral("  "));
    }
    // On a loan, the from side of a borrowing is the debt that grows. The expense in the next case
    // would be -100 on a fund account but leaves a loan untouched.
    add("loan borrowing", reconRecord("a", 5, 100, -1, kAcc, kOther), 100, true);
    add("loan other type", reconRecord("a", 0, 100, kAcc, kAcc, kAcc), 0, true);
    return cases;
}

} // namespace

TEST(Reconciliation, ForwardDeltaTable)
{
    for (const DeltaCase& c : deltaCases())
        EXPECT_EQ(recordForwardDelta(c.accountCurrency, kAcc, c.record, c.loan), BigInt(c.expected)) << c.name;
}

TEST(Reconciliation, LoanBalancesStartAtZeroAndNeverGoNegative)
{
    // Newest first: a borrowing after a repayment that would go below 0.
    const std::vector<ledger::LedgerEntry> records{
        reconRecord("b", 5, 3000, -1, kAcc, kOther, 2000),
        reconRecord("r", 7, 1000, -1, kOther, kAcc, 1000),
    };
    // The walk starts at 0 with the oldest record: 0 - 1000 is held at 0, then + 3000 gives 3000.
    // Without the floor, b would end at 2000. The 99999 passed as present balance must not show up
    // in the result.
    const auto balances =
        computeReconciliationBalances(QStringLiteral("CNY"), kAcc, 99999, std::nullopt, true, records);
    EXPECT_EQ(balances.value(QStringLiteral("r")), BigInt(0));
    EXPECT_EQ(balances.value(QStringLiteral("b")), BigInt(3000));
}

TEST(Reconciliation, FundBalancesWalkBackAndTakeOffLaterAnchors)
{
    // A recordless deposit of 500.00 at t=1500 sits between the two records;
    // one of 70.00 at the same millisecond as record "a" stays inside it.
    const QString deposits =
        QStringLiteral(R"([{"money_minor":"50000","update_asset_balance":true,"deposit_date":1500},)"
                       R"({"money_minor":"7000","update_asset_balance":true,"deposit_date":1000}])");
    // The newest record must come first, because it is given the present balance and the walk
    // undoes one record at a time from there.
    const std::vector<ledger::LedgerEntry> records{
        reconRecord("b", 1, 2000, kAcc, -1, -1, 2000),
        reconRecord("a", 0, 1000, kAcc, -1, -1, 1000),
    };
    const auto balances = computeReconciliationBalances(QStringLiteral("CNY"), kAcc, 100000, deposits, false, records);
    EXPECT_EQ(balances.value(QStringLiteral("b")), BigInt(100000));
    // Before b: 98000; the anchor at 1500 comes off: 48000; the one at 1000 does not.
    EXPECT_EQ(balances.value(QStringLiteral("a")), BigInt(48000));
}

TEST(Reconciliation, MonthGroupsFollowInputOrder)
{
    ScopedTimeZone tz("Europe/Berlin");
    // March, April, March gives three groups: a new group starts when the month changes, and the
    // two March runs are not merged. The amount of 0 still opens a group.
    const std::vector<ledger::LedgerEntry> items{
        reconRecord("m1", 1, 100, kAcc, -1, -1, localMs(2025, 3, 30)),
        reconRecord("a", 0, 50, kAcc, -1, -1, localMs(2025, 4, 2)),
        reconRecord("m2", 0, 0, kAcc, -1, -1, localMs(2025, 3, 1)),
    };
    const auto groups = groupRecordsByMonth<ledger::LedgerEntry>(
        items, [](const ledger::LedgerEntry& r) { return r.recordTime; },
        [](const ledger::LedgerEntry& r) { return recordForwardDelta(QString(), kAcc, r); });
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].month, 3);
    EXPECT_EQ(groups[0].inflowMinor, BigInt(100));
    EXPECT_EQ(groups[1].month, 4);
    EXPECT_EQ(groups[1].outflowMinor, BigInt(50));
    EXPECT_EQ(groups[2].month, 3);
    EXPECT_EQ(groups[2].inflowMinor + groups[2].outflowMinor, BigInt(0));
    // With no items there is nothing to call the callbacks for, so null ones are accepted.
    EXPECT_TRUE(groupRecordsByMonth<ledger::LedgerEntry>({}, nullptr, nullptr).empty());
}

TEST(Reconciliation, NaturalMonthPeriodBoundsAcrossDaylightSaving)
{
    // Berlin moves its clocks forward on 30 March 2025, so this month is an hour shorter than 31
    // full days. An end found by adding 31 * 24 hours to the start would be an hour late.
    ScopedTimeZone tz("Europe/Berlin");
    const NaturalMonthPeriod march(2025, 3);
    EXPECT_EQ(march.startMs(), localMs(2025, 3, 1));
    // The end is inclusive: the last millisecond belongs to the month and the next one does not,
    // so neighbouring months do not overlap.
    EXPECT_EQ(march.endMs(), localMs(2025, 3, 31, 23, 59, 59, 999));
    EXPECT_TRUE(march.contains(march.endMs()));
    EXPECT_FALSE(march.contains(march.endMs() + 1));
    EXPECT_EQ(NaturalMonthPeriod(2024, 2).end().date(), QDate(2024, 2, 29));
    EXPECT_EQ(march.toString(), QStringLiteral("NaturalMonthPeriod(2025-3)"));
}

TEST(FundStatements, FutureYearWithoutActivityHasNoClosingBalances)
{
    ScopedTimeZone tz("Europe/Berlin");
    // Twelve items come out even for a year without activity, December first, so month m sits at
    // index 12 - m, which the next test relies on.
    const auto items =
        calculateFundMonthlyStatements(QStringLiteral("CNY"), kAcc, 5000, {}, 2031, localDt(2025, 6, 15, 10));
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items.front().period.month, 12);
    EXPECT_EQ(items.back().period.month, 1);
    for (const auto& item : items)
        EXPECT_FALSE(item.closingBalanceMinor.has_value()) << item.period.toString().toStdString();
}

TEST(FundStatements, PresentYearKeepsThePresentMonthAndMonthsWithRecords)
{
    ScopedTimeZone tz("Europe/Berlin");
    const QDateTime now = localDt(2025, 6, 15, 10);
    const std::vector<ledger::LedgerEntry> records{
        reconRecord("x", 0, 1000, kAcc, -1, -1, localMs(2025, 3, 10)),
    };
    // Walking back from the present 9000, March to June close at 9000; undoing the expense gives
    // 9000 + 1000 = 10000 for February.
    const auto items = calculateFundMonthlyStatements(QStringLiteral("CNY"), kAcc, 9000, records, 2025, now);
    const auto& june = items[12 - 6];
    EXPECT_TRUE(june.isCurrent);
    ASSERT_TRUE(june.closingBalanceMinor.has_value());
    EXPECT_EQ(*june.closingBalanceMinor, BigInt(9000));
    EXPECT_FALSE(items[0].closingBalanceMinor.has_value()); // December, empty future
    const auto& march = items[12 - 3];
    EXPECT_EQ(march.recordCount, 1);
    EXPECT_EQ(march.outflowMinor, BigInt(1000));
    EXPECT_EQ(*items[12 - 2].closingBalanceMinor, BigInt(10000)); // February ends before the expense
    // Ten months fold away: June stays as the present month and March because it has a record.
    // Passing true keeps all twelve.
    const auto hidden = filterVisibleFundMonthlyStatements(false, items, now);
    EXPECT_EQ(hidden.hiddenCount, 10);
    ASSERT_EQ(hidden.visible.size(), 2u);
    EXPECT_EQ(hidden.visible[0].period.month, 6);
    EXPECT_EQ(hidden.visible[1].period.month, 3);
    EXPECT_EQ(filterVisibleFundMonthlyStatements(true, items, now).visible.size(), 12u);
}

TEST(FundStatements, PastYearWithoutRecordsFoldsAllTwelveMonths)
{
    ScopedTimeZone tz("Europe/Berlin");
    const QDateTime now = localDt(2025, 6, 15, 10);
    // The one record is later than all of 2023, so it is undone for every month of that year: 1700
    // - 700 = 1000.
    const std::vector<ledger::LedgerEntry> records{
        reconRecord("late", 1, 700, kAcc, -1, -1, localMs(2025, 1, 5)),
    };
    const auto items = calculateFundMonthlyStatements(QStringLiteral("CNY"), kAcc, 1700, records, 2023, now);
    ASSERT_EQ(items.size(), 12u);
    for (const auto& item : items) {
        EXPECT_EQ(item.recordCount, 0);
        ASSERT_TRUE(item.closingBalanceMinor.has_value());
        EXPECT_EQ(*item.closingBalanceMinor, BigInt(1000));
    }
    const auto visible = filterVisibleFundMonthlyStatements(false, items, now);
    EXPECT_EQ(visible.hiddenCount, 12);
    EXPECT_TRUE(visible.visible.empty());
    // The present month is kept even without records, so 11 months fold away here and not 12.
    const auto present = calculateFundMonthlyStatements(QStringLiteral("CNY"), kAcc, 1700, {}, 2025, now);
    EXPECT_EQ(filterVisibleFundMonthlyStatements(false, present, now).hiddenCount, 11);
}

// Each month-end balance of the fund statements is the present balance less
// every record after that month, with every delta as recordForwardDelta
// gives it: records of all types touching the account on every side, some
// with currency snapshots and discounts.
namespace {

// Records of all types touching the account on every side, newest first.
std::vector<ledger::LedgerEntry> generatedFundRecords()
{
    std::vector<ledger::LedgerEntry> records;
    // Both bounds are read in the local zone, so callers must set the zone before calling. The
    // records lie about 16 hours apart.
    const qint64 start = localMs(2020, 1, 1, 0);
    const qint64 end = localMs(2025, 6, 1, 0);
    const qint64 accounts[] = {kAcc, kOther, -1};
    for (int i = 0; i < 3000; ++i) {
        // Steps of 7 modulo 20 reach every type from -1 to 18, and the account slots count through
        // all 27 combinations. As 20 and 27 share no factor, 540 records in a row cover every
        // pairing. For i = 1 this gives type 6, amount 8019 and the slots kOther, kAcc, kAcc.
        ledger::LedgerEntry r =
            reconRecord(QStringLiteral("f%1").arg(i), (i * 7) % 20 - 1, 100 + (i * 7919) % 90000, accounts[i % 3],
                        accounts[(i / 3) % 3], accounts[(i / 9) % 3], start + (end - start) / 3000 * i);
        r.subType = (i / 2) % 3 - 1;
        if (i % 5 == 0)
            r.discountMinor = BigInt((i % 4) * 50 - 50);
        if (i % 13 == 0) {
            ledger::CurrencySnapshot s = reconSnap(i % 2 ? "USD" : "CNY", 123 + i);
            s.accountCurrency = QStringLiteral("CNY");
            s.accountMinor = BigInt(200 + i);
            r.curr = s;
        }
        records.push_back(std::move(r));
    }
    std::reverse(records.begin(), records.end());
    return records;
}

} // namespace

TEST(FundMonthlyStatements, MonthEndBalancesAgreeWithTheDeltasOnAGeneratedLedger)
{
    const ScopedTimeZone zone("Europe/Berlin");
    const std::vector<ledger::LedgerEntry> records = generatedFundRecords();
    const BigInt current = 987654;
    const QDateTime now = localDt(2025, 6, 15, 10);
    // 2019 ends before the first record, so the whole ledger is undone there; 2025 has months
    // still to come, which may lack a closing balance.
    for (const int year : {2019, 2020, 2023, 2025}) {
        const auto items = calculateFundMonthlyStatements(QStringLiteral("CNY"), kAcc, current, records, year, now);
        ASSERT_EQ(items.size(), 12u);
        for (const FundMonthlyStatementItem& item : items) {
            if (!item.closingBalanceMinor)
                continue;
            BigInt expected = current;
            for (const ledger::LedgerEntry& r : records) {
                if (r.recordTime > item.period.endMs())
                    expected -= recordForwardDelta(QStringLiteral("CNY"), kAcc, r);
            }
            EXPECT_EQ(*item.closingBalanceMinor, expected) << item.period.toString().toStdString();
        }
    }
}

// The inflow, outflow and count of every month, and its closing balance,
// equal the sums of recordForwardDelta over the month's records, with some
// negative amounts among them (a negative delta of an incoming type is an
// outflow and the other way round).
TEST(FundMonthlyStatements, MonthFlowsAgreeWithTheDeltasOnAGeneratedLedger)
{
    const ScopedTimeZone zone("Europe/Berlin");
    std::vector<ledger::LedgerEntry> records = generatedFundRecords();
    for (size_t k = 0; k < records.size(); k += 11)
        records[k].moneyMinor = -records[k].moneyMinor;
    const BigInt current = -12345;
    const QDateTime now = localDt(2025, 6, 15, 10);
    for (const int year : {2020, 2022, 2025}) {
        const auto items = calculateFundMonthlyStatements(QStringLiteral("CNY"), kAcc, current, records, year, now);
        ASSERT_EQ(items.size(), 12u);
        for (const FundMonthlyStatementItem& item : items) {
            BigInt inflow = 0;
            BigInt outflow = 0;
            BigInt closing = current;
            int count = 0;
            for (const ledger::LedgerEntry& r : records) {
                const BigInt d = recordForwardDelta(QStringLiteral("CNY"), kAcc, r);
                // This must come before the month check: records after the month lie outside it,
                // and skipping them first would leave closing at the present balance.
                if (r.recordTime > item.period.endMs())
                    closing -= d;
                if (!item.period.contains(r.recordTime))
                    continue;
                // Counts records whose delta is 0 as well, such as those that do not touch the
                // account.
                ++count;
                // outflow is kept as a positive sum, hence the subtraction of a negative d. A d of
                // 0 also goes that way and changes nothing.
                if (d > 0)
                    inflow += d;
                else
                    outflow -= d;
            }
            const std::string where = item.period.toString().toStdString();
            EXPECT_EQ(item.inflowMinor, inflow) << where;
            EXPECT_EQ(item.outflowMinor, outflow) << where;
            EXPECT_EQ(item.recordCount, count) << where;
            // June 2025 has begun by now and must have a balance; July to December are left after
            // their flows and counts were compared.
            if (item.period.startMs() > now.toMSecsSinceEpoch())
                continue; // an empty future month has no closing balance
            ASSERT_TRUE(item.closingBalanceMinor.has_value()) << where;
            EXPECT_EQ(*item.closingBalanceMinor, closing) << where;
        }
    }
}
