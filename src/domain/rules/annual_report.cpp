/*
 * Turns a list of records into one year's summary in CNY. computeAnnualReport works in two passes:
 * the first drops records outside the billing year and feeds the rest to twelve month
 * accumulators, which give the month and year totals. The second goes over the same kept records,
 * nets refunds and reimbursements itself, and puts each record on the expense side, the income
 * side or neither. Categories, highlights, discounts, active days and the top account come from
 * that second pass, so they rest on a different calculation from the totals.
 */
#include "domain/rules/annual_report.h"

#include "domain/rules/billing_period.h"

#include <QDateTime>

#include <algorithm>
#include <unordered_map>

namespace zm {

namespace {

// A missing code does not count as CNY; case and surrounding blanks are ignored.
bool isCny(const std::optional<QString>& code)
{
    return code && code->trimmed().toUpper() == QLatin1String("CNY");
}

bool isNonBlank(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

BigInt absOf(const BigInt& v)
{
    return v < 0 ? BigInt(-v) : v;
}

// Uses the local time zone, so a day runs from local midnight. Padding gives keys such as
// "2024-03-05".
QString dayKey(qint64 ms)
{
    const QDate d = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
    return QString::number(d.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-')
        + QString::number(d.month()).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-')
        + QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
}

// Counts of keys in the order they were first met.
class OrderedCounter {
public:
    void add(const QString& key)
    {
        // The size before the insertion is the slot that push_back fills next. Adding "a", "b",
        // "a" leaves (a, 2), (b, 1).
        const auto [it, inserted] = m_index.try_emplace(key, m_entries.size());
        if (inserted)
            m_entries.push_back({ key, 0 });
        ++m_entries[it->second].second;
    }
    size_t size() const { return m_entries.size(); }
    // The first key with the largest count.
    std::optional<std::pair<QString, int>> top() const
    {
        std::optional<std::pair<QString, int>> best;
        for (const auto& entry : m_entries) {
            // Strictly greater, so on a tie the key met first stays.
            if (!best || entry.second > best->second)
                best = entry;
        }
        return best;
    }

private:
    // Maps a key to its position in m_entries. Entries are not removed or reordered, so the
    // positions stay valid.
    std::unordered_map<QString, size_t> m_index;
    std::vector<std::pair<QString, int>> m_entries;
};

} // namespace

// Carries over just what the accumulators and amount functions read. The id, time, category and
// account name stay behind, which is why the report keeps a pointer to the item beside the entry.
StatEntry AnnualRecordItem::toStatEntry() const
{
    StatEntry e;
    e.type = type;
    e.subType = subType;
    e.moneyMinor = moneyMinor;
    e.discountMinor = discountMinor;
    e.curr = curr;
    e.relations = relations;
    e.installment = installment;
    e.excludeExIn = excludeExIn;
    e.excludeBudget = excludeBudget;
    return e;
}

double AnnualReportResult::savingsRate() const
{
    // Stops a division by zero. With income 10000 and expense 12500 the rate is -0.25, so a result
    // below zero is possible.
    if (totalIncomeMinor <= 0)
        return 0.0;
    return (totalIncomeMinor - totalExpenseMinor).convert_to<double>() / totalIncomeMinor.convert_to<double>();
}

// Adds up the sizes of the links, ignoring their signs: -300 and 200 give 500. Each link gives am
// when ac is CNY, else bm when bc is CNY, and lbm in the remaining cases, taken as it stands
// without conversion.
BigInt annualLinkedTotal(const std::optional<BillLinks>& links)
{
    BigInt total = 0;
    if (!links)
        return total;
    for (const LinkedBill& bill : links->links) {
        if (isCny(bill.ac) && bill.am)
            total += absOf(*bill.am);
        else if (isCny(bill.bc))
            total += absOf(bill.bm ? *bill.bm : bill.lbm);
        else
            total += absOf(bill.lbm);
    }
    return total;
}

AnnualReportResult computeAnnualReport(const std::vector<AnnualRecordItem>& records, int startDay, int year)
{
    // The year window and the month starts must share this one day, or a record inside the window
    // could fall before the first month start.
    const int d = normalizeStartDay(startDay);
    const BillingPeriod window = BillingPeriod::year(year, d);
    std::vector<qint64> monthStarts;
    for (int m = 1; m <= 12; ++m)
        monthStarts.push_back(BillingPeriod::starting(year, m, d).startMs());

    AnnualReportResult result;
    result.year = year;
    const QString cny = QStringLiteral("CNY");

    // 2, 3. the year's records into their months
    struct YearRecord {
        // Points into the caller's vector, which outlives the call.
        const AnnualRecordItem* item;
        StatEntry entry;
    };
    std::vector<YearRecord> yearRecords;
    std::vector<IncomeExpenseAccumulator> buckets(12, IncomeExpenseAccumulator(StatScope::defaultScope(), cny));
    for (const AnnualRecordItem& item : records) {
        if (!window.contains(item.recordTime))
            continue;
        // Finds the first month start after the record and steps back one, so a record exactly on
        // a start belongs to that month. Between the third and fourth start the position is 3 and
        // the bucket 2, which is March. The window check above keeps the subtraction from going
        // below zero.
        const auto it = std::upper_bound(monthStarts.begin(), monthStarts.end(), item.recordTime);
        const size_t month = static_cast<size_t>(it - monthStarts.begin()) - 1;
        YearRecord yr { &item, item.toStatEntry() };
        buckets[month].add(yr.entry);
        yearRecords.push_back(std::move(yr));
    }
    for (int m = 0; m < 12; ++m) {
        const IncomeExpense& ie = buckets[static_cast<size_t>(m)].result();
        MonthlyBucketSummary s;
        s.year = year;
        s.month = m + 1;
        s.incomeMinor = ie.incomeSumMinor;
        s.expenseMinor = ie.expenseSumMinor;
        s.incomeCount = static_cast<int>(ie.incomeRecordCount);
        s.expenseCount = static_cast<int>(ie.expenseRecordCount);
        result.totalIncomeMinor += s.incomeMinor;
        result.totalExpenseMinor += s.expenseMinor;
        result.incomeCount += s.incomeCount;
        result.expenseCount += s.expenseCount;
        result.months.push_back(std::move(s));
    }

    // 4, 5. classification of the counted records
    struct CategoryAccumulator {
        BigInt amount;
        QString name;
    };
    std::vector<qint64> categoryOrder;
    std::unordered_map<qint64, CategoryAccumulator> categories;
    OrderedCounter days;
    OrderedCounter accounts;
    int counted = 0;
    BigInt maxExpense = 0;
    BigInt maxIncome = 0;
    for (const YearRecord& yr : yearRecords) {
        const AnnualRecordItem& r = *yr.item;
        if (r.excludeExIn)
            continue;
        // These types, like excluded records, were already offered to the month buckets; they are
        // left out of the classification alone.
        switch (r.type) {
        case 2: case 4: case 5: case 6: case 7: case 8: case 13: case 15:
            continue;
        default:
            break;
        }
        const BigInt a = amountIn(yr.entry, cny);
        BigInt e = 0;
        BigInt i = 0;
        bool isCounted = true;
        if (r.type == 0 || r.type == 1) {
            const std::optional<BillLinks> refunds = r.relations.refunds();
            if (a >= 0) {
                // An expense of 10000 with refunds of 3000 gives an expense of 7000; with refunds
                // of 12000 it gives an income of 2000. Income mirrors this. A full refund leaves 0
                // on the record's own side and the record still counts.
                const BigInt n = a - annualLinkedTotal(refunds);
                const bool own = n >= 0;
                BigInt& side = (r.type == 0) == own ? e : i;
                side = own ? n : BigInt(-n);
            } else if (refunds && isNonBlank(refunds->originId)) {
                isCounted = false;
            } else {
                (r.type == 0 ? e : i) = a;
            }
        } else if (r.type == 3) {
            // Without reimbursements a type 3 record matters only when refunds exceed it. With
            // them the difference decides: 10000 against 8000 gives an expense of 2000, against
            // 12000 an income of 2000, and an exact match is not counted.
            const BigInt n = a - annualLinkedTotal(r.relations.refunds());
            const std::optional<BillLinks> reimbursements = r.relations.reimbursements();
            if (!reimbursements || reimbursements->links.empty()) {
                if (n < 0)
                    i = -n;
                else
                    isCounted = false;
            } else {
                const BigInt q = annualLinkedTotal(reimbursements);
                if (q < n)
                    e = n - q;
                else if (q > n)
                    i = q - n;
                else
                    isCounted = false;
            }
        } else if (r.type == 12) {
            if (a > 0 || (a < 0 && isNonBlank(r.installment)))
                e = a;
            else
                isCounted = false;
        } else {
            // The sub-type picks the side. A negative amount keeps its sign only with installment
            // text; otherwise its size is used.
            const BigInt value = a < 0 && isNonBlank(r.installment) ? a : absOf(a);
            if (r.subType == 0)
                e = value;
            else if (r.subType == 1)
                i = value;
            else
                isCounted = false;
        }
        if (!isCounted)
            continue;

        // Reached even when both sides are 0, so a fully refunded expense still marks its day and
        // account.
        days.add(dayKey(r.recordTime));
        if (r.assetName && !r.assetName->isEmpty())
            accounts.add(*r.assetName);
        result.discountTotalMinor += discountIn(yr.entry, cny);
        ++counted;
        const QString name = r.categoryName ? *r.categoryName : QStringLiteral("未分类");
        if (e != 0) {
            // The name is overwritten each time, so the last record's name stands for the
            // category. categoryOrder keeps the first-met order, which the hash map does not.
            auto [it, inserted] = categories.try_emplace(r.categoryId);
            if (inserted)
                categoryOrder.push_back(r.categoryId);
            it->second.amount += e;
            it->second.name = name;
            // Strictly greater than a start of 0: the first of equal records wins and a negative
            // amount is not a highlight.
            if (e > maxExpense) {
                maxExpense = e;
                result.maxExpenseRecord = AnnualRecordHighlight { r.recordId, e, name };
            }
        }
        if (i != 0 && i > maxIncome) {
            maxIncome = i;
            result.maxIncomeRecord = AnnualRecordHighlight { r.recordId, i, name };
        }
    }

    // 6. expense categories
    BigInt categoryTotal = 0;
    // Only positive categories make up the total, matching those listed below. Sums of 300, 100
    // and -50 give shares 0.75 and 0.25, and the third is dropped.
    for (qint64 id : categoryOrder) {
        const CategoryAccumulator& acc = categories[id];
        if (acc.amount > 0)
            categoryTotal += acc.amount;
    }
    for (qint64 id : categoryOrder) {
        const CategoryAccumulator& acc = categories[id];
        if (acc.amount <= 0)
            continue;
        double share = categoryTotal == 0 ? 0.0 : acc.amount.convert_to<double>() / categoryTotal.convert_to<double>();
        share = std::clamp(share, 0.0, 1.0);
        result.expenseCategories.push_back({ acc.name, acc.amount, share });
    }
    // Stable, so equal amounts stay in the order their categories were first met.
    std::stable_sort(result.expenseCategories.begin(), result.expenseCategories.end(),
        [](const AnnualCategoryItem& x, const AnnualCategoryItem& y) { return x.amountMinor > y.amountMinor; });

    // 7. peak months
    for (const MonthlyBucketSummary& m : result.months) {
        // The earliest month wins a tie.
        if (m.expenseMinor > result.peakExpenseMinor) {
            result.peakExpenseMinor = m.expenseMinor;
            result.peakExpenseMonth = m.month;
        }
        if (m.incomeMinor > result.peakIncomeMinor) {
            result.peakIncomeMinor = m.incomeMinor;
            result.peakIncomeMonth = m.month;
        }
    }

    // 8. days
    result.activeDays = static_cast<int>(days.size());
    if (const auto busiest = days.top()) {
        result.busiestDay = busiest->first;
        result.busiestDayCount = busiest->second;
    }

    // 9. the most used account
    if (counted > 0) {
        // The divisor includes counted records without an account name: 3 uses among 10 counted
        // records give 0.3.
        if (const auto top = accounts.top())
            result.topAsset = AnnualAssetHighlight { top->first, top->second, static_cast<double>(top->second) / counted };
    }
    return result;
}

} // namespace zm
