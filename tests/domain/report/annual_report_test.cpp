/*
 * Checks the yearly report by building small record lists in memory, running computeAnnualReport
 * over them with a month start day and a year, and comparing the result with sums worked out by
 * hand. Records come from annualItem; links to refunds and reimbursements are given as JSON text,
 * which the report nets against the amount. Amounts are whole minor units, so 10000 reads as
 * 100.00. The last test also feeds annualLinkedTotal directly with links in several currencies.
 */
#include "domain/report/annual_report.h"

#include "core/failure.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::report;
using zm::test::localMs;

namespace {

// A null catName, asset or rel leaves the matching field at its default, which is how the tests
// get a record without a category name, an asset or links. The default arguments make an ordinary
// cash meal, so a test spells out just what it varies.
AnnualRecordItem annualItem(const char* id, int type, qint64 money, qint64 time, qint64 cat = 1,
                            const char* catName = "餐饮", const char* asset = "现金", int subType = -1,
                            const char* rel = nullptr)
{
    AnnualRecordItem r;
    r.entry.recordId = QString::fromUtf8(id);
    r.entry.type = ledger::recordTypeOf(type);
    r.entry.subType = subType;
    r.entry.moneyMinor = money;
    r.entry.recordTime = time;
    r.categoryId = cat;
    if (catName)
        r.categoryName = QString::fromUtf8(catName);
    if (asset)
        r.assetName = QString::fromUtf8(asset);
    if (rel)
        r.entry.relations = ledger::RecordRelations::parse(QString::fromUtf8(rel));
    return r;
}

} // namespace

TEST(AnnualReport, EmptyYear)
{
    // The one record lies in 2023, so the report is that of a year with no data. The twelve months
    // must still be there, numbered 1 to 12, so they can be indexed without checking for gaps.
    const AnnualReportResult r =
        computeAnnualReport(std::vector<AnnualRecordItem>{annualItem("x", 0, 100, localMs(2023, 5, 1))}, 1, 2025);
    ASSERT_EQ(r.months.size(), 12u);
    for (int m = 0; m < 12; ++m) {
        EXPECT_EQ(r.months[m].month, m + 1);
        EXPECT_EQ(r.months[m].year, 2025);
        EXPECT_EQ(r.months[m].expenseMinor, 0);
    }
    EXPECT_EQ(r.totalIncomeMinor, 0);
    EXPECT_EQ(r.activeDays, 0);
    EXPECT_TRUE(r.expenseCategories.empty());
    // With nothing counted, each of these is an empty optional rather than a zero that could be
    // read as a real value; the plain amounts beside them stay 0.
    EXPECT_FALSE(r.maxExpenseRecord || r.maxIncomeRecord || r.peakExpenseMonth || r.peakIncomeMonth || r.busiestDay
                 || r.topAsset);
    EXPECT_EQ(r.peakExpenseMinor, 0);
    EXPECT_EQ(r.busiestDayCount, 0);
    EXPECT_EQ(r.discountTotalMinor, 0);
    EXPECT_EQ(r.savingsRate(), 0.0);
}

