/*
 * Tests the way from ledger entries to category statistics. processCategoryEntry decides whether
 * an entry counts, on which side and with what amount; aggregateCategoryStats builds rows, shares,
 * the daily average, the change against the last period and the trend buckets from what counts.
 * The helpers fix the category tree, the period of March 2025 and the current time, so a test
 * mostly states its entries. Money is in hundredths and shares are in basis points, with 10000 for
 * the whole.
 */
#include "domain/stats/category_stats.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::stats;
using zm::test::localMs;

namespace {

// Defaults to noon on 10 March 2025, which lies inside kMarch, and to no category, written as -1.
// rel is the JSON text of the entry's relations and may be null.
ledger::LedgerEntry statsEntry(int type, qint64 money, qint64 cat = -1, int subType = -1, const char* rel = nullptr,
                               qint64 time = localMs(2025, 3, 10, 12))
{
    // Gives each entry its own recordId, so a test can tell entries apart. The count runs on
    // across tests, so ids should be read from the entry, not written out in an expectation.
    static int counter = 0;
    ledger::LedgerEntry e;
    e.recordId = QStringLiteral("r") + QString::number(++counter);
    e.recordTime = time;
    e.type = ledger::recordTypeOf(type);
    e.subType = subType;
    e.moneyMinor = money;
    e.recordCatId = cat;
    if (rel)
        e.relations = ledger::RecordRelations::parse(QString::fromUtf8(rel));
    return e;
}

// Reduces a bill to side and amount so that it compares in one line. An entry that does not count
// stays nullopt.
std::optional<std::pair<StatDimension, BigInt>> billOf(const ledger::LedgerEntry& e, bool includeExcludeBudget = true)
{
    const auto bill = processCategoryEntry(e, includeExcludeBudget);
    if (!bill)
        return std::nullopt;
    return std::pair{bill->dimension, bill->amountMinor};
}

const auto kExpense = StatDimension::expense;
const auto kIncome = StatDimension::income;

// 11 and 12 sit below 1, while 50 names a parent, 99, that is not in the map. A test can also use
// an id that is missing here, such as 77, to get an unknown category.
std::map<qint64, CategoryMeta> metas()
{
    return {
        {1, {1, "餐饮", "food", 0, -1, 0}}, {11, {11, "午餐", "lunch", 0, 1, 0}}, {12, {12, "晚餐", "dinner", 0, 1, 1}},
        {2, {2, "交通", "car", 0, -1, 1}},  {3, {3, "购物", "bag", 0, -1, 2}},    {50, {50, "孤儿", "x", 0, 99, 0}},
    };
}

const ledger::BillingPeriod kMarch = ledger::BillingPeriod::starting(2025, 3, 1);
// This is 30 April, after the whole period, so March counts as over unless a test passes a time of
// its own.
const qint64 kEndOfMarch = localMs(2025, 4, 30);

CategoryStatsResult aggregate(const std::vector<ledger::LedgerEntry>& entries, CategoryStatsOptions options = {})
{
    // Filled in when a test left it open, so tests that set other options still run at the fixed
    // time.
    if (!options.nowMs)
        options.nowMs = kEndOfMarch;
    return aggregateCategoryStats(metas(), kExpense, SharedLedgerEntries(entries), true, kMarch, StatRangeKind::month,
                                  options);
}

} // namespace

