/*
 * Checks how an account trend is rebuilt: today's balances of the accounts in scope give an
 * anchor, and the records are undone from it going back, so each point holds the balance at the
 * end of its billing month. A record therefore changes the points before its month, not its own.
 * The series tests go through trend, which supplies defaults and a fixed current time to
 * computeAssetTrend; others call single parts, such as the period key, the scope filter, the
 * anchor or the choice of a record's amount in the display currency.
 */
#include "domain/report/asset_trend.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

using namespace zm;
using namespace zm::report;
using zm::test::localMs;

namespace {

// A fixed current time keeps the series independent of the real clock, which otherwise decides the
// year shown when there are no records.
const qint64 kNow = localMs(2025, 6, 15, 12);

TrendAccount trendAccount(qint64 id, qint64 balance, int type = 0, int subType = 0, QString currency = "CNY")
{
    TrendAccount a;
    a.id = id;
    a.name = QStringLiteral("账户") + QString::number(id);
    a.type = type;
    a.subType = subType;
    a.balanceMinor = balance;
    a.isEffectiveAsset = type == 4 ? 0 : 1;
    a.currency = std::move(currency);
    return a;
}

// Plain records name their account in asset, while transfers and loans pass -1 there and use from
// and to. The book defaults to 1, which is also the current book and the one start-day entry in
// trend's defaults.
ledger::LedgerEntry record(int type, qint64 money, qint64 time, qint64 asset, qint64 from = -1, qint64 to = -1,
                           int subType = 0, qint64 book = 1)
{
    ledger::LedgerEntry r;
    r.type = ledger::recordTypeOf(type);
    r.subType = subType;
    r.moneyMinor = money;
    r.recordTime = time;
    r.assetId = asset;
    r.fromAssetId = from;
    r.toAssetId = to;
    r.accountBookId = book;
    return r;
}

// Gives the record a snapshot, whether the entry holds it by value or
// through a shared pointer.
template <typename Entry>
void giveSnapshot(Entry& entry, const ledger::CurrencySnapshot& snapshot)
{
    // The branch not taken is discarded when the template is instantiated, so the assignment that
    // does not fit the member's type is not compiled. This works because entry.curr depends on the
    // template parameter; in a plain function both branches would have to compile.
    if constexpr (std::is_assignable_v<decltype(entry.curr)&, const ledger::CurrencySnapshot&>)
        entry.curr = snapshot;
    else
        entry.curr = std::make_shared<const ledger::CurrencySnapshot>(snapshot);
}

ledger::RateTable cnyOnly() { return ledger::RateTable::usable({{"CNY", "1"}}); }

// Passing {} for year means no year, but {} for perspective value-initialises the enum to its zero
// value and does not bring back the default argument. The default rate table is a temporary that
// lives until the end of the calling expression, so it outlasts the computation.
AssetTrendResult trend(const std::vector<TrendAccount>& accounts, const AssetTrendFilter& filter,
                       const std::vector<ledger::LedgerEntry>& records, std::optional<int> year = std::nullopt,
                       AssetTrendPerspective perspective = AssetTrendPerspective::netWorth,
                       std::map<qint64, int> startDays = {{1, 1}}, std::optional<qint64> currentBook = 1,
                       const ledger::RateTable& rates = cnyOnly(), bool original = false)
{
    return computeAssetTrend(accounts, currentBook, startDays, filter, perspective, rates, records, year, original,
                             kNow);
}

} // namespace

TEST(AssetTrend, FlatSeriesWithoutData)
{
    const std::vector<TrendAccount> accounts{trendAccount(1, 50000)};
    // With no records and no year the series falls back to three flat points from January of the
    // current year, all at today's balance. The flags stay off, since these points neither hold
    // data nor carry any forward.
    const auto all = trend(accounts, AssetTrendFilter::singleAsset(1), {});
    ASSERT_EQ(all.points.size(), 3u);
    EXPECT_EQ(all.points[0].key, "2025-01");
    EXPECT_EQ(all.points[2].key, "2025-03");
    for (const auto& p : all.points) {
        EXPECT_EQ(p.balanceMinor, 50000);
        EXPECT_FALSE(p.hasData || p.isCarriedForward || p.isPadding);
    }
    EXPECT_TRUE(all.flowRows.empty());
    const auto y2023 = trend(accounts, AssetTrendFilter::singleAsset(1), {}, 2023);
    ASSERT_EQ(y2023.points.size(), 12u);
    EXPECT_EQ(y2023.points[11].key, "2023-12");
    EXPECT_EQ(y2023.points[11].balanceMinor, 50000);
    // An id that matches no account yields an empty scope with a balance of 0, not an error.
    const auto missing = trend(accounts, AssetTrendFilter::singleAsset(99), {});
    EXPECT_EQ(missing.points[0].balanceMinor, 0);
    EXPECT_FALSE(missing.isCreditView);
}