TEST(AnnualReport, HandComputedYearWithRefundsReimbursementsAndSavingsRate)
{
    // Newest first, as the query delivers them.
    AnnualRecordItem discounted = annualItem("d", 0, 5000, localMs(2025, 11, 2, 9), 2, "购物", "信用卡");
    // The discount goes into discountTotalMinor and is not taken off the expense: November is
    // still expected at the full 5000, not 4700.
    discounted.entry.discountMinor = 300;
    std::vector<AnnualRecordItem> records{
        // a refund of "e1" made the next year: outside, and counts nowhere anyway
        annualItem("rf3", 0, -500, localMs(2026, 1, 3), 1, "餐饮", "现金", -1, R"({"lrefundi":{"rfobid":"e1"}})"),
        annualItem("sal12", 1, 1000000, localMs(2025, 12, 10), 9, "工资", "银行卡"),
        discounted,
        annualItem("rb", 3, 50000, localMs(2025, 8, 1), 3, "差旅", "银行卡", -1,
                   R"({"lreimbursei":{"ribinfo":[{"lbid":"q1","lbm":"30000"}]}})"),
        annualItem("pending", 3, 80000, localMs(2025, 7, 1), 3, "差旅", "银行卡"),
        annualItem("tr", 2, 999999, localMs(2025, 6, 1), -1, nullptr, "银行卡"),
        annualItem("loan", 5, 300000, localMs(2025, 6, 1), -1, nullptr, "银行卡", 1),
        annualItem("over", 0, 10000, localMs(2025, 5, 20), 1, "餐饮", "现金", -1,
                   R"({"lrefundi":{"rfbinfo":[{"lbid":"x","lbm":"12000"}]}})"),
        annualItem("rf2", 0, -1000, localMs(2025, 3, 2), 1, "餐饮", "现金", -1, R"({"lrefundi":{"rfobid":"e1"}})"),
        annualItem("e2", 0, 10000, localMs(2025, 3, 1, 10), 4, nullptr, nullptr),
        annualItem("rf1", 0, -2000, localMs(2025, 2, 20), 1, "餐饮", "现金", -1, R"({"lrefundi":{"rfobid":"e1"}})"),
        annualItem("e1", 0, 10000, localMs(2025, 1, 15), 1, "餐饮", "现金", -1,
                   R"({"lrefundi":{"rfbinfo":[{"lbid":"rf1","lbm":"2000"},{"lbid":"rf2","lbm":"1000"}]}})"),
        annualItem("sal1", 1, 1000000, localMs(2025, 1, 10), 9, "工资", "银行卡"),
    };
    // 777777 would be the year's largest expense and would make April the peak month, so a failure
    // to honour excludeExIn shows up in several of the checks below.
    AnnualRecordItem hidden = annualItem("hidden", 0, 777777, localMs(2025, 4, 1));
    hidden.entry.excludeExIn = true;
    records.push_back(hidden);

    const AnnualReportResult r = computeAnnualReport(records, 1, 2025);
    // months: Jan 10000.00 income, 70.00 expense (100 - 20 - 10); Mar 100.00;
    // May over-refund gives 20.00 income; Jun borrowing counts by sub-type as
    // income 3000.00 in the buckets only; Aug reimbursable 200.00 left open;
    // Nov 50.00; Dec 10000.00 income.
    EXPECT_EQ(r.months[0].incomeMinor, 1000000);
    // Refunds are netted in the month of the purchase, not of the refund: both rows linked to e1
    // lower January, and the negative records rf1 and rf2 leave February and March alone.
    EXPECT_EQ(r.months[0].expenseMinor, 7000);
    EXPECT_EQ(r.months[2].expenseMinor, 10000);
    EXPECT_EQ(r.months[4].incomeMinor, 2000);
    EXPECT_EQ(r.months[5].incomeMinor, 300000);
    EXPECT_EQ(r.months[7].expenseMinor, 20000);
    EXPECT_EQ(r.months[10].expenseMinor, 5000);
    EXPECT_EQ(r.months[11].incomeMinor, 1000000);
    EXPECT_EQ(r.totalIncomeMinor, 2302000);
    EXPECT_EQ(r.totalExpenseMinor, 42000);
    EXPECT_EQ(r.totalBalance(), 2260000);
    EXPECT_EQ(r.averageMonthExpense(), 3500);
    EXPECT_DOUBLE_EQ(r.savingsRate(), 2260000.0 / 2302000.0);

    // categories: 餐饮 70.00, 差旅 200.00, 未分类 (e2) 100.00, 购物 50.00
    ASSERT_EQ(r.expenseCategories.size(), 4u);
    EXPECT_EQ(r.expenseCategories[0].name, "差旅");
    EXPECT_EQ(r.expenseCategories[0].amountMinor, 20000);
    EXPECT_EQ(r.expenseCategories[1].name, "未分类");
    EXPECT_EQ(r.expenseCategories[2].name, "餐饮");
    // The over-refunded May record becomes 2000 of income and takes nothing off its category,
    // which stays at the 7000 left from e1 instead of falling to 5000.
    EXPECT_EQ(r.expenseCategories[2].amountMinor, 7000);
    EXPECT_DOUBLE_EQ(r.expenseCategories[0].share, 20000.0 / 42000.0);

    ASSERT_TRUE(r.maxExpenseRecord);
    // Records are ranked by their net amount: rb counts as 50000 - 30000 = 20000, ahead of e2 at
    // 10000.
    EXPECT_EQ(r.maxExpenseRecord->recordId, "rb");
    ASSERT_TRUE(r.maxIncomeRecord);
    EXPECT_EQ(r.maxIncomeRecord->recordId, "sal12"); // first of two equal amounts in input order
    EXPECT_EQ(r.peakExpenseMonth, 8);
    EXPECT_EQ(r.peakIncomeMonth, 1); // equal to December, the earlier month wins
    EXPECT_EQ(r.peakIncomeMinor, 1000000);

    // counted: sal12, d, rb, over, e2, e1, sal1 (pending, transfers, loans,
    // refunds and the excluded record are not)
    EXPECT_EQ(r.activeDays, 7);
    EXPECT_EQ(r.busiestDayCount, 1);
    EXPECT_EQ(r.busiestDay, std::optional<QString>("2025-12-10"));
    ASSERT_TRUE(r.topAsset);
    EXPECT_EQ(r.topAsset->assetName, "银行卡");
    EXPECT_EQ(r.topAsset->recordCount, 3);
    // Three of the seven counted records use this asset (sal12, rb, sal1). The share is taken over
    // the counted records, so e2, which has no asset, still adds to the divisor.
    EXPECT_DOUBLE_EQ(r.topAsset->share, 3.0 / 7.0);
    EXPECT_EQ(r.discountTotalMinor, 300);
}