TEST(CategoryStats, WhichEntriesCountAndHowMuch)
{
    // Refunds of 30.00 and 130.00, written as text in minor units, to be set against an expense of
    // 100.00.
    const char* refunds30 = R"({"lrefundi":{"rfbinfo":[{"lbid":"a","lbm":"3000"}]}})";
    const char* refunds130 = R"({"lrefundi":{"rfbinfo":[{"lbid":"a","lbm":"13000"}]}})";
    EXPECT_EQ(billOf(statsEntry(0, 10000, -1, -1, refunds30)), std::pair(kExpense, BigInt(7000)));
    // A refund larger than the expense turns the bill over: 13000 - 10000 leaves 3000 on the
    // income side, with no discount reported.
    const auto over = processCategoryEntry(statsEntry(0, 10000, -1, -1, refunds130), true);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->dimension, kIncome);
    EXPECT_EQ(over->amountMinor, 3000);
    EXPECT_EQ(over->discountMinor, 0);

    const auto reimb = [](const char* amount) {
        return QString(R"({"lreimbursei":{"ribinfo":[{"lbid":"b","lbm":"%1"}]}})").arg(amount).toStdString();
    };
    // Type 3 does not count until money has come back. Then the rest is what matters: 10000 - 4000
    // leaves an expense of 6000, an exact match leaves no bill, and 12000 leaves 2000 as income.
    EXPECT_EQ(billOf(statsEntry(3, 10000)), std::nullopt);
    EXPECT_EQ(billOf(statsEntry(3, 10000, -1, -1, reimb("4000").c_str())), std::pair(kExpense, BigInt(6000)));
    EXPECT_EQ(billOf(statsEntry(3, 10000, -1, -1, reimb("10000").c_str())), std::nullopt);
    EXPECT_EQ(billOf(statsEntry(3, 10000, -1, -1, reimb("12000").c_str())), std::pair(kIncome, BigInt(2000)));

    // A negative amount linked by rfobid does not count by itself, whereas the plain -800 at the
    // end of this group counts as a negative expense.
    EXPECT_EQ(billOf(statsEntry(0, -500, -1, -1, R"({"lrefundi":{"rfobid":"x"}})")), std::nullopt);
    EXPECT_EQ(billOf(statsEntry(2, 500)), std::nullopt);
    EXPECT_EQ(billOf(statsEntry(15, 500)), std::nullopt);
    // excludeExIn keeps an entry out even when budget-excluded entries are let in. excludeBudget
    // does so when the second argument is false.
    ledger::LedgerEntry excluded = statsEntry(0, 500);
    excluded.excludeExIn = true;
    EXPECT_EQ(billOf(excluded), std::nullopt);
    ledger::LedgerEntry budgetExcluded = statsEntry(0, 500);
    budgetExcluded.excludeBudget = true;
    EXPECT_EQ(billOf(budgetExcluded, true), std::pair(kExpense, BigInt(500)));
    EXPECT_EQ(billOf(budgetExcluded, false), std::nullopt);

    EXPECT_EQ(billOf(statsEntry(12, -500)), std::nullopt);
    // With an installment text set, the same type 12 amount does count, and it keeps its sign.
    ledger::LedgerEntry instFee = statsEntry(12, -500);
    instFee.installment = QStringLiteral("3-2");
    EXPECT_EQ(billOf(instFee), std::pair(kExpense, BigInt(-500)));
    // For type 4 the subtype decides: 1 gives income with the sign turned, 2 gives no bill.
    EXPECT_EQ(billOf(statsEntry(4, -5000, -1, 1)), std::pair(kIncome, BigInt(5000)));
    EXPECT_EQ(billOf(statsEntry(4, -5000, -1, 2)), std::nullopt);
    EXPECT_EQ(billOf(statsEntry(0, -800)), std::pair(kExpense, BigInt(-800)));

    // amounts and discounts in the target currency from the snapshot
    ledger::LedgerEntry usd = statsEntry(0, 1000);
    usd.discountMinor = 100;
    usd.curr =
        ledger::CurrencySnapshot{"USD", 1000, QString("USD"), 1000, QString("CNY"), 7143, std::nullopt, BigInt(714)};
    // The converted amount is taken from the snapshot as it stands. The discount of 714 is
    // reported beside 7143, not subtracted from it.
    const auto cny = processCategoryEntry(usd, true);
    EXPECT_EQ(cny->amountMinor, 7143);
    EXPECT_EQ(cny->discountMinor, 714);
    // With the entry's own currency as the target the snapshot's conversion plays no part and the
    // discount comes off: 1000 - 100 = 900.
    EXPECT_EQ(processCategoryEntry(usd, true, "USD")->amountMinor, 900);
}