TEST(AssetTrend, RebuildsBackwardsFromTodayWithPaddingAndCarryForward)
{
    const std::vector<TrendAccount> accounts{trendAccount(1, 100000)};
    const auto one = trend(accounts, AssetTrendFilter::singleAsset(1), {record(0, 20000, localMs(2025, 3, 10), 1)});
    // One data month is padded to three points, up to May. March already shows 100000 although
    // 20000 was spent in it, because the balance is the one after the month's records.
    ASSERT_EQ(one.points.size(), 3u);
    EXPECT_EQ(one.points[0].key, "2025-03");
    EXPECT_EQ(one.points[0].balanceMinor, 100000);
    EXPECT_EQ(one.points[0].outflowMinor, 20000);
    EXPECT_TRUE(one.points[0].hasData);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(one.points[i].balanceMinor, 100000);
        EXPECT_TRUE(one.points[i].isCarriedForward);
        EXPECT_TRUE(one.points[i].isPadding);
    }
    EXPECT_EQ(one.points[2].key, "2025-05");
    ASSERT_EQ(one.flowRows.size(), 1u);
    EXPECT_EQ(one.flowRows[0].key, "2025-03");

    // expense in January, income in June: balances before each are undone
    const auto span = trend(accounts, AssetTrendFilter::allEffective(),
                            {record(1, 30000, localMs(2025, 6, 2), 1), record(0, 5000, localMs(2025, 1, 20), 1)});
    // Undoing June's income gives 100000 - 30000 = 70000 for May, and the months back to January
    // keep that. January's own 5000 would affect December and earlier, which are not in the
    // series.
    ASSERT_EQ(span.points.size(), 6u);
    EXPECT_EQ(span.points[5].balanceMinor, 100000);
    EXPECT_EQ(span.points[0].balanceMinor, 70000);
    // Months between two data months are carried forward but are not padding; they do get a flow
    // row, hence six rows below, newest first.
    for (int i = 1; i < 5; ++i) {
        EXPECT_TRUE(span.points[i].isCarriedForward);
        EXPECT_FALSE(span.points[i].isPadding);
        EXPECT_EQ(span.points[i].balanceMinor, 70000);
    }
    EXPECT_EQ(span.flowRows.front().key, "2025-06");
    EXPECT_EQ(span.flowRows.size(), 6u);

    // a negative expense counts as inflow of its magnitude
    const auto refund = trend(accounts, AssetTrendFilter::allEffective(),
                              {record(0, -4000, localMs(2025, 5, 1), 1), record(0, 1000, localMs(2025, 4, 1), 1)});
    EXPECT_EQ(refund.points[1].inflowMinor, 4000);
    EXPECT_EQ(refund.points[0].balanceMinor, 96000);

    // a selected year later than the data is carried forward
    const auto later =
        trend(accounts, AssetTrendFilter::allEffective(), {record(0, 1000, localMs(2024, 11, 1), 1)}, 2026);
    ASSERT_EQ(later.points.size(), 12u);
    EXPECT_TRUE(later.points[0].isCarriedForward);
    EXPECT_EQ(later.points[0].balanceMinor, 100000);
    EXPECT_EQ(later.flowRows.front().key, "2026-12");
}

TEST(AssetTrend, StartDaysAndMonthKeys)
{
    // A period is named after the month in which it starts: with start day 10, 5 March still
    // belongs to the one that began on 10 February, and 5 January goes back to the year before.
    EXPECT_EQ(getPeriodKey(localMs(2025, 3, 5), 10), "2025-02");
    EXPECT_EQ(getPeriodKey(localMs(2025, 3, 10), 10), "2025-03");
    EXPECT_EQ(getPeriodKey(localMs(2025, 1, 5), 10), "2024-12");
    EXPECT_EQ(getPeriodKey(localMs(2025, 3, 5), 31), "2025-03");
    EXPECT_EQ(getPeriodKey(localMs(2025, 3, 5), 0), "2025-03");
    // A start day of 31 falls back to 1 here, whereas the annual report reads it as 28, so the two
    // reports can put the same record in different months.
    EXPECT_EQ(normalizeTrendStartDay(31), 1);
    EXPECT_EQ(normalizeTrendStartDay(std::nullopt), 1);
    EXPECT_EQ(normalizeTrendStartDay(28), 28);

    const std::vector<TrendAccount> accounts{trendAccount(1, 1000)};
    const ledger::LedgerEntry march5 = record(0, 100, localMs(2025, 3, 5), 1, -1, -1, 0, 1);
    EXPECT_EQ(trend(accounts, AssetTrendFilter::allEffective(), {march5}, {}, {}, {{1, 10}}).points[0].key, "2025-02");
    // start day 31 in the book is read as 1
    EXPECT_EQ(trend(accounts, AssetTrendFilter::allEffective(), {march5}, {}, {}, {{1, 31}}).points[0].key, "2025-03");
    // records of two books with different start days, no current book: 1
    const ledger::LedgerEntry other = record(0, 100, localMs(2025, 4, 20), 1, -1, -1, 0, 2);
    const std::map<qint64, int> two{{1, 1}, {2, 15}};
    EXPECT_EQ(
        trend(accounts, AssetTrendFilter::allEffective(), {march5, other}, {}, {}, two, std::nullopt).points[0].key,
        "2025-03");
    // the current book known (start day 15): 15
    const auto withBook = trend(accounts, AssetTrendFilter::allEffective(), {march5, other}, {}, {}, two, 2);
    // Under start day 15, 5 March falls in the period that began on 15 February, though the
    // record's own book starts on day 1: one start day is used for the whole series.
    EXPECT_EQ(withBook.points[0].key, "2025-02");
}