TEST(AnnualReport, WindowsStartDaysAndDerivedFigures)
{
    // start day 15: 10 January 2025 belongs to month 12 of 2024
    const AnnualReportResult y2024 =
        computeAnnualReport(std::vector<AnnualRecordItem>{annualItem("a", 0, 100, localMs(2025, 1, 10))}, 15, 2024);
    EXPECT_EQ(y2024.months[11].expenseMinor, 100);
    EXPECT_EQ(
        computeAnnualReport(std::vector<AnnualRecordItem>{annualItem("a", 0, 100, localMs(2025, 1, 10))}, 15, 2025)
            .totalExpenseMinor,
        0);
    // start days 0 and 31 act as 1 and 28
    EXPECT_EQ(computeAnnualReport(std::vector<AnnualRecordItem>{annualItem("a", 0, 100, localMs(2025, 1, 1))}, 0, 2025)
                  .months[0]
                  .expenseMinor,
              100);
    EXPECT_EQ(
        computeAnnualReport(std::vector<AnnualRecordItem>{annualItem("a", 0, 100, localMs(2025, 1, 28))}, 31, 2025)
            .months[0]
            .expenseMinor,
        100);
    EXPECT_EQ(
        computeAnnualReport(std::vector<AnnualRecordItem>{annualItem("a", 0, 100, localMs(2025, 1, 27))}, 31, 2025)
            .totalExpenseMinor,
        0);
    // both ends of the year included
    const std::vector<AnnualRecordItem> ends{annualItem("s", 0, 1, localMs(2025, 1, 1)),
                                             annualItem("e", 0, 2, localMs(2025, 12, 31, 23, 59, 59, 999)),
                                             annualItem("n", 0, 4, localMs(2026, 1, 1))};
    // The amounts 1, 2 and 4 have distinct sums, so a total of 3 proves that the first and last
    // instants count and that the first instant of 2026 does not.
    const AnnualReportResult r = computeAnnualReport(ends, 1, 2025);
    EXPECT_EQ(r.months[0].expenseMinor, 1);
    EXPECT_EQ(r.months[11].expenseMinor, 2);
    EXPECT_EQ(r.totalExpenseMinor, 3);

    // The derived figures are checked by setting the totals by hand. Integer division drops the
    // fraction towards zero: 100 / 12 gives 8, and a surplus of -13 over 12 months gives -1, not
    // -2.
    AnnualReportResult f;
    f.totalExpenseMinor = 100;
    EXPECT_EQ(f.averageMonthExpense(), 8);
    f.totalExpenseMinor = 13;
    EXPECT_EQ(f.averageMonthSurplus(), -1);
    f.totalIncomeMinor = 100000;
    f.totalExpenseMinor = 125000;
    EXPECT_DOUBLE_EQ(f.savingsRate(), -0.25);
    f.totalIncomeMinor = 0;
    EXPECT_EQ(f.savingsRate(), 0.0);

    // a category whose expense parts sum to zero or less is left out
    const AnnualReportResult neg =
        computeAnnualReport(std::vector{annualItem("a", 0, -500, localMs(2025, 3, 1), 7, "其他"),
                                        annualItem("b", 0, 300, localMs(2025, 3, 2), 7, "其他"),
                                        annualItem("c", 0, 100, localMs(2025, 3, 3), 8, "书籍")},
                            1, 2025);
    // Category 7 sums to -500 + 300 = -200 and is dropped, and it is also kept out of the divisor:
    // the remaining 100 is the whole of the total.
    ASSERT_EQ(neg.expenseCategories.size(), 1u);
    EXPECT_EQ(neg.expenseCategories[0].name, "书籍");
    EXPECT_DOUBLE_EQ(neg.expenseCategories[0].share, 1.0);
    // reimbursed in full: not counted, its day not active
    const AnnualReportResult full = computeAnnualReport(
        std::vector<AnnualRecordItem>{annualItem("rb", 3, 50000, localMs(2025, 8, 1), 3, "差旅", "卡", -1,
                                                 R"({"lreimbursei":{"ribinfo":[{"lbid":"q","lbm":"50000"}]}})")},
        1, 2025);
    EXPECT_EQ(full.activeDays, 0);
    const AnnualReportResult more = computeAnnualReport(
        std::vector<AnnualRecordItem>{annualItem("rb", 3, 50000, localMs(2025, 8, 1), 3, "差旅", "卡", -1,
                                                 R"({"lreimbursei":{"ribinfo":[{"lbid":"q","lbm":"65000"}]}})")},
        1, 2025);
    EXPECT_EQ(more.maxIncomeRecord->amountMinor, 15000);
}