TEST(CategoryStats, RowsDirectRowsAndShares)
{
    // parent direct 10.00 and one sub-category 30.00
    const auto a = aggregate({statsEntry(0, 1000, 1), statsEntry(0, 3000, 11)});
    // Category 11 is folded into its parent, so a single row holds 1000 + 3000.
    ASSERT_EQ(a.rows.size(), 1u);
    const CategoryRowItem& food = a.rows[0];
    EXPECT_TRUE(food.isTopLevel);
    EXPECT_EQ(food.moneyMinor, 4000);
    EXPECT_EQ(food.ratioBasisPoints, 10000);
    // The parent's own bills appear as an extra child row, so the children add up to the parent.
    // Their shares are measured against it: 1000 of 4000 is 2500, and 3000 of 4000 is 7500.
    ASSERT_EQ(food.children.size(), 2u);
    EXPECT_TRUE(food.children[0].isDirect);
    EXPECT_EQ(food.children[0].name, "餐饮直属");
    EXPECT_EQ(food.children[0].ratioBasisPoints, 2500);
    EXPECT_EQ(food.children[1].categoryId, 11);
    EXPECT_EQ(food.children[1].ratioBasisPoints, 7500);
    EXPECT_EQ(food.children[1].parentId, 1);
    // the direct row stays first even when it is the larger
    const auto b = aggregate({statsEntry(0, 5000, 1), statsEntry(0, 1000, 11)});
    EXPECT_TRUE(b.rows[0].children[0].isDirect);
    // only direct bills: no children
    EXPECT_TRUE(aggregate({statsEntry(0, 5000, 1)}).rows[0].children.empty());

    // thirds: 3333 each, not redistributed
    const auto thirds = aggregate({statsEntry(0, 100, 1), statsEntry(0, 100, 2), statsEntry(0, 100, 3)});
    // The shares add up to 9999 here, so code that uses them cannot count on a sum of 10000.
    for (const auto& row : thirds.rows)
        EXPECT_EQ(row.ratioBasisPoints, 3333);

    // uncategorised 30.00 and one category 70.00
    const auto u = aggregate({statsEntry(0, 3000, -1), statsEntry(0, 7000, 2), statsEntry(0, 1, 77)});
    // Category 77 is not in the map, so its 1 joins the entry without a category: 3001 from two
    // bills.
    ASSERT_TRUE(u.uncategorized);
    EXPECT_EQ(u.uncategorized->moneyMinor, 3001);
    EXPECT_EQ(u.uncategorized->count, 2);
    const auto u2 = aggregate({statsEntry(0, 3000, -1), statsEntry(0, 7000, 2)});
    // The rows and the uncategorised part share one base, 3000 and 7000 of 10000. The flat rows
    // leave uncategorised money out, so there 7000 is the whole.
    EXPECT_EQ(u2.uncategorized->ratioBasisPoints, 3000);
    EXPECT_EQ(u2.uncategorized->ratioText(), "30.00%");
    EXPECT_EQ(u2.rows[0].ratioBasisPoints, 7000);
    EXPECT_EQ(u2.flatRows[0].ratioBasisPoints, 10000);
    EXPECT_EQ(u2.flatTotalMinor, 7000);

    // bills cancelling out (+10.00 and -10.00): the positive row holds the
    // whole positive base, the negative and the empty uncategorised row 0
    const auto zero = aggregate({statsEntry(0, 1000, 2), statsEntry(0, -1000, 3), statsEntry(0, 0, -1)});
    // With a total of 0 the shares cannot be taken from the total, which would divide by zero.
    EXPECT_EQ(zero.totalMinor, 0);
    ASSERT_EQ(zero.rows.size(), 2u);
    EXPECT_EQ(zero.rows[0].categoryId, 2);
    EXPECT_EQ(zero.rows[0].ratioBasisPoints, 10000);
    EXPECT_EQ(zero.rows[1].ratioBasisPoints, 0);
    ASSERT_EQ(zero.flatRows.size(), 2u);
    EXPECT_EQ(zero.flatRows[0].ratioBasisPoints, 10000);
    EXPECT_EQ(zero.flatRows[1].ratioBasisPoints, 0);
    EXPECT_EQ(zero.uncategorized->ratioBasisPoints, 0);
    EXPECT_EQ(zero.uncategorized->ratioText(), "0.00%");

    // an orphaned sub-category stands as a top-level group; flat rows
    const auto mixed =
        aggregate({statsEntry(0, 500, 50), statsEntry(0, 2000, 12), statsEntry(0, 1000, 11), statsEntry(0, 300, 2)});
    // Rows go by amount, largest first: 2000 + 1000 for category 1, then 500, then 300. The
    // children follow the same order, so 12 comes before 11.
    ASSERT_EQ(mixed.rows.size(), 3u);
    EXPECT_EQ(mixed.rows[0].categoryId, 1);
    EXPECT_EQ(mixed.rows[0].children[0].categoryId, 12);
    EXPECT_EQ(mixed.rows[1].categoryId, 50);
    // Without the hierarchy the sub-categories stand by themselves: 2000, 1000, 500 and 300 make
    // 3800.
    ASSERT_EQ(mixed.flatRows.size(), 4u);
    EXPECT_EQ(mixed.flatRows[0].categoryId, 12);
    EXPECT_EQ(mixed.flatRows[3].categoryId, 2);
    EXPECT_EQ(mixed.flatTotalMinor, 3800);
    EXPECT_EQ(mixed.count, 4);
    EXPECT_EQ(mixed.bills.size(), 4u);
}