TEST(AssetTrend, TransfersLoansAndIgnoredRecords)
{
    // Account 3 is a borrowed loan: its stored balance is positive, but it counts against net
    // worth.
    const std::vector<TrendAccount> accounts{trendAccount(1, 50000), trendAccount(2, 20000),
                                             trendAccount(3, 80000, 4, 100)};
    // transfer out of scope account 1 into account 2 outside a single scope
    const ledger::LedgerEntry transfer = record(2, 10000, localMs(2025, 4, 3), -1, 1, 2);
    const auto single = trend(accounts, AssetTrendFilter::singleAsset(1), {transfer});
    EXPECT_EQ(single.points[0].outflowMinor, 10000);
    EXPECT_EQ(single.points[0].inflowMinor, 0);
    // between two scope accounts: both flows, net worth unchanged
    const auto both = trend(accounts, AssetTrendFilter::category(0), {transfer});
    EXPECT_EQ(both.points[0].outflowMinor, 10000);
    EXPECT_EQ(both.points[0].inflowMinor, 10000);
    EXPECT_EQ(both.points[0].balanceMinor, 70000);
    // same source and target: only the month is marked
    const auto self =
        trend(accounts, AssetTrendFilter::singleAsset(1), {record(2, 500, localMs(2025, 4, 3), -1, 1, 1)});
    EXPECT_TRUE(self.points[0].hasData);
    EXPECT_EQ(self.points[0].outflowMinor, 0);
    // ignored types and time 0
    const auto ignored = trend(accounts, AssetTrendFilter::singleAsset(1),
                               {record(9, 500, localMs(2025, 4, 3), 1), record(13, 500, localMs(2025, 4, 3), 1),
                                record(16, 500, localMs(2025, 4, 3), 1), record(0, 500, 0, 1)});
    EXPECT_TRUE(ignored.flowRows.empty());
    // The result is the same three-point series as with no records at all, so the ignored ones do
    // not widen the range of months either, and time 0 does not drag the start back to 1970.
    EXPECT_EQ(ignored.points.size(), 3u);

    // borrowing 80000 into account 1 with the borrowed loan counted
    const ledger::LedgerEntry borrow = record(5, 80000, localMs(2025, 2, 10), -1, 3, 1);
    const auto net = trend(accounts, AssetTrendFilter::allEffective(), {borrow});
    // The loan gains as much debt as account 1 gains money, so its leg is an outflow of net worth
    // that meets the inflow. Today's net is 70000 - 80000 = -10000, and the two anchors below are
    // its liability and asset parts.
    EXPECT_EQ(net.points[0].inflowMinor, 80000);
    EXPECT_EQ(net.points[0].outflowMinor, 80000);
    EXPECT_EQ(net.points[0].balanceMinor, 50000 + 20000 - 80000);
    EXPECT_EQ(computeTrendAnchor(accounts, AssetTrendFilter::allEffective(), AssetTrendPerspective::totalLiability,
                                 cnyOnly(), false),
              80000);
    EXPECT_EQ(computeTrendAnchor(accounts, AssetTrendFilter::allEffective(), AssetTrendPerspective::totalAsset,
                                 cnyOnly(), false),
              70000);
}

