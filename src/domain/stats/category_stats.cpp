/*
 * Turns a period's entries into the figures of one statistics dimension. countOfEntry decides
 * whether an entry counts, in which dimension and with what amount; the bills that pass go into
 * one store, and later steps refer to them by position. aggregateCategoryStats then groups them by
 * top-level category, builds the nested and flat rows, fills the trend buckets and compares the
 * total with the previous period. Shares are taken over the positive sums alone, so each share
 * base has to be complete before the first share is computed. The formatting functions at the end
 * turn basis points into percent texts.
 */
#include "domain/stats/category_stats.h"

#include "core/json_text.h"

#include "domain/ledger/income_expense.h"
#include "domain/stats/share_split.h"

#include <QTime>

#include <algorithm>
#include <unordered_map>

namespace zm::stats {

namespace {

// `key` must already be trimmed and in upper case, since only `code` is normalised here. A blank
// code matches nothing, not even an empty key.
bool codeMatches(const std::optional<QString>& code, const QString& key)
{
    if (!code)
        return false;
    const QString c = code->trimmed().toUpper();
    return !c.isEmpty() && c == key;
}

// Absolute total of a link list in the target currency: the account amount
// when its currency matches, else the base amount when that matches, else
// the link amount.
BigInt linkedTotalIn(const std::optional<ledger::BillLinks>& links, const QString& key)
{
    BigInt total = 0;
    if (!links)
        return total;
    for (const ledger::LinkedBill& bill : links->links) {
        // Magnitudes are summed, so links stored with opposite signs do not cancel out. A matching
        // account currency without an account amount falls through to the base currency test.
        if (codeMatches(bill.accountCurrency, key) && bill.accountMinor)
            total += absOf(*bill.accountMinor);
        else if (codeMatches(bill.baseCurrency, key))
            total += absOf(bill.baseMinor ? *bill.baseMinor : bill.amountMinor);
        else
            total += absOf(bill.amountMinor);
    }
    return total;
}

// A row's share of its base: amount × 10000 ÷ base, half up, clamped to
// 0…10000; 0 when the amount or the base is 0 or less. The list's total
// plays no part: when the bills of a dimension cancel out, the positive rows
// still share the positive base and the others read 0.
int categoryShareBp(const BigInt& amount, const BigInt& base, const BigInt& /*total*/)
{
    return shareBasisPoints(amount, base);
}

void sortByAmount(std::vector<CategoryRowItem>& rows)
{
    // The stable sort leaves rows of equal amount in the order they came in, which for freshly
    // grouped rows is the order of each category's first bill.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CategoryRowItem& a, const CategoryRowItem& b) { return a.moneyMinor > b.moneyMinor; });
}

// Expects ascending input and gives 0 for an empty list. An even count takes the mean of the two
// middle values without its fraction: 10 and 15 give 12.
BigInt medianOf(const std::vector<BigInt>& sorted)
{
    if (sorted.empty())
        return 0;
    const size_t n = sorted.size();
    if (n % 2 == 1)
        return sorted[n / 2];
    return (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

QString dayLabel(QDate d)
{
    return QString::number(d.month()).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-')
        + QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
}

// `next` is the first day after the bucket. The end lies one millisecond before that day starts,
// so consecutive buckets neither overlap nor leave a gap.
TrendBucket bucket(QString label, QDate first, QDate next)
{
    TrendBucket b;
    b.label = std::move(label);
    b.start = ledger::localStartOfDay(first);
    b.end = ledger::localStartOfDay(next).addMSecs(-1);
    return b;
}

} // namespace

QString UncategorizedRowItem::ratioText() const { return formatBasisPoints(ratioBasisPoints); }

namespace {

// The rule of processCategoryEntry over either reading of a record (the
// amounts in the target currency found by the overloads of amountIn and
// discountIn for the entry type).
template <typename Entry>
std::optional<CategoryCount> countOfEntry(const Entry& entry, bool includeExcludeBudget, const QString& targetCurrency)
{
    using ledger::amountIn;
    using ledger::discountIn;
    if (entry.excludeExIn)
        return std::nullopt;
    if (!includeExcludeBudget && entry.excludeBudget)
        return std::nullopt;
    if (entry.type == ledger::RecordType::transfer || entry.type == ledger::RecordType::reimbursementReceipt)
        return std::nullopt;
    // An entry whose refund links name an origin is not counted on its own; the branches below
    // subtract the refunds linked to a bill from that bill instead.
    const std::optional<ledger::BillLinks> refunds = entry.relations.refunds();
    if (refunds && !jsontext::isBlank(refunds->originId))
        return std::nullopt;

    const QString key = targetCurrency.trimmed().toUpper();
    const BigInt amount = amountIn(entry, targetCurrency);
    const BigInt discount = discountIn(entry, targetCurrency);

    // Stays empty unless a branch below calls `make`, which is how an entry that belongs to
    // neither dimension ends up as no count.
    std::optional<StatDimension> dimension;
    BigInt billAmount;
    BigInt billDiscount;
    const auto make = [&](StatDimension d, BigInt a, BigInt disc) {
        dimension = d;
        billAmount = std::move(a);
        billDiscount = std::move(disc);
    };
    switch (entry.type) {
    case ledger::RecordType::expense:
    case ledger::RecordType::income: {
        const bool isExpense = entry.type == ledger::RecordType::expense;
        const StatDimension own = isExpense ? StatDimension::expense : StatDimension::income;
        const StatDimension other = isExpense ? StatDimension::income : StatDimension::expense;
        // A negative amount stays in its own dimension with its sign and lowers that total; its
        // refund links are not subtracted.
        if (amount < 0) {
            make(own, amount, discount);
        } else {
            // An expense of 1000 with refunds of 300 counts as expense 700. With refunds of 1200
            // the net is -200, so it counts as income 200 without a discount. A net of exactly 0
            // still counts as a bill, with amount 0 and its discount.
            const BigInt net = amount - linkedTotalIn(refunds, key);
            if (net >= 0)
                make(own, net, discount);
            else
                make(other, -net, 0);
        }
        break;
    }
    case ledger::RecordType::reimbursableExpense: {
        const BigInt net = amount - linkedTotalIn(refunds, key);
        const std::optional<ledger::BillLinks> reimbursements = entry.relations.reimbursements();
        // Takes refunds off first, then reimbursements. For 1000 with refunds of 200 the net is
        // 800: reimbursed 500 leaves expense 300, reimbursed 900 leaves income 100, and reimbursed
        // 800 leaves nothing to count.
        if (reimbursements && !reimbursements->links.empty()) {
            const BigInt reimbursed = linkedTotalIn(reimbursements, key);
            if (reimbursed < net)
                make(StatDimension::expense, net - reimbursed, discount);
            else if (reimbursed > net)
                make(StatDimension::income, reimbursed - net, 0);
        } else if (net < 0) {
            // Without reimbursement links a net of 0 or more is not counted at all; only refunds
            // above the amount show, as income.
            make(StatDimension::income, -net, 0);
        }
        break;
    }
    case ledger::RecordType::fee:
        // A negative fee counts only with an installment key, and then keeps its sign and lowers
        // the expense total. A fee of 0 is not counted.
        if (amount > 0 || (amount < 0 && entry.hasInstallmentKey()))
            make(StatDimension::expense, amount, 0);
        break;
    default: {
        // For the remaining types the subtype gives the direction, so the sign is dropped, except
        // on a negative amount with an installment key, which has to reduce its dimension. Any
        // subtype other than outgoing or incoming gives no count.
        const BigInt value = entry.hasInstallmentKey() && amount < 0 ? amount : absOf(amount);
        if (entry.subType == ledger::RecordSubType::outgoing)
            make(StatDimension::expense, value, discount);
        else if (entry.subType == ledger::RecordSubType::incoming)
            make(StatDimension::income, value, discount);
        break;
    }
    }
    if (!dimension)
        return std::nullopt;
    return CategoryCount{*dimension, std::move(billAmount), std::move(billDiscount)};
}

} // namespace

std::optional<CategoryCount> processCategoryEntry(const ledger::LedgerEntry& entry, bool includeExcludeBudget,
                                                  const QString& targetCurrency)
{
    return countOfEntry(entry, includeExcludeBudget, targetCurrency);
}

// Both overloads run the same template, so the full and the compact form of a record follow one
// counting rule; a change to the rule belongs in countOfEntry.
std::optional<CategoryCount> processCategoryEntry(const StatEntry& entry, bool includeExcludeBudget,
                                                  const QString& targetCurrency)
{
    return countOfEntry(entry, includeExcludeBudget, targetCurrency);
}

namespace {

// The bills of `dimension` among `entries`, in entry order, and their total;
// returns the storage of the run's bill list.
CategoryBillList::Store collectDimensionBills(CategoryStatsResult& result, std::span<const StatEntry> entries,
                                              bool includeExcludeBudget, const QString& targetCurrency)
{
    std::vector<CategoryBill> bills;
    bills.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto counted = processCategoryEntry(entries[i], includeExcludeBudget, targetCurrency);
        if (!counted || counted->dimension != result.dimension)
            continue;
        // The total has to be added before the next statement moves the amount out of `counted`.
        result.totalMinor += counted->amountMinor;
        // `i` is a position in `entries`, which must be the list held by result.entries: grouping
        // resolves the bill through result.entryOf, and the trend pass indexes the entries with
        // it.
        bills.push_back(
            CategoryBill{i, counted->dimension, std::move(counted->amountMinor), std::move(counted->discountMinor)});
    }
    result.count = static_cast<int>(bills.size());
    // The store is made once the bill vector is complete, because every position handed out later
    // names a place in this exact order.
    CategoryBillList::Store store(std::move(bills));
    result.bills = CategoryBillList(store);
    return store;
}

// The total per elapsed day of the period, rounded half up; 0 before the
// period starts.
void computeDailyAverage(CategoryStatsResult& result, const ledger::BillingPeriod& period, qint64 nowMs)
{
    // The check on the elapsed days also keeps the division from a zero divisor. A total of 1001
    // over 2 days gives 501.
    result.elapsedDays = period.elapsedDays(nowMs);
    result.dailyAverageMinor =
        result.elapsedDays > 0 ? divideRounded(result.totalMinor, result.elapsedDays, RoundingMode::halfUp) : BigInt(0);
}

// Positions of bills in the run's bill list.
using BillPositions = std::vector<std::uint32_t>;

// Bills grouped under their top-level category, groups in the order of their
// first bill; bills without a known category apart.
struct TopLevelGroups {
    CategoryBillList::Store store; // the run's bills, which the positions name
    BillPositions uncategorized;
    BigInt uncategorizedSum;
    std::vector<qint64> order;
    std::unordered_map<qint64, BillPositions> bills;
    std::unordered_map<qint64, BigInt> sums;
    BigInt topBase; // the positive group sums and uncategorised sum: the share base
};

TopLevelGroups groupByTopLevelCategory(const std::map<qint64, CategoryMeta>& metas, const CategoryStatsResult& result,
                                       CategoryBillList::Store store)
{
    TopLevelGroups groups;
    groups.store = std::move(store);
    const std::vector<CategoryBill>& all = *groups.store;
    for (std::uint32_t position = 0; position < all.size(); ++position) {
        const CategoryBill& bill = all[position];
        const qint64 cat = result.entryOf(bill).recordCatId;
        const auto meta = metas.find(cat);
        // A category id that is missing from `metas` is treated like no category, so every group
        // key made below has an entry in `metas`.
        if (cat == ledger::kNoCategory || meta == metas.end()) {
            groups.uncategorized.push_back(position);
            groups.uncategorizedSum += bill.amountMinor;
            continue;
        }
        qint64 key = cat;
        // A sub-category whose parent is not in `metas` becomes a top-level group of its own.
        // topLevelRow relies on the key being known, as it reads it with metas.at.
        if (!meta->second.isParent() && metas.count(meta->second.parentId))
            key = meta->second.parentId;
        // try_emplace leaves an existing group alone and reports a new one. `order` records the
        // keys as they first appear, since the unordered map has no dependable order.
        auto [it, inserted] = groups.bills.try_emplace(key);
        if (inserted)
            groups.order.push_back(key);
        it->second.push_back(position);
    }
    // Sums of 0 or less stay out of the base. Uncategorised 400 with groups of 600 and -200 gives
    // a base of 1000, hence shares of 4000, 6000 and 0 basis points.
    groups.topBase = groups.uncategorizedSum > 0 ? groups.uncategorizedSum : BigInt(0);
    for (qint64 key : groups.order) {
        BigInt sum = 0;
        for (std::uint32_t b : groups.bills[key])
            sum += all[b].amountMinor;
        if (sum > 0)
            groups.topBase += sum;
        groups.sums[key] = std::move(sum);
    }
    return groups;
}

// The row of the bills without a known category, none when there are none.
std::optional<UncategorizedRowItem> uncategorizedRow(const TopLevelGroups& groups, const BigInt& total)
{
    // Tests for bills, not for the sum, so uncategorised bills that cancel out to 0 still get a
    // row.
    if (groups.uncategorized.empty())
        return std::nullopt;
    UncategorizedRowItem row;
    row.moneyMinor = groups.uncategorizedSum;
    row.count = static_cast<int>(groups.uncategorized.size());
    row.ratioBasisPoints = categoryShareBp(groups.uncategorizedSum, groups.topBase, total);
    row.bills = CategoryBillList(groups.store, groups.uncategorized);
    return row;
}

// The top-level row of group `key`: its sub-category rows by amount, led by
// the row of the bills booked on the parent itself when both exist.
CategoryRowItem topLevelRow(const std::map<qint64, CategoryMeta>& metas, qint64 key, const TopLevelGroups& groups,
                            const CategoryStatsResult& result)
{
    const BigInt& total = result.totalMinor;
    const std::vector<CategoryBill>& all = *groups.store;
    // `key` must come from groups.order: the at() lookups throw for a key that was never grouped.
    const BillPositions& bills = groups.bills.at(key);
    const BigInt& groupSum = groups.sums.at(key);
    const CategoryMeta& groupMeta = metas.at(key);
    BigInt groupDiscount = 0;
    BillPositions direct;
    BigInt directSum = 0;
    BigInt directDiscount = 0;
    std::vector<qint64> subOrder;
    std::unordered_map<qint64, BillPositions> subs;
    for (std::uint32_t position : bills) {
        const CategoryBill* b = &all[position];
        groupDiscount += b->discountMinor;
        const qint64 cat = result.entryOf(*b).recordCatId;
        // Splits the group into bills booked on the key category itself and bills of its
        // sub-categories. For a group without sub-category bills everything lands in `direct`, and
        // the row stays childless.
        if (cat == key) {
            direct.push_back(position);
            directSum += b->amountMinor;
            directDiscount += b->discountMinor;
        } else {
            auto [it, inserted] = subs.try_emplace(cat);
            if (inserted)
                subOrder.push_back(cat);
            it->second.push_back(position);
        }
    }
    // The direct sum joins the base only when a direct row will be shown, that is when both kinds
    // of bills exist. Direct 300 with sub-categories of 500 and -100 gives a base of 800 and
    // shares of 3750, 6250 and 0.
    BigInt childBase = !direct.empty() && !subOrder.empty() && directSum > 0 ? directSum : BigInt(0);
    std::vector<CategoryRowItem> subRows;
    subRows.reserve(subOrder.size());
    for (qint64 cat : subOrder) {
        CategoryRowItem row;
        const CategoryMeta& meta = metas.at(cat);
        row.categoryId = cat;
        row.name = meta.name;
        row.icon = meta.icon;
        row.parentId = key;
        BillPositions& subBills = subs[cat];
        for (std::uint32_t position : subBills) {
            row.moneyMinor += all[position].amountMinor;
            row.discountMinor += all[position].discountMinor;
        }
        // Moves the positions out of `subs`, so the sums are taken before and the count is read
        // from the row's own list after.
        row.bills = CategoryBillList(groups.store, std::move(subBills));
        row.count = static_cast<int>(row.bills.size());
        if (row.moneyMinor > 0)
            childBase += row.moneyMinor;
        subRows.push_back(std::move(row));
    }
    // A second pass is needed because childBase is complete only after every sub-category has been
    // summed.
    for (CategoryRowItem& row : subRows)
        row.ratioBasisPoints = categoryShareBp(row.moneyMinor, childBase, groupSum);
    sortByAmount(subRows);

    CategoryRowItem top;
    top.categoryId = key;
    top.name = groupMeta.name;
    top.icon = groupMeta.icon;
    top.isTopLevel = true;
    top.parentId = ledger::kNoCategory;
    top.moneyMinor = groupSum;
    top.count = static_cast<int>(bills.size());
    top.ratioBasisPoints = categoryShareBp(groupSum, groups.topBase, total);
    top.discountMinor = groupDiscount;
    // Added ahead of the sorted sub-rows, so the direct row leads whatever its amount. Without
    // sub-rows it would only repeat the parent row, so it is left out.
    if (!direct.empty() && !subRows.empty()) {
        CategoryRowItem directRow;
        directRow.categoryId = key;
        directRow.name = groupMeta.name + QStringLiteral("直属");
        directRow.icon = groupMeta.icon;
        directRow.isDirect = true;
        directRow.parentId = key;
        directRow.moneyMinor = directSum;
        directRow.count = static_cast<int>(direct.size());
        directRow.ratioBasisPoints = categoryShareBp(directSum, childBase, groupSum);
        directRow.discountMinor = directDiscount;
        directRow.bills = CategoryBillList(groups.store, std::move(direct));
        top.children.push_back(std::move(directRow));
    }
    for (CategoryRowItem& row : subRows)
        top.children.push_back(std::move(row));
    // The parent's list covers the whole group, direct and sub-category bills alike, to agree with
    // its sum and count.
    top.bills = CategoryBillList(groups.store, bills);
    return top;
}

// The flat rows (childless top-level rows and every child row) with shares
// over the flat set, by amount, and their total.
void flattenRows(CategoryStatsResult& result)
{
    // Holds pointers into result.rows, which must not change until the rows have been copied into
    // flatRows.
    std::vector<const CategoryRowItem*> flat;
    for (const CategoryRowItem& row : result.rows) {
        // A row with children is replaced by them, so no bill is counted twice. The uncategorised
        // row is not included, so flatTotalMinor can differ from totalMinor.
        if (row.children.empty()) {
            flat.push_back(&row);
        } else {
            for (const CategoryRowItem& child : row.children)
                flat.push_back(&child);
        }
    }
    BigInt flatBase = 0;
    for (const CategoryRowItem* row : flat) {
        result.flatTotalMinor += row->moneyMinor;
        if (row->moneyMinor > 0)
            flatBase += row->moneyMinor;
    }
    result.flatRows.reserve(flat.size());
    // Shares are worked out anew over the flat base, as the nested rows hold shares of their own
    // parent or of the top level.
    for (const CategoryRowItem* row : flat)
        result.flatRows.push_back(row->copyWith(categoryShareBp(row->moneyMinor, flatBase, result.flatTotalMinor)));
    sortByAmount(result.flatRows);
}

// The change of the total against the previous period's total in basis
// points, none when that total is 0 or less; clamped to the int range.
std::optional<int> changeAgainstPrevious(
    const BigInt& total,
    const std::variant<std::span<const StatEntry>, std::span<const ledger::LedgerEntry>>& previousEntries,
    StatDimension dimension, bool includeExcludeBudget, const QString& targetCurrency)
{
    BigInt previous = 0;
    // The previous period may come in either record form; the visitor applies the same counting
    // rule to both.
    std::visit(
        [&](const auto& entries) {
            for (const auto& entry : entries) {
                const auto bill = processCategoryEntry(entry, includeExcludeBudget, targetCurrency);
                if (bill && bill->dimension == dimension)
                    previous += bill->amountMinor;
            }
        },
        previousEntries);
    if (previous <= 0)
        return std::nullopt;
    // A total of 1500 after 1200 gives 300 × 10000 ÷ 1200 = 2500, a rise of 25%.
    const BigInt bp = divideRounded((total - previous) * 10000, previous, RoundingMode::halfUp);
    const BigInt limit = std::numeric_limits<int>::max();
    // The limits are compared as big integers before the conversion, so a huge change cannot wrap.
    // The lower limit is the negated maximum, so the result can be negated without overflow.
    return bp > limit ? std::numeric_limits<int>::max()
        : bp < -limit ? -std::numeric_limits<int>::max()
                      : bp.convert_to<int>();
}

} // namespace

CategoryStatsResult aggregateCategoryStats(const std::map<qint64, CategoryMeta>& metas, StatDimension dimension,
                                           SharedStatEntries entries, bool includeExcludeBudget,
                                           const ledger::BillingPeriod& period, StatRangeKind rangeKind,
                                           const CategoryStatsOptions& options)
{
    CategoryStatsResult result;
    result.dimension = dimension;
    // Has to be set before the bills are collected and grouped, since both steps read the entries
    // through the result.
    result.entries = std::move(entries);
    CategoryBillList::Store bills =
        collectDimensionBills(result, *result.entries, includeExcludeBudget, options.targetCurrency);
    computeDailyAverage(result, period, options.nowMs.value_or(QDateTime::currentMSecsSinceEpoch()));

    const TopLevelGroups groups = groupByTopLevelCategory(metas, result, std::move(bills));
    result.uncategorized = uncategorizedRow(groups, result.totalMinor);
    result.rows.reserve(groups.order.size());
    for (qint64 key : groups.order)
        result.rows.push_back(topLevelRow(metas, key, groups, result));
    // Sorted before flattening, so flat rows of equal amount follow the order of the nested rows.
    sortByAmount(result.rows);
    flattenRows(result);

    result.trendBuckets =
        generateTrendBuckets(result.bills.store(), *result.entries, period, rangeKind, options.outlierSmoothing);
    // Without a previous period the change stays unset, the same answer as for a previous total of
    // 0 or less.
    if (options.lastPeriodEntries) {
        result.changeBasisPoints = changeAgainstPrevious(result.totalMinor, *options.lastPeriodEntries, dimension,
                                                         includeExcludeBudget, options.targetCurrency);
    }
    return result;
}

CategoryStatsResult aggregateCategoryStats(const std::map<qint64, CategoryMeta>& metas, StatDimension dimension,
                                           const SharedLedgerEntries& entries, bool includeExcludeBudget,
                                           const ledger::BillingPeriod& period, StatRangeKind rangeKind,
                                           const CategoryStatsOptions& options)
{
    std::vector<StatEntry> read;
    read.reserve(entries.size());
    // Makes one compact entry per ledger entry in the same order, so the entry positions in the
    // bills also fit the list passed in.
    for (const ledger::LedgerEntry& entry : entries)
        read.push_back(ledger::compactStatEntryOf(entry));
    return aggregateCategoryStats(metas, dimension, SharedStatEntries(std::move(read)), includeExcludeBudget, period,
                                  rangeKind, options);
}

std::vector<TrendBucket> generateTrendBuckets(std::span<const CategoryBill> bills, std::span<const StatEntry> entries,
                                              const ledger::BillingPeriod& period, StatRangeKind rangeKind,
                                              OutlierSmoothing smoothing)
{
    std::vector<TrendBucket> buckets;
    const QDate startDate = period.startDate();
    const QDate endDate = period.endDate();
    const auto daily = [&] {
        for (QDate d = startDate; d <= endDate; d = d.addDays(1))
            buckets.push_back(bucket(dayLabel(d), d, d.addDays(1)));
    };
    const auto monthLabel = [](QDate d) { return QString::number(d.month()) + QStringLiteral("月"); };
    // A month range gets a bucket per day. A year range gets 12 months from the month the period
    // starts in. Other ranges get months when longer than 31 days, else days. Month buckets begin
    // on day 1 even if the period starts later in that month.
    if (rangeKind == StatRangeKind::month) {
        daily();
    } else if (rangeKind == StatRangeKind::year) {
        const QDate first(startDate.year(), startDate.month(), 1);
        for (int i = 0; i < 12; ++i) {
            const QDate m = first.addMonths(i);
            buckets.push_back(bucket(monthLabel(m), m, m.addMonths(1)));
        }
    } else if (period.totalDays() > 31) {
        for (QDate m(startDate.year(), startDate.month(), 1);
             ledger::localStartOfDay(m).toMSecsSinceEpoch() < period.endMs(); m = m.addMonths(1))
            buckets.push_back(bucket(monthLabel(m), m, m.addMonths(1)));
    } else {
        daily();
    }

    // One pass over the bills: buckets are consecutive and ordered, so each
    // bill finds its bucket by binary search on the bucket starts.
    std::vector<qint64> starts;
    std::vector<qint64> ends;
    starts.reserve(buckets.size());
    for (TrendBucket& b : buckets) {
        starts.push_back(b.start.toMSecsSinceEpoch());
        ends.push_back(b.end.toMSecsSinceEpoch());
    }
    for (const CategoryBill& bill : bills) {
        const qint64 t = entries[bill.entryIndex].recordTime;
        // upper_bound finds the first start after `t`, and the bucket before it is the candidate.
        // With starts 0, 100 and 200, both 100 and 150 stop at 200 and give index 1. A time before
        // the first start has no bucket.
        auto it = std::upper_bound(starts.begin(), starts.end(), t);
        if (it == starts.begin())
            continue;
        const size_t i = static_cast<size_t>(it - starts.begin()) - 1;
        // As the buckets are consecutive, this drops only bills later than the last bucket's end.
        if (t <= ends[i])
            buckets[i].amountMinor += bill.amountMinor;
    }
    // The smoothing may return the buckets untouched, so the shown amount must be filled in before
    // it runs.
    for (TrendBucket& b : buckets)
        b.displayMinor = b.amountMinor;
    return applyTukeySmoothing(std::move(buckets), smoothing);
}

std::vector<TrendBucket> applyTukeySmoothing(std::vector<TrendBucket> buckets, OutlierSmoothing smoothing)
{
    if (smoothing == OutlierSmoothing::none)
        return buckets;
    std::vector<BigInt> values;
    for (const TrendBucket& b : buckets) {
        // Empty and negative buckets stay out of the quartiles; otherwise many days without bills
        // would pull the fence down and cap ordinary amounts.
        if (b.amountMinor > 0)
            values.push_back(b.amountMinor);
    }
    if (values.size() < 4)
        return buckets;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const size_t h = n / 2;
    const std::vector<BigInt> lower(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(h));
    // For an odd count the middle value belongs to neither half: 7 values split into 3 and 3.
    const std::vector<BigInt> upper(values.begin() + static_cast<std::ptrdiff_t>(n % 2 == 0 ? h : h + 1), values.end());
    const BigInt q1 = medianOf(lower);
    const BigInt q3 = medianOf(upper);
    const BigInt iqr = q3 - q1;
    const BigInt median = medianOf(values);
    // The primary fence lies 1.5 quartile ranges above q3, the other one 3. For 100, 110, 120,
    // 130, 140 and 1000, q1 is 110 and q3 is 140, so the fences are 185 and 230; either way 1000
    // is shown as the median, 125.
    const BigInt fence = smoothing == OutlierSmoothing::primary
        ? BigInt(q3 + divideRounded(iqr * 15, 10, RoundingMode::halfUp))
        : BigInt(q3 + iqr * 3);
    for (TrendBucket& b : buckets) {
        // Only the shown value changes: amountMinor keeps the real sum, and isCapped marks the
        // difference. An amount equal to the fence is not capped.
        if (b.amountMinor > fence) {
            b.displayMinor = median;
            b.isCapped = true;
        } else {
            b.displayMinor = b.amountMinor;
            b.isCapped = false;
        }
    }
    return buckets;
}

QString formatBasisPoints(int bp)
{
    // Widened before negating, because the smallest int has no positive counterpart. The sign is
    // written separately, so -5 reads "-0.05%" although its whole part is 0; 1234 reads "12.34%".
    const qint64 a = bp < 0 ? -static_cast<qint64>(bp) : bp;
    return (bp < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 100) + QLatin1Char('.')
        + QString::number(a % 100).rightJustified(2, QLatin1Char('0')) + QLatin1Char('%');
}

QString formatSignedTenthsPercentFromBasisPoints(int bp)
{
    const qint64 a = bp < 0 ? -static_cast<qint64>(bp) : bp;
    // Rounds the magnitude, so halves move away from zero on both sides: 1235 gives "+12.4%" and
    // -1235 gives "-12.4%".
    const qint64 tenths = (a + 5) / 10;
    // Values from -4 to 4 round to zero and are written without a sign.
    if (tenths == 0)
        return QStringLiteral("0.0%");
    return (bp > 0 ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(tenths / 10) + QLatin1Char('.')
        + QString::number(tenths % 10) + QLatin1Char('%');
}

} // namespace zm::stats
