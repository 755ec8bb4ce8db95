/*
 * Builds the annual report in two stages. Each record is first reduced to a compact entry holding
 * what it adds to its billing month, its expense and income sides for the highlights, and its
 * discount. The entries inside the year are then booked into twelve months, and those marked as
 * highlighted also feed the categories, the largest records, the active days and the account use.
 * The steps share one result and one set of highlights, so they must run in order: the month
 * summaries come before the peak months, and the highlights before the ranking and the activity
 * figures. Sums use big integers; a double appears only in shares and rates.
 */
#include "domain/report/annual_report.h"
#include "domain/ledger/rate_table.h"

#include "domain/ledger/billing_period.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace zm::report {

namespace {

// Case and surrounding blanks are ignored, so " cny " matches; a missing code does not.
bool isCny(const std::optional<QString>& code) { return code && code->trimmed().toUpper() == QLatin1String("CNY"); }

// Pads year, month and day by hand to a fixed width: 5 March 2024 gives "2024-03-05".
QString dayKey(QDate d)
{
    return QString::number(d.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-')
        + QString::number(d.month()).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-')
        + QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
}

// Counts of keys in the order they were first met.
template <typename Key>
class OrderedCounter {
public:
    void add(const Key& key)
    {
        // Records come in time order: a day or an account often repeats the
        // one before and needs no lookup.
        if (m_last < m_entries.size() && m_entries[m_last].first == key) {
            ++m_entries[m_last].second;
            return;
        }
        // The size is read before the push below, so a new key is mapped to the position its entry
        // is about to take. Both containers only grow, which keeps the stored positions valid.
        const auto [it, inserted] = m_index.try_emplace(key, m_entries.size());
        m_last = it->second;
        if (inserted)
            m_entries.push_back({key, 0});
        ++m_entries[it->second].second;
    }
    size_t size() const { return m_entries.size(); }
    // The first key with the largest count.
    std::optional<std::pair<Key, int>> top() const
    {
        std::optional<std::pair<Key, int>> best;
        for (const auto& entry : m_entries) {
            // The strict comparison lets the earlier key win a tie: after A, B, B, A both counts
            // are 2 and A is returned. No keys give none.
            if (!best || entry.second > best->second)
                best = entry;
        }
        return best;
    }

private:
    std::unordered_map<Key, size_t> m_index;
    std::vector<std::pair<Key, int>> m_entries;
    size_t m_last = 0; // the entry of the last key added
};

// The year's entries (in input order) and their income and expense per
// billing month.
struct YearEntries {
    // Pointers into the caller's entries, which must outlive this struct.
    std::vector<const AnnualEntry*> items;
    std::vector<ledger::IncomeExpense> months;
};

// Expects a start day that is already normalised. Entries outside the year are dropped here, so
// the later steps need no time check of their own.
YearEntries collectYearEntries(std::span<const AnnualEntry> entries, int startDay, int year)
{
    const ledger::BillingPeriod window = ledger::BillingPeriod::year(year, startDay);
    std::vector<qint64> monthStarts;
    for (int m = 1; m <= 12; ++m)
        monthStarts.push_back(ledger::BillingPeriod::starting(year, m, startDay).startMs());
    YearEntries collected;
    collected.months.resize(12);
    collected.items.reserve(entries.size());
    for (const AnnualEntry& e : entries) {
        const qint64 t = e.recordTime;
        if (!window.contains(t))
            continue;
        // Finds the first month start after the time; the month before it holds the entry. A time
        // between the second and third starts gives index 2, less 1 is slot 1, the second month. A
        // time equal to a start belongs to the month it opens. The subtraction relies on the
        // window opening no earlier than the first start, since index 0 would wrap around.
        const auto it = std::upper_bound(monthStarts.begin(), monthStarts.end(), t);
        ledger::IncomeExpense& month = collected.months[static_cast<size_t>(it - monthStarts.begin()) - 1];
        // When the wide amounts are present the 64-bit fields were left at 0, so the two sources
        // must not be mixed.
        if (const AnnualEntry::Wide* w = e.wide.get()) {
            month.incomeSumMinor += w->monthIncome;
            month.expenseSumMinor += w->monthExpense;
        } else {
            month.incomeSumMinor += e.monthIncome;
            month.expenseSumMinor += e.monthExpense;
        }
        month.incomeRecordCount += e.monthIncomeCount;
        month.expenseRecordCount += e.monthExpenseCount;
        collected.items.push_back(&e);
    }
    return collected;
}

// The twelve month summaries and the year's totals.
void summarizeMonths(AnnualReportResult& result, const std::vector<ledger::IncomeExpense>& months)
{
    // Needs twelve slots. A month without entries still gets a summary of zeros, so the result
    // lists every month.
    for (int m = 0; m < 12; ++m) {
        const ledger::IncomeExpense& ie = months[static_cast<size_t>(m)];
        MonthlyBucketSummary s;
        s.year = result.year;
        s.month = m + 1;
        s.incomeMinor = ie.incomeSumMinor;
        s.expenseMinor = ie.expenseSumMinor;
        s.incomeCount = static_cast<int>(ie.incomeRecordCount);
        s.expenseCount = static_cast<int>(ie.expenseRecordCount);
        // The year's totals are summed from the same figures as the months, so the two agree.
        result.totalIncomeMinor += s.incomeMinor;
        result.totalExpenseMinor += s.expenseMinor;
        result.incomeCount += s.incomeCount;
        result.expenseCount += s.expenseCount;
        result.months.push_back(std::move(s));
    }
}

// The records the highlights count: everything but transfers, balance
// adjustments, loans, bill instalments, reimbursement receipts and records
// left out of income and expense.
bool countsForHighlights(const ledger::LedgerEntry& r)
{
    if (r.excludeExIn)
        return false;
    switch (r.type) {
    case ledger::RecordType::transfer:
    case ledger::RecordType::balanceAdjustment:
    case ledger::RecordType::borrowing:
    case ledger::RecordType::lending:
    case ledger::RecordType::repayment:
    case ledger::RecordType::collection:
    case ledger::RecordType::billInstallment:
    case ledger::RecordType::reimbursementReceipt: return false;
    // A record type not listed above counts, so a new type that should stay out has to be added to
    // the list.
    default: return true;
    }
}

// The expense and income side one record adds to the highlights, none when
// it counts on neither (a refund, a reimbursable expense netted to zero, a
// fee of 0, a sub-type without a side).
struct RecordSides {
    BigInt expense;
    BigInt income;
};

// Nets a record against its links and picks a side. None means the record is left out of the
// highlights altogether, day and account counts included, whereas sides of 0 still count there.
std::optional<RecordSides> highlightSides(const ledger::LedgerEntry& r)
{
    const BigInt a = ledger::amountIn(r, ledger::kAnchorCurrency);
    RecordSides sides;
    if (r.type == ledger::RecordType::expense || r.type == ledger::RecordType::income) {
        const bool isExpense = r.type == ledger::RecordType::expense;
        const std::optional<ledger::BillLinks> refunds = r.relations.refunds();
        if (a >= 0) {
            // Refunds reduce the amount, and any excess crosses to the other side. An expense of
            // 100 with refunds of 130 gives n = -30 and so an income of 30; an income of 100
            // refunded by 130 gives an expense of 30.
            const BigInt n = a - annualLinkedTotal(refunds);
            const bool own = n >= 0;
            BigInt& side = isExpense == own ? sides.expense : sides.income;
            // Exactly 0, a fully refunded record, stays on its own side, so its day and account
            // are still counted.
            side = own ? n : BigInt(-n);
        } else if (refunds && refunds->originId && !refunds->originId->trimmed().isEmpty()) {
            // A negative amount that names an origin record adds nothing. Without an origin it
            // keeps its sign on its own side, so an expense of -20 lowers its category by 20.
            return std::nullopt;
        } else {
            (isExpense ? sides.expense : sides.income) = a;
        }
        return sides;
    }
    if (r.type == ledger::RecordType::reimbursableExpense) {
        // What is left to reimburse once refunds are taken off; it is below 0 when the refunds
        // exceed the amount.
        const BigInt n = a - annualLinkedTotal(r.relations.refunds());
        const std::optional<ledger::BillLinks> reimbursements = r.relations.reimbursements();
        if (!reimbursements || reimbursements->links.empty()) {
            // With no reimbursement linked, a remaining cost is not counted as an expense; just a
            // surplus of refunds shows, as income.
            if (n >= 0)
                return std::nullopt;
            sides.income = -n;
            return sides;
        }
        // The difference decides the side. With 100 spent and 20 refunded, n is 80: reimbursements
        // of 50 leave an expense of 30, and reimbursements of 90 an income of 10.
        const BigInt q = annualLinkedTotal(reimbursements);
        if (q < n)
            sides.expense = n - q;
        else if (q > n)
            sides.income = q - n;
        else
            return std::nullopt;
        return sides;
    }
    if (r.type == ledger::RecordType::fee) {
        // A negative fee passes only with an instalment key, and then keeps its sign and lowers
        // the expense.
        if (!(a > 0 || (a < 0 && r.hasInstallmentKey())))
            return std::nullopt;
        sides.expense = a;
        return sides;
    }
    // The sub-type gives the direction here, so the sign is dropped, except for a negative amount
    // with an instalment key, which reduces its side instead of adding to it.
    const BigInt value = a < 0 && r.hasInstallmentKey() ? a : absOf(a);
    if (r.subType == ledger::RecordSubType::outgoing)
        sides.expense = value;
    else if (r.subType == ledger::RecordSubType::incoming)
        sides.income = value;
    else
        return std::nullopt;
    return sides;
}

// The highlights of the counted records: expense per category (in order of
// first appearance), the largest single expense and income, the active
// days, the account use and the discounts.
struct Highlights {
    struct Category {
        BigInt amount;
        QString name;
    };
    std::vector<qint64> categoryOrder;
    std::unordered_map<qint64, Category> categories;
    OrderedCounter<qint64> days; // by Julian day
    OrderedCounter<QString> accounts;
    int counted = 0;
    BigInt maxExpense = 0;
    BigInt maxIncome = 0;
};

// Goes through the entries in input order, which settles ties: the first of equal maxima is kept,
// and categories are listed as they first appear.
void collectHighlights(AnnualReportResult& result, Highlights& h, const std::vector<const AnnualEntry*>& items)
{
    ledger::LocalDayCache localDays;
    for (const AnnualEntry* e : items) {
        if (!e->highlighted)
            continue;
        const AnnualEntry::Wide* w = e->wide.get();
        const BigInt sideExpense = w ? w->sideExpense : BigInt(e->sideExpense);
        const BigInt sideIncome = w ? w->sideIncome : BigInt(e->sideIncome);
        // Days are local calendar days. They are counted before the sides are looked at, so a
        // highlighted record with nothing on either side still makes its day active.
        h.days.add(localDays.dateOf(e->recordTime).toJulianDay());
        if (e->assetName && !e->assetName->isEmpty())
            h.accounts.add(*e->assetName);
        if (w)
            result.discountTotalMinor += w->discount;
        else
            result.discountTotalMinor += e->discount;
        ++h.counted;
        const QString name = e->categoryName ? *e->categoryName : QStringLiteral("未分类");
        // An expense of 0 opens no category. A negative one does, and lowers the sum.
        if (sideExpense != 0) {
            auto [it, inserted] = h.categories.try_emplace(e->categoryId);
            if (inserted)
                h.categoryOrder.push_back(e->categoryId);
            it->second.amount += sideExpense;
            // Overwritten by each expense, so a category shows the name its last one carried.
            it->second.name = name;
            // The maximum starts at 0, so a negative expense cannot become the largest record.
            if (sideExpense > h.maxExpense) {
                h.maxExpense = sideExpense;
                result.maxExpenseRecord = AnnualRecordHighlight{e->recordId, sideExpense, name};
            }
        }
        if (sideIncome != 0 && sideIncome > h.maxIncome) {
            h.maxIncome = sideIncome;
            result.maxIncomeRecord = AnnualRecordHighlight{e->recordId, sideIncome, name};
        }
    }
}

// The categories with a positive expense, largest first (ties in order of
// first appearance), each with its share of their total.
void rankExpenseCategories(AnnualReportResult& result, const Highlights& h)
{
    // The total must be complete before any share is taken, hence two passes. Categories at or
    // below 0 are left out of both: sums of 300, 100 and -50 give a total of 400 and shares of
    // 0.75 and 0.25.
    BigInt categoryTotal = 0;
    for (qint64 id : h.categoryOrder) {
        const Highlights::Category& acc = h.categories.at(id);
        if (acc.amount > 0)
            categoryTotal += acc.amount;
    }
    for (qint64 id : h.categoryOrder) {
        const Highlights::Category& acc = h.categories.at(id);
        if (acc.amount <= 0)
            continue;
        double share = categoryTotal == 0 ? 0.0 : acc.amount.convert_to<double>() / categoryTotal.convert_to<double>();
        share = std::clamp(share, 0.0, 1.0);
        result.expenseCategories.push_back({acc.name, acc.amount, share});
    }
    std::stable_sort(
        result.expenseCategories.begin(), result.expenseCategories.end(),
        [](const AnnualCategoryItem& x, const AnnualCategoryItem& y) { return x.amountMinor > y.amountMinor; });
}

// The first month with the largest expense and the first with the largest
// income; none when no month is above 0.
void findPeakMonths(AnnualReportResult& result)
{
    for (const MonthlyBucketSummary& m : result.months) {
        if (m.expenseMinor > result.peakExpenseMinor) {
            result.peakExpenseMinor = m.expenseMinor;
            result.peakExpenseMonth = m.month;
        }
        if (m.incomeMinor > result.peakIncomeMinor) {
            result.peakIncomeMinor = m.incomeMinor;
            result.peakIncomeMonth = m.month;
        }
    }
}

// Active days, the busiest day ("YYYY-MM-DD") and the most used account.
void summarizeActivity(AnnualReportResult& result, const Highlights& h)
{
    result.activeDays = static_cast<int>(h.days.size());
    if (const auto busiest = h.days.top()) {
        result.busiestDay = dayKey(QDate::fromJulianDay(busiest->first));
        result.busiestDayCount = busiest->second;
    }
    if (h.counted > 0) {
        // The share is taken of all counted records, including those without an account name: 4
        // uses among 10 counted records give 0.4.
        if (const auto top = h.accounts.top())
            result.topAsset =
                AnnualAssetHighlight{top->first, top->second, static_cast<double>(top->second) / h.counted};
    }
}

} // namespace

double AnnualReportResult::savingsRate() const
{
    if (totalIncomeMinor <= 0)
        return 0.0;
    // The difference is taken exactly before the conversion to double. An income of 1000 against
    // an expense of 1500 gives -0.5.
    return (totalIncomeMinor - totalExpenseMinor).convert_to<double>() / totalIncomeMinor.convert_to<double>();
}

BigInt annualLinkedTotal(const std::optional<ledger::BillLinks>& links)
{
    BigInt total = 0;
    if (!links)
        return total;
    for (const ledger::LinkedBill& bill : links->links) {
        // A CNY account without an account amount falls through to the base currency test.
        // Magnitudes are added, so links of opposite sign do not cancel out.
        if (isCny(bill.accountCurrency) && bill.accountMinor)
            total += absOf(*bill.accountMinor);
        else if (isCny(bill.baseCurrency))
            total += absOf(bill.baseMinor ? *bill.baseMinor : bill.amountMinor);
        else
            total += absOf(bill.amountMinor);
    }
    return total;
}

AnnualEntry annualEntryOf(const AnnualRecordItem& item)
{
    const ledger::LedgerEntry& r = item.entry;
    // The accumulator sees this one record, so its sums and counts are the record's own share of
    // the month.
    ledger::IncomeExpenseAccumulator month(ledger::StatScope::defaultScope(), ledger::kAnchorCurrency);
    month.add(r);
    const ledger::IncomeExpense& ie = month.result();
    AnnualEntry::Wide amounts{ie.incomeSumMinor, ie.expenseSumMinor, 0, 0, 0};
    AnnualEntry e;
    if (countsForHighlights(r)) {
        if (const std::optional<RecordSides> sides = highlightSides(r)) {
            e.highlighted = true;
            amounts.sideExpense = sides->expense;
            amounts.sideIncome = sides->income;
            amounts.discount = ledger::discountIn(r, ledger::kAnchorCurrency);
        }
    }
    e.recordTime = r.recordTime;
    e.categoryId = item.categoryId;
    e.recordId = r.recordId;
    e.categoryName = item.categoryName;
    e.assetName = item.assetName;
    e.monthIncomeCount = static_cast<qint8>(ie.incomeRecordCount);
    e.monthExpenseCount = static_cast<qint8>(ie.expenseRecordCount);
    const auto fits = [](const BigInt& v) {
        return v >= std::numeric_limits<qint64>::min() && v <= std::numeric_limits<qint64>::max();
    };
    // All five amounts are narrowed together or none is, so a reader needs just one test, whether
    // the wide part is set.
    if (fits(amounts.monthIncome) && fits(amounts.monthExpense) && fits(amounts.sideExpense) && fits(amounts.sideIncome)
        && fits(amounts.discount)) {
        e.monthIncome = amounts.monthIncome.convert_to<qint64>();
        e.monthExpense = amounts.monthExpense.convert_to<qint64>();
        e.sideExpense = amounts.sideExpense.convert_to<qint64>();
        e.sideIncome = amounts.sideIncome.convert_to<qint64>();
        e.discount = amounts.discount.convert_to<qint64>();
    } else {
        e.wide = std::make_shared<const AnnualEntry::Wide>(std::move(amounts));
    }
    return e;
}

AnnualReportResult computeAnnualReport(std::span<const AnnualRecordItem> records, int startDay, int year)
{
    // The items inside the year, each reduced by the rules to what it adds.
    const ledger::BillingPeriod window = ledger::BillingPeriod::year(year, ledger::normalizeStartDay(startDay));
    std::vector<AnnualEntry> entries;
    entries.reserve(records.size());
    // The window test comes first, so a record outside the year is not reduced and its unreadable
    // links cannot fail the report.
    for (const AnnualRecordItem& item : records)
        if (window.contains(item.entry.recordTime))
            entries.push_back(annualEntryOf(item));
    // The explicit span type selects the overload for entries. It tests the window again with the
    // same start day, which drops nothing more.
    return computeAnnualReport(std::span<const AnnualEntry>(entries), startDay, year);
}

AnnualReportResult computeAnnualReport(std::span<const AnnualEntry> entries, int startDay, int year)
{
    AnnualReportResult result;
    result.year = year;
    const YearEntries yearEntries = collectYearEntries(entries, ledger::normalizeStartDay(startDay), year);
    summarizeMonths(result, yearEntries.months);
    Highlights highlights;
    collectHighlights(result, highlights, yearEntries.items);
    rankExpenseCategories(result, highlights);
    findPeakMonths(result);
    summarizeActivity(result, highlights);
    return result;
}

} // namespace zm::report