TEST(CategoryStats, BillsNameTheirEntryInAnyCopyOfTheResult)
{
    // the transfer and the income do not count, so bill positions and entry
    // positions differ
    std::optional<CategoryStatsResult> original =
        aggregate({statsEntry(2, 700, 1), statsEntry(0, 1000, 11), statsEntry(1, 50, 1), statsEntry(0, 3000, 2),
                   statsEntry(0, 200, 1)});
    const CategoryStatsResult copy = *original;
    // The ids are read now because original is gone by the time they are compared.
    const QString lunchId = (*original->entries)[1].recordId;
    const QString carId = (*original->entries)[3].recordId;
    // Destroys the source before its copy is used. A bill holds an index and is resolved through
    // the result it is asked of, so it must not depend on the object it was first built in.
    original.reset();

    std::vector<std::size_t> indexes;
    for (const CategoryBill& bill : copy.bills)
        indexes.push_back(bill.entryIndex);
    // Entries 0 and 2 give no bill on the expense side, which leaves positions 1, 3 and 4.
    EXPECT_EQ(indexes, (std::vector<std::size_t>{1, 3, 4}));
    ASSERT_EQ(copy.rows.size(), 2u);
    ASSERT_EQ(copy.rows[0].bills.size(), 1u);
    // Category 2 leads with 3000 against 1200 for category 1, so it is row 0.
    EXPECT_EQ(copy.entryOf(copy.rows[0].bills[0]).recordId, carId);
    for (const CategoryRowItem& child : copy.rows[1].children) {
        for (const CategoryBill& bill : child.bills) {
            const StatEntry& entry = copy.entryOf(bill);
            // This also holds for the direct row, which carries the id of its parent category.
            EXPECT_EQ(entry.recordCatId, child.categoryId);
            EXPECT_EQ(BigInt(entry.moneyMinor), bill.amountMinor);
        }
    }
    // The direct row comes first, so sub-category 11 is the second child.
    EXPECT_EQ(copy.entryOf(copy.rows[1].children[1].bills[0]).recordId, lunchId);
}