TEST(AssetTrend, SettledLoanAndRecordlessDeposit)
{
    // The stored balance is 0 although the records leave 80000 open. The gap is placed at the "sa"
    // time, so August gets a step that no record explains.
    TrendAccount loan = trendAccount(3, 0, 4, 100);
    loan.status = 2;
    loan.loanInfo = QString(R"({"sa":%1})").arg(localMs(2025, 8, 3));
    const std::vector<TrendAccount> accounts{trendAccount(1, 0), loan};
    // records of the loan net to -80000 (borrowed 100000, repaid 20000)
    const std::vector<ledger::LedgerEntry> records{record(5, 100000, localMs(2025, 2, 1), -1, 3, 1),
                                                   record(7, 20000, localMs(2025, 5, 1), -1, 1, 3)};
    const auto r = trend(accounts, AssetTrendFilter::singleAsset(3), records, 2025);
    // the debt is shown until August and is 0 after
    EXPECT_EQ(r.points[7].balanceMinor, 0);
    EXPECT_TRUE(r.points[7].hasData);
    EXPECT_EQ(r.points[6].balanceMinor, 80000);
    EXPECT_EQ(r.points[4].balanceMinor, 80000);
    EXPECT_EQ(r.points[3].balanceMinor, 100000);
    EXPECT_EQ(r.points[1].balanceMinor, 100000);
    EXPECT_EQ(r.points[0].balanceMinor, 0);

    TrendAccount host = trendAccount(5, 500000);
    // Of the three deposits just the first is taken as an inflow with no record behind it: the
    // second names a source account and the third an adjusting record. Their 999 would show up in
    // the May inflow if they were counted. One arg call fills in %1 in all three places.
    host.fixedDepositInfo =
        QString(
            R"([{"money_minor":"300000","from_asset_id":-1,"update_asset_balance":true,"deposit_date":%1},)"
            R"({"money_minor":"999","from_asset_id":7,"update_asset_balance":true,"deposit_date":%1},)"
            R"({"money_minor":"999","from_asset_id":-1,"update_asset_balance":true,"adjust_record_id":"x","deposit_date":%1}])")
            .arg(localMs(2025, 5, 8));
    const auto dep = trend({host}, AssetTrendFilter::singleAsset(5), {record(0, 1000, localMs(2025, 2, 1), 5)}, 2025);
    EXPECT_EQ(dep.points[4].inflowMinor, 300000);
    EXPECT_EQ(dep.points[4].balanceMinor, 500000);
    // 500000 - 300000 = 200000 before the deposit, and the same back to February, whose own
    // expense is already in that balance.
    EXPECT_EQ(dep.points[3].balanceMinor, 200000);
    EXPECT_TRUE(dep.points[3].isCarriedForward);
    EXPECT_EQ(dep.points[1].balanceMinor, 200000);
    // Unreadable deposit data is read as no deposits, unlike unreadable links in the annual
    // report, which fail it.
    host.fixedDepositInfo = QStringLiteral("not json");
    EXPECT_TRUE(trend({host}, AssetTrendFilter::singleAsset(5), {}).flowRows.empty());
}

TEST(AssetTrend, CurrenciesSymbolsAndCreditView)
{
    // Rates are foreign units per yuan, so the balance of 10000 in USD becomes 10000 / 0.14 =
    // 71429, rounded to the nearest unit.
    const ledger::RateTable rates = ledger::RateTable::usable({{"CNY", "1"}, {"USD", "0.14"}, {"AUD", "0.2"}});
    std::vector<TrendAccount> accounts{trendAccount(1, 10000, 0, 0, "USD"), trendAccount(2, 700, 6, 0, "CNY")};
    ledger::LedgerEntry usdExpense = record(0, 1000, localMs(2025, 4, 1), 1);
    usdExpense.curr =
        ledger::CurrencySnapshot{"USD", 1000, QString("USD"), 1000, QString("CNY"), 7143, std::nullopt, std::nullopt};
    const auto original =
        trend(accounts, AssetTrendFilter::singleAsset(1), {usdExpense}, {}, {}, {{1, 1}}, 1, rates, true);
    EXPECT_EQ(original.currencySymbol, "$");
    EXPECT_EQ(original.points[0].outflowMinor, 1000);
    EXPECT_EQ(original.points[0].balanceMinor, 10000);
    const auto converted =
        trend(accounts, AssetTrendFilter::singleAsset(1), {usdExpense}, {}, {}, {{1, 1}}, 1, rates, false);
    EXPECT_EQ(converted.currencySymbol, "¥");
    EXPECT_EQ(converted.points[0].outflowMinor, 7143);
    EXPECT_EQ(converted.points[0].balanceMinor, 71429);
    // the switch on a category scope changes nothing
    EXPECT_EQ(trend(accounts, AssetTrendFilter::category(0), {}, {}, {}, {{1, 1}}, 1, rates, true).currencySymbol, "¥");
    EXPECT_TRUE(trend(accounts, AssetTrendFilter::category(6), {}).isCreditView);
    EXPECT_TRUE(trend(accounts, AssetTrendFilter::singleAsset(2), {}).isCreditView);
    EXPECT_FALSE(trend(accounts, AssetTrendFilter::singleAsset(1), {}).isCreditView);

    // Codes are trimmed and matched whatever their case, and an empty one reads as yuan. A code
    // without a known symbol becomes its own prefix, with a space to keep it off the digits.
    EXPECT_EQ(currencySymbolOf("cny"), "¥");
    EXPECT_EQ(currencySymbolOf(" JPY "), "¥");
    EXPECT_EQ(currencySymbolOf(""), "¥");
    EXPECT_EQ(currencySymbolOf("HKD"), "HK$");
    EXPECT_EQ(currencySymbolOf("EUR"), "€");
    EXPECT_EQ(currencySymbolOf("GBP"), "£");
    // other codes no longer read as yuan
    EXPECT_NE(currencySymbolOf("AUD"), "¥");
    EXPECT_FALSE(currencySymbolOf("AUD").isEmpty());
    EXPECT_EQ(currencySymbolOf("ZZZ"), "ZZZ ");
}