TEST(AnnualReport, UnreadableLinksFailTheReport)
{
    AnnualRecordItem bad = annualItem("x", 0, 100, localMs(2025, 3, 1));
    // An array stands where an object is expected. Parsing sits outside the try block because it
    // does not throw here; the damage is reported once the report reads the links.
    bad.entry.relations = ledger::RecordRelations::parse(QStringLiteral(R"({"lrefundi":[1]})"));
    try {
        computeAnnualReport(std::vector{bad}, 1, 2025);
        ADD_FAILURE() << "expected a failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::corruptData);
        EXPECT_EQ(f.message(), "账单关联信息格式损坏");
    }
    // links in CNY: account amount, else base (or link) amount
    ledger::BillLinks links;
    links.links.push_back({"a", 100, QString("cny"), BigInt(700), std::nullopt, std::nullopt});
    links.links.push_back({"b", 100, QString("USD"), BigInt(14), QString("CNY"), std::nullopt});
    links.links.push_back({"c", -100, QString("USD"), BigInt(14), QString("CNY"), BigInt(-80)});
    links.links.push_back({"d", 5, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    // Each link gives one amount in yuan: a takes its account amount 700, with the currency
    // matched whatever its case; b has a foreign account and no base amount, so its link amount
    // 100 stands; c takes the magnitude of its base amount -80; d has no currency data and keeps
    // 5.
    EXPECT_EQ(annualLinkedTotal(links), 700 + 100 + 80 + 5);
    EXPECT_EQ(annualLinkedTotal(std::nullopt), 0);
}