TEST(CategoryStats, AveragesChangesAndFormatting)
{
    // The current day counts as elapsed, so on 3 March 1000 is spread over 3 days and gives 333.
    // On the 6th, 1000 / 6 is 166.67 and gives 167, so the average is rounded, not cut off.
    const auto r = aggregate({statsEntry(0, 1000, 2)}, {std::nullopt, localMs(2025, 3, 3, 9)});
    EXPECT_EQ(r.elapsedDays, 3);
    EXPECT_EQ(r.dailyAverageMinor, 333);
    EXPECT_EQ(aggregate({statsEntry(0, 1000, 2)}, {std::nullopt, localMs(2025, 3, 6, 9)}).dailyAverageMinor, 167);
    // A current time before the period gives an average of 0 instead of a division by no days.
    EXPECT_EQ(aggregate({statsEntry(0, 1000, 2)}, {std::nullopt, localMs(2025, 2, 6, 9)}).dailyAverageMinor, 0);

    // There is no change figure when the last period was not passed in, nor when it was passed in
    // empty: nothing exists to divide by.
    EXPECT_FALSE(aggregate({statsEntry(0, 25000, 2)}).changeBasisPoints);
    EXPECT_FALSE(aggregate({statsEntry(0, 25000, 2)},
                           {.lastPeriodEntries = std::vector<ledger::LedgerEntry>{}, .nowMs = std::nullopt})
                     .changeBasisPoints);
    // The earlier sum is the base: (25000 - 20000) / 20000 is 2500 basis points, and (200 - 300) /
    // 300 is -3333.
    EXPECT_EQ(aggregate({statsEntry(0, 25000, 2)},
                        {.lastPeriodEntries = std::vector{statsEntry(0, 20000, 2)}, .nowMs = std::nullopt})
                  .changeBasisPoints,
              2500);
    EXPECT_EQ(aggregate({statsEntry(0, 200, 2)},
                        {.lastPeriodEntries = std::vector{statsEntry(0, 300, 2)}, .nowMs = std::nullopt})
                  .changeBasisPoints,
              -3333);

    EXPECT_EQ(formatBasisPoints(1234), "12.34%");
    EXPECT_EQ(formatBasisPoints(5), "0.05%");
    // The whole part is 0 here, so the sign has to be written separately or it would be lost.
    EXPECT_EQ(formatBasisPoints(-5), "-0.05%");
    EXPECT_EQ(formatBasisPoints(0), "0.00%");
    EXPECT_EQ(formatBasisPoints(10000), "100.00%");
    EXPECT_EQ(formatSignedTenthsPercentFromBasisPoints(1234), "+12.3%");
    EXPECT_EQ(formatSignedTenthsPercentFromBasisPoints(-1234), "-12.3%");
    // Rounding to a tenth comes before the sign: 4 and -4 both become 0.0% without one, while 5
    // rounds up to +0.1%.
    EXPECT_EQ(formatSignedTenthsPercentFromBasisPoints(4), "0.0%");
    EXPECT_EQ(formatSignedTenthsPercentFromBasisPoints(-2), "0.0%");
    EXPECT_EQ(formatSignedTenthsPercentFromBasisPoints(-4), "0.0%");
    EXPECT_EQ(formatSignedTenthsPercentFromBasisPoints(5), "+0.1%");
}