TEST(AssetTrend, SelectTrendAmountRules)
{
    const ledger::RateTable rates = ledger::RateTable::usable({{"CNY", "1"}, {"USD", "0.14"}});
    ledger::LedgerEntry plain = record(2, 1000, 1, -1, 1, 2);
    plain.discountMinor = 50;
    // The two flags at the end of the call pick the debt side and the transfer source; with
    // neither set, a transfer is read from its target, which receives 1000 + 50.
    EXPECT_EQ(selectTrendAmount(std::nullopt, rates, plain, "CNY"), 1050); // target side adds the discount
    EXPECT_EQ(selectTrendAmount(std::nullopt, rates, plain, "CNY", false, true), 1000);
    EXPECT_EQ(selectTrendAmount(QString("USD"), rates, plain, "CNY", false, true), 7143);

    ledger::LedgerEntry t = record(2, 1000, 1, -1, 1, 2);
    // Account and base amounts are both in yuan but differ, so the result tells which was read.
    // The target's 7100 also shows that the stored base discount of 10 is not added to an account
    // amount.
    t.curr = ledger::CurrencySnapshot{"USD",          1000, QString("CNY"), 7100,
                                      QString("CNY"), 7143, std::nullopt,   QString("10").toLongLong()};
    EXPECT_EQ(selectTrendAmount(std::nullopt, rates, t, "CNY", false, true), 7143); // source: base
    EXPECT_EQ(selectTrendAmount(std::nullopt, rates, t, "CNY"), 7100); // target: account amount
    EXPECT_EQ(selectTrendAmount(std::nullopt, rates, t, "USD", false, true), 1000);

    ledger::LedgerEntry e = record(0, 1000, 1, 1);
    e.discountMinor = 100;
    e.curr = ledger::CurrencySnapshot{"USD",        1000,         std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // An expense subtracts its discount, 1000 - 100, where a transfer target adds it, and it does
    // so before converting: 900 / 0.14 = 6429.
    EXPECT_EQ(selectTrendAmount(std::nullopt, rates, e, "USD"), 900);
    EXPECT_EQ(selectTrendAmount(std::nullopt, rates, e, "CNY"), 6429); // conv(900 USD)

    ledger::LedgerEntry loan = record(5, 1000, 1, -1, 3, 1);
    loan.curr = ledger::CurrencySnapshot{"USD",        1000,         QString("CNY"), 7143,
                                         std::nullopt, std::nullopt, std::nullopt,   std::nullopt};
    // The debt side goes by the source amount: 1000 in USD as it stands, 1000 / 0.14 = 7143 in
    // yuan.
    EXPECT_EQ(selectTrendAmount(std::nullopt, rates, loan, "CNY", true), 7143);
    EXPECT_EQ(selectTrendAmount(std::nullopt, rates, loan, "USD", true), 1000);
}

TEST(AssetTrend, FiltersAndPerspectives)
{
    TrendAccount hidden = trendAccount(1, 100);
    hidden.status = 1;
    TrendAccount grouped = trendAccount(2, 100);
    grouped.groupName = QStringLiteral("日常");
    TrendAccount notCounted = trendAccount(3, 100);
    notCounted.isEffectiveAsset = 0;
    const TrendAccount lent = trendAccount(4, 100, 4, 99);
    // allEffective turns away hidden and uncounted accounts, but singleAsset takes a hidden one
    // and customGroup an uncounted one, so a narrower scope can show accounts that the overall
    // view leaves out.
    EXPECT_FALSE(AssetTrendFilter::allEffective().matches(hidden));
    EXPECT_FALSE(AssetTrendFilter::allEffective().matches(notCounted));
    EXPECT_TRUE(AssetTrendFilter::allEffective().matches(lent));
    EXPECT_TRUE(AssetTrendFilter::singleAsset(1).matches(hidden));
    EXPECT_TRUE(AssetTrendFilter::customGroup(QStringLiteral("日常")).matches(grouped));
    EXPECT_FALSE(AssetTrendFilter::customGroup(std::nullopt).matches(grouped));
    EXPECT_TRUE(AssetTrendFilter::customGroup(std::nullopt).matches(notCounted));
    // For loans the category number may be the type, 4, or a sub-type such as 99 or 100, so one
    // filter kind serves both levels.
    EXPECT_TRUE(AssetTrendFilter::category(99).matches(lent));
    EXPECT_FALSE(AssetTrendFilter::category(100).matches(lent));
    EXPECT_TRUE(AssetTrendFilter::category(4).matches(lent));
    EXPECT_EQ(AssetTrendFilter::category(6), AssetTrendFilter::category(6));
    // The same number in another kind of filter must not compare equal, and equal filters must
    // hash alike, or a hash lookup with a filter as key would miss.
    EXPECT_FALSE(AssetTrendFilter::category(6) == AssetTrendFilter::singleAsset(6));
    EXPECT_EQ(qHash(AssetTrendFilter::allEffective()), qHash(AssetTrendFilter::allEffective()));
    EXPECT_EQ(assetTrendPerspectiveText(AssetTrendPerspective::totalAsset), "AssetTrendPerspective.totalAsset");

    const std::vector<TrendAccount> accounts{trendAccount(1, 5000), trendAccount(2, -2000, 6)};
    EXPECT_EQ(computeTrendAnchor(accounts, AssetTrendFilter::allEffective(), AssetTrendPerspective::netWorth, cnyOnly(),
                                 false),
              3000);
    EXPECT_EQ(computeTrendAnchor(accounts, AssetTrendFilter::allEffective(), AssetTrendPerspective::totalLiability,
                                 cnyOnly(), false),
              2000);
    // the credit card's debt grows back in time when it spent
    const auto liab = trend(accounts, AssetTrendFilter::allEffective(), {record(1, 1500, localMs(2025, 3, 2), 2)}, {},
                            AssetTrendPerspective::totalLiability);
    // The one record lies in March, the first point, so that point holds today's debt unchanged;
    // undoing the record would show in February, which is outside the series.
    EXPECT_EQ(liab.points[0].balanceMinor, 2000);
}

TEST(AssetTrend, SelectTrendAmountAcrossCurrencies)
{
    // USD 0.14 and EUR 0.13 per yuan, XXX unusable (rate 0), JPY without a rate.
    const ledger::RateTable rates =
        ledger::RateTable::usable({{"CNY", "1"}, {"USD", "0.14"}, {"EUR", "0.13"}, {"XXX", "0"}});
    // Amounts left out stay empty optionals, not zeros, since the rules under test choose by which
    // amounts are present. The order is source, account, base, then the discount in the base
    // currency.
    const auto snapshot = [](QString sc, qint64 sm, std::optional<QString> ac = std::nullopt,
                             std::optional<qint64> am = std::nullopt, std::optional<QString> bc = std::nullopt,
                             std::optional<qint64> bm = std::nullopt, std::optional<qint64> dbm = std::nullopt) {
        ledger::CurrencySnapshot s;
        s.sourceCurrency = std::move(sc);
        s.sourceMinor = sm;
        s.accountCurrency = std::move(ac);
        s.baseCurrency = std::move(bc);
        if (am)
            s.accountMinor = BigInt(*am);
        if (bm)
            s.baseMinor = BigInt(*bm);
        if (dbm)
            s.discountBaseMinor = BigInt(*dbm);
        return s;
    };
    // Maps to the two flags of selectTrendAmount; plain sets neither and so stands for a
    // transfer's target side as well as for ordinary records.
    enum class Side { plain, debtPrincipal, transferSource };
    struct Case {
        const char* name;
        std::optional<QString> accountCurrency;
        ledger::RecordType type;
        std::optional<qint64> discount;
        std::optional<ledger::CurrencySnapshot> curr;
        QString display;
        Side side;
        // In minor units of the display currency. A missing rate leaves the amount as it is while
        // an unusable rate gives 0, so the JPY and XXX cases must not be merged.
        qint64 expected;
    };
    // The account amount 7100 differs from 7143, which is both the base amount and 1000 / 0.14, so
    // a case that expects 7143 shows that the account amount was passed over.
    const ledger::CurrencySnapshot usdPaidInYuan = snapshot("usd", 1000, "CNY", 7100, "CNY", 7143, 10);
    // Discounts join before conversion: (1000 + 50) / 0.14 = 7500, (1000 + 300) / 0.13 = 10000. A
    // base amount already in the display currency gets the stored base discount, 7143 + 10 = 7153,
    // or the record's discount converted apart, 7692 + 13 / 0.13 = 7792. A transfer target
    // converts its account amount even when the base is in yuan, 900 / 0.13 = 6923, while an
    // expense takes the matching base, 7143. The base goes ahead of the source: 1077 / 0.14 =
    // 7693, where the source would give 7692.
    const std::vector<Case> cases{
        {"no snapshot, no account currency",
         std::nullopt,
         ledger::RecordType::expense,
         {},
         {},
         "CNY",
         Side::plain,
         1000},
        {"padded lower-case account currency converts",
         " usd ",
         ledger::RecordType::expense,
         {},
         {},
         "CNY",
         Side::plain,
         7143},
        {"display code is normalised", "USD", ledger::RecordType::expense, {}, {}, " usd", Side::plain, 1000},
        {"transfer target adds the discount before converting",
         "USD",
         ledger::RecordType::transfer,
         50,
         {},
         "CNY",
         Side::plain,
         7500},
        {"transfer source leaves the discount out",
         "USD",
         ledger::RecordType::transfer,
         50,
         {},
         "CNY",
         Side::transferSource,
         7143},
        {"negative discount is ignored", std::nullopt, ledger::RecordType::transfer, -50, {}, "CNY", Side::plain, 1000},
        {"missing rate keeps the amount", "JPY", ledger::RecordType::expense, {}, {}, "CNY", Side::plain, 1000},
        {"unusable rate gives 0", "XXX", ledger::RecordType::expense, {}, {}, "CNY", Side::plain, 0},
        {"blank snapshot source reads as no snapshot",
         "USD",
         ledger::RecordType::expense,
         {},
         snapshot("  ", 5),
         "CNY",
         Side::plain,
         7143},
        {"debt side in the source currency",
         std::nullopt,
         ledger::RecordType::borrowing,
         {},
         usdPaidInYuan,
         "USD",
         Side::debtPrincipal,
         1000},
        {"debt side converted from the source",
         std::nullopt,
         ledger::RecordType::borrowing,
         {},
         usdPaidInYuan,
         "CNY",
         Side::debtPrincipal,
         7143},
        {"transfer source in the source currency",
         std::nullopt,
         ledger::RecordType::transfer,
         {},
         usdPaidInYuan,
         "USD",
         Side::transferSource,
         1000},
        {"transfer source in the base currency",
         std::nullopt,
         ledger::RecordType::transfer,
         {},
         usdPaidInYuan,
         "CNY",
         Side::transferSource,
         7143},
        {"transfer source in the account currency",
         std::nullopt,
         ledger::RecordType::transfer,
         {},
         snapshot("EUR", 1000, "usd", 140, "CNY", 7692),
         "USD",
         Side::transferSource,
         140},
        {"transfer source from the base without a rate",
         std::nullopt,
         ledger::RecordType::transfer,
         {},
         snapshot("EUR", 1000, "usd", 140, "CNY", 7692),
         "JPY",
         Side::transferSource,
         7692},
        {"transfer source converted from the source",
         std::nullopt,
         ledger::RecordType::transfer,
         {},
         snapshot("EUR", 1000),
         "CNY",
         Side::transferSource,
         7692},
        {"transfer target in the account currency",
         std::nullopt,
         ledger::RecordType::transfer,
         {},
         usdPaidInYuan,
         "CNY",
         Side::plain,
         7100},
        {"transfer target in base plus base discount",
         std::nullopt,
         ledger::RecordType::transfer,
         {},
         snapshot("USD", 1000, " usd", 990, "CNY", 7143, 10),
         "CNY",
         Side::plain,
         7153},
        {"transfer target converted from the account",
         std::nullopt,
         ledger::RecordType::transfer,
         {},
         snapshot("USD", 1000, "EUR", 900, "CNY", 7143),
         "CNY",
         Side::plain,
         6923},
        {"transfer target in the source plus discount", std::nullopt, ledger::RecordType::transfer, 50,
         snapshot("USD", 1000, std::nullopt, std::nullopt, "CNY", 7143), "USD", Side::plain, 1050},
        {"transfer target in base plus converted discount", std::nullopt, ledger::RecordType::transfer, 13,
         snapshot("EUR", 1000, std::nullopt, std::nullopt, "CNY", 7692), "CNY", Side::plain, 7792},
        {"transfer target converted from base plus base discount",
         std::nullopt,
         ledger::RecordType::transfer,
         {},
         snapshot("EUR", 1000, std::nullopt, std::nullopt, "USD", 1077, 3),
         "CNY",
         Side::plain,
         7714},
        {"transfer target converted from source plus discount", std::nullopt, ledger::RecordType::transfer, 300,
         snapshot("EUR", 1000), "CNY", Side::plain, 10000},
        {"expense in the account currency",
         std::nullopt,
         ledger::RecordType::expense,
         {},
         usdPaidInYuan,
         "CNY",
         Side::plain,
         7100},
        {"expense in the lower-case base currency",
         std::nullopt,
         ledger::RecordType::expense,
         {},
         snapshot("USD", 1000, "EUR", 900, "cny", 7143),
         "CNY",
         Side::plain,
         7143},
        {"borrowing converted from the account",
         std::nullopt,
         ledger::RecordType::borrowing,
         {},
         snapshot("CNY", 7000, "EUR", 1000, "CNY", 7000),
         "USD",
         Side::plain,
         1077},
        {"borrowing converted from the base",
         std::nullopt,
         ledger::RecordType::borrowing,
         {},
         snapshot("EUR", 1000, std::nullopt, std::nullopt, "CNY", 7692),
         "USD",
         Side::plain,
         1077},
        {"borrowing converted from the source",
         std::nullopt,
         ledger::RecordType::borrowing,
         {},
         snapshot("EUR", 1000),
         "USD",
         Side::plain,
         1077},
        {"expense in the source less discount", std::nullopt, ledger::RecordType::expense, 100, snapshot("USD", 1000),
         "usd", Side::plain, 900},
        {"expense converted from the source less discount", std::nullopt, ledger::RecordType::expense, 100,
         snapshot("EUR", 1000), "CNY", Side::plain, 6923},
        {"expense converted from the base",
         std::nullopt,
         ledger::RecordType::expense,
         {},
         snapshot("EUR", 1000, std::nullopt, std::nullopt, "USD", 1077),
         "CNY",
         Side::plain,
         7693},
        {"expense source without a rate",
         std::nullopt,
         ledger::RecordType::expense,
         {},
         snapshot("JPY", 1000),
         "CNY",
         Side::plain,
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ledger::LedgerEntry r = record(ledger::recordTypeCode(c.type), 1000, 1, 1, 2, 3);
        if (c.discount)
            r.discountMinor = BigInt(*c.discount);
        if (c.curr)
            giveSnapshot(r, *c.curr);
        EXPECT_EQ(selectTrendAmount(c.accountCurrency, rates, r, c.display, c.side == Side::debtPrincipal,
                                    c.side == Side::transferSource),
                  c.expected);
    }
}

TEST(AssetTrend, BillingMonthsAcrossMidnightTimeChanges)
{
    // São Paulo skipped its midnight on 2018-11-04 (00:00 became 01:00) and
    // ran 23:00–23:59 of 2019-02-16 twice; start day 4 and 17 put a billing
    // month boundary on each change.
    zm::test::ScopedTimeZone zone("America/Sao_Paulo");
    // Records are placed by UTC instant because local times are ambiguous here: midnight of 4
    // November does not exist and 23:30 on 16 February happens twice.
    const auto utc = [](int y, int m, int d, int h, int mi, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
    };
    const std::vector<TrendAccount> accounts{trendAccount(1, 100000)};
    struct Boundary {
        int startDay;
        std::vector<ledger::LedgerEntry> records;
        std::vector<std::pair<QString, qint64>> outflows; // month key, outflow
    };
    // The clock is at UTC-3 before the first change and UTC-2 after it, so 02:59:59.999 UTC is the
    // last instant of the 3rd and one millisecond later it is 01:00. The outflows are powers of
    // ten, so a sum such as 1100 names the records it holds: both 23:30 records fall in the month
    // before the boundary.
    const std::vector<Boundary> boundaries{
        {4,
         {record(0, 1, utc(2018, 11, 4, 2, 59, 59, 999), 1), // 23:59:59.999 on the 3rd
          record(0, 10, utc(2018, 11, 4, 3, 0), 1)}, // 01:00 on the 4th, its first instant
         {{"2018-10", 1}, {"2018-11", 10}}},
        {17,
         {record(0, 100, utc(2019, 2, 17, 1, 30), 1), // 23:30 on the 16th, summer time
          record(0, 1000, utc(2019, 2, 17, 2, 30), 1), // 23:30 on the 16th again
          record(0, 10000, utc(2019, 2, 17, 3, 0), 1)}, // midnight of the 17th
         {{"2019-01", 1100}, {"2019-02", 10000}}},
    };
    for (const Boundary& b : boundaries) {
        SCOPED_TRACE(b.startDay);
        for (const bool newestFirst : {false, true}) {
            // Each pass works on its own copy in one of the two orders, since the split into
            // months must not depend on how the records arrive.
            std::vector<ledger::LedgerEntry> records = b.records;
            if (newestFirst)
                std::reverse(records.begin(), records.end());
            const auto r = trend(accounts, AssetTrendFilter::allEffective(), records, {}, {}, {{1, b.startDay}});
            for (const auto& [key, outflow] : b.outflows) {
                const auto p =
                    std::find_if(r.points.begin(), r.points.end(), [&](const TrendPoint& x) { return x.key == key; });
                ASSERT_NE(p, r.points.end()) << key.toStdString();
                EXPECT_EQ(p->outflowMinor, outflow) << key.toStdString();
            }
        }
    }
}

TEST(AssetTrend, StartDayOfRecordsInBooksWithoutARow)
{
    // A book without a start-day row counts as day 1, beside books that
    // start on day 1 (31 reads as 1) and beside a book that starts on the 10th.
    const std::vector<TrendAccount> accounts{trendAccount(1, 1000)};
    const ledger::LedgerEntry march5InBook7 = record(0, 100, localMs(2025, 3, 5), 1, -1, -1, 0, 7);
    const ledger::LedgerEntry march5InBook1 = record(0, 100, localMs(2025, 3, 5), 1, -1, -1, 0, 1);
    struct Case {
        std::map<qint64, int> startDays;
        std::vector<ledger::LedgerEntry> records;
        std::optional<qint64> currentBook;
        QString firstKey;
    };
    // The records come first: if their books agree on a day, it holds even against the current
    // book, which is why book 7's record stays in March beside a current book with day 10. The
    // current book decides once the records disagree; then 5 March lies before the 10th and the
    // first key is February. In the last case the records have one day, 10, and no current book is
    // needed.
    const std::vector<Case> cases{
        {{{1, 31}}, {march5InBook7}, 1, "2025-03"},
        {{}, {march5InBook7}, std::nullopt, "2025-03"},
        {{{1, 10}}, {march5InBook7}, 1, "2025-03"}, // the records' one day: 1
        {{{1, 10}}, {march5InBook7, march5InBook1}, 1, "2025-02"}, // days 1 and 10: the current book's
        {{{1, 10}}, {march5InBook1}, std::nullopt, "2025-02"},
    };
    for (const Case& c : cases) {
        const auto r = trend(accounts, AssetTrendFilter::allEffective(), c.records, {}, {}, c.startDays, c.currentBook);
        EXPECT_EQ(r.points[0].key, c.firstKey);
    }
}
