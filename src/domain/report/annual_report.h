// The annual report: one billing year of a book (or of all books) summed
// into twelve billing months, the expense categories ranked, the largest
// single expense and income, the peak months, the active and busiest days,
// the most used account and the discounts received. Every amount is in CNY.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/income_expense.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zm::report {

// One record of the report: its entry and what the report's query joins to
// it (the effective, that is top-level, category and the funding account).
struct AnnualRecordItem {
    ledger::LedgerEntry entry;
    qint64 categoryId = ledger::kNoCategory; // the top-level category
    std::optional<QString> categoryName;
    std::optional<QString> categoryIcon;
    std::optional<QString> assetName;
};

// The item of one row of the report's query: the record columns as
// `ledgerEntryOf` maps them, plus `effectiveCatId`, `categoryName`,
// `categoryIcon` and `assetName`. Fails with the side columns' corruptData.
template <typename Row>
AnnualRecordItem annualRecordItemOf(const Row& row)
{
    return AnnualRecordItem{ledger::ledgerEntryOf(row), row.effectiveCatId, row.categoryName, row.categoryIcon,
                            row.assetName};
}

// One record of the report reduced to what the report adds up: its time, id,
// the joined names and the amounts the report's rules give the record alone,
// in CNY. Under half an AnnualRecordItem, with no side data behind it (the
// names are shared texts). Made by annualEntryOf; the report of entries equals the report of the
// items they were made from.
struct AnnualEntry {
    // The amounts, when one of them does not fit 64 bits (no stored record
    // comes near): then they are read from here instead.
    struct Wide {
        BigInt monthIncome, monthExpense, sideExpense, sideIncome, discount;
    };

    qint64 recordTime = 0;
    qint64 categoryId = ledger::kNoCategory; // the top-level category
    // What the record adds to its billing month (the income and expense rule).
    qint64 monthIncome = 0;
    qint64 monthExpense = 0;
    // The highlights' expense and income sides and the discount; 0 unless
    // `highlighted`.
    qint64 sideExpense = 0;
    qint64 sideIncome = 0;
    qint64 discount = 0;
    QString recordId;
    std::optional<QString> categoryName;
    std::optional<QString> assetName;
    std::shared_ptr<const Wide> wide;
    qint8 monthIncomeCount = 0; // 0 or 1
    qint8 monthExpenseCount = 0; // 0 or 1
    bool highlighted = false; // counts for the highlights (active days, accounts, categories)
};

// The entry of one item. Fails with corruptData "账单关联信息格式损坏" when
// the record's links are unreadable and a rule reads them (as
// computeAnnualReport does for an item inside its year).
AnnualEntry annualEntryOf(const AnnualRecordItem& item);

struct MonthlyBucketSummary {
    int year = 0;
    int month = 0;
    BigInt incomeMinor;
    BigInt expenseMinor;
    int incomeCount = 0;
    int expenseCount = 0;
    BigInt balance() const { return incomeMinor - expenseMinor; }
    bool operator==(const MonthlyBucketSummary&) const = default;
};

struct AnnualCategoryItem {
    QString name;
    BigInt amountMinor;
    double share = 0; // 0..1 of all listed expense
};

struct AnnualRecordHighlight {
    QString recordId;
    BigInt amountMinor;
    QString categoryName;
};

struct AnnualAssetHighlight {
    QString assetName;
    int recordCount = 0;
    double share = 0; // recordCount / counted records
};

struct AnnualReportResult {
    int year = 0;
    BigInt totalIncomeMinor;
    BigInt totalExpenseMinor;
    int incomeCount = 0;
    int expenseCount = 0;
    int activeDays = 0;
    std::vector<MonthlyBucketSummary> months;
    std::vector<AnnualCategoryItem> expenseCategories;
    std::optional<AnnualRecordHighlight> maxExpenseRecord;
    std::optional<AnnualRecordHighlight> maxIncomeRecord;
    std::optional<int> peakExpenseMonth;
    BigInt peakExpenseMinor;
    std::optional<int> peakIncomeMonth;
    BigInt peakIncomeMinor;
    std::optional<QString> busiestDay;
    int busiestDayCount = 0;
    std::optional<AnnualAssetHighlight> topAsset;
    BigInt discountTotalMinor;

    BigInt totalBalance() const { return totalIncomeMinor - totalExpenseMinor; }
    // Integer divisions by 12, truncating toward zero.
    BigInt averageMonthIncome() const { return totalIncomeMinor / 12; }
    BigInt averageMonthExpense() const { return totalExpenseMinor / 12; }
    BigInt averageMonthSurplus() const { return (totalIncomeMinor - totalExpenseMinor) / 12; }
    // (income − expense) / income, 0 for an income of 0 or less; unbounded.
    double savingsRate() const;
};

// Absolute total of a link list in CNY (account amount when its currency is
// CNY, else the base amount or the link amount when the base is CNY, else
// the link amount); 0 for none.
BigInt annualLinkedTotal(const std::optional<ledger::BillLinks>& links);

// The report of `year` (billing year of `startDay`, clamped to 1..28) from
// the records inside its window; the order of `records` decides ties. Fails
// with corruptData "账单关联信息格式损坏" when a record's links are
// unreadable; no partial report.
AnnualReportResult computeAnnualReport(std::span<const AnnualRecordItem> records, int startDay, int year);
// The same report from compact entries (annualEntryOf of the items): equal
// to the report of the items. Never fails.
AnnualReportResult computeAnnualReport(std::span<const AnnualEntry> entries, int startDay, int year);

} // namespace zm::report