TEST(CategoryStats, TrendBucketsAndTukeyCapping)
{
    // No entries are needed, as the buckets are laid out from the period and the range kind.
    const auto buckets = generateTrendBuckets({}, {}, kMarch, StatRangeKind::month, OutlierSmoothing::none);
    ASSERT_EQ(buckets.size(), 31u);
    EXPECT_EQ(buckets[4].label, "03-05");
    // Neighbouring buckets meet without gap or overlap: an end is the last millisecond of its day.
    EXPECT_EQ(buckets[0].end.toMSecsSinceEpoch() + 1, buckets[1].start.toMSecsSinceEpoch());

    // The 10 does not shift the buckets, which cover the calendar months from 1 January to 31
    // December.
    const auto year = generateTrendBuckets({}, {}, ledger::BillingPeriod::year(2025, 10), StatRangeKind::year,
                                           OutlierSmoothing::none);
    ASSERT_EQ(year.size(), 12u);
    EXPECT_EQ(year[2].label, "3月");
    EXPECT_EQ(year[0].start, zm::test::localDt(2025, 1, 1));
    EXPECT_EQ(year[11].end, zm::test::localDt(2025, 12, 31, 23, 59, 59, 999));

    // A long custom range is split into months: 20 November to 3 February touches four, so it
    // gives four buckets. The 18 days in May stay one bucket per day.
    const auto longCustom =
        generateTrendBuckets({}, {}, ledger::BillingPeriod::custom(QDate(2024, 11, 20), QDate(2025, 2, 3)),
                             StatRangeKind::custom, OutlierSmoothing::none);
    ASSERT_EQ(longCustom.size(), 4u);
    EXPECT_EQ(longCustom[0].label, "11月");
    EXPECT_EQ(longCustom[3].label, "2月");
    EXPECT_EQ(generateTrendBuckets({}, {}, ledger::BillingPeriod::custom(QDate(2025, 5, 3), QDate(2025, 5, 20)),
                                   StatRangeKind::custom, OutlierSmoothing::none)
                  .size(),
              18u);

    // amounts land in their day, both ends of a bucket included
    const auto r = aggregate({statsEntry(0, 100, 2, -1, nullptr, localMs(2025, 3, 2)),
                              statsEntry(0, 200, 2, -1, nullptr, localMs(2025, 3, 2, 23, 59, 59, 999)),
                              statsEntry(0, 400, 2, -1, nullptr, localMs(2025, 3, 3))});
    // The first and last millisecond of 2 March both land in its bucket, 100 + 200, while midnight
    // of the 3rd belongs to the next one.
    EXPECT_EQ(r.trendBuckets[1].amountMinor, 300);
    EXPECT_EQ(r.trendBuckets[2].amountMinor, 400);

    // Smoothing may change displayMinor but not amountMinor. Both start out equal, so a difference
    // afterwards comes from capping.
    const auto withAmounts = [](std::vector<qint64> amounts) {
        std::vector<TrendBucket> list;
        for (qint64 a : amounts) {
            TrendBucket b;
            b.amountMinor = a;
            b.displayMinor = a;
            list.push_back(b);
        }
        return list;
    };
    // A single extreme value is not enough by itself: in this short, spread-out series nothing is
    // capped.
    const auto notCapped = applyTukeySmoothing(withAmounts({10, 20, 0, 30, 40, 1000}), OutlierSmoothing::primary);
    for (const auto& b : notCapped)
        EXPECT_FALSE(b.isCapped);
    // The many equal values put both quartiles at 10, so their distance is 0 and 1000 lies beyond
    // the fence. It is then shown as 10 while the true amount stays 1000. The zero and the
    // negative amount do not disturb this, and -5 is shown as it is.
    const auto capped =
        applyTukeySmoothing(withAmounts({10, 10, 10, 10, 10, 10, 10, 1000, 0, -5}), OutlierSmoothing::primary);
    EXPECT_TRUE(capped[7].isCapped);
    EXPECT_EQ(capped[7].displayMinor, 10);
    EXPECT_EQ(capped[7].amountMinor, 1000);
    EXPECT_EQ(capped[9].displayMinor, -5);
    EXPECT_FALSE(capped[0].isCapped);
    // Three positive amounts are too thin a basis here, so even 1000 among tens is left uncapped.
    const auto few = applyTukeySmoothing(withAmounts({10, 10, 1000, 0}), OutlierSmoothing::primary);
    EXPECT_FALSE(few[2].isCapped);
    EXPECT_FALSE(
        applyTukeySmoothing(withAmounts({10, 10, 10, 10, 10, 10, 10, 1000}), OutlierSmoothing::none)[7].isCapped);
    // the stronger fence: Q3 + 3 × IQR
    const auto strong = applyTukeySmoothing(withAmounts({10, 20, 30, 40, 1000}), OutlierSmoothing::strong);
    EXPECT_FALSE(strong[4].isCapped);
    const auto strongCapped =
        applyTukeySmoothing(withAmounts({10, 20, 30, 40, 50, 60, 5000}), OutlierSmoothing::strong);
    // The capped value is shown as 40, the middle one of the seven amounts, and not as the fence
    // itself.
    EXPECT_TRUE(strongCapped[6].isCapped);
    EXPECT_EQ(strongCapped[6].displayMinor, 40);
}
