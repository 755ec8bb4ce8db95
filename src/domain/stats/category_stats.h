// Category statistics of one period: which record counts, in which
// direction and how much; bills grouped into top-level categories and their
// sub-categories; shares in basis points; the daily average; the change
// against the previous period; the trend series with optional outlier
// capping; and the two percent formatters of every statistics view. Exact
// integer arithmetic throughout.
#pragma once

#include "core/decimal.h"
#include "core/shared_value.h"
#include "domain/ledger/billing_period.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/stat_entry.h"
#include "domain/stats/stat_codes.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace zm::stats {

using ledger::StatEntry;
// `primary` caps above Q3 + 1.5 × IQR; `strong` above Q3 + 3 × IQR.
enum class OutlierSmoothing : int { none = 0, primary, strong };
// How selected categories filter an analysis; the filters carry only this.
enum class CategoryFilterMode : int { includeSelected = 0 };

// One category as the rules see it.
struct CategoryMeta {
    qint64 id = -1;
    QString name;
    QString icon;
    int type = 0; // 0 expense, 1 income
    qint64 parentId = -1;
    int sort = 0;
    bool isParent() const { return parentId == -1; }
};

// How an entry counts: its direction and amounts in the target currency.
struct CategoryCount {
    StatDimension dimension = StatDimension::expense;
    BigInt amountMinor; // signed
    BigInt discountMinor; // >= 0
};

// An entry that counts in a statistics run. `entryIndex` is the entry's
// position in the entries the run read (CategoryStatsResult::entries).
struct CategoryBill {
    std::size_t entryIndex = 0;
    StatDimension dimension = StatDimension::expense;
    BigInt amountMinor; // signed
    BigInt discountMinor; // >= 0
};

// Bills of one statistics run, held once and shared by the run and its rows:
// the run's list holds every bill, a row's list names its own by position in
// the run's (4 bytes a bill per row level instead of a copy). Copies share
// the storage. A default list is empty.
class CategoryBillList {
public:
    using Store = Shared<std::vector<CategoryBill>>;

    CategoryBillList() = default;
    // Every bill of `store`, in its order.
    explicit CategoryBillList(Store store) : m_store(std::move(store)) {}
    // The bills of `store` at `positions`, in that order.
    CategoryBillList(Store store, std::vector<std::uint32_t> positions)
        : m_store(std::move(store)), m_positions(std::move(positions)), m_whole(false)
    {}

    std::size_t size() const { return m_whole ? m_store.size() : m_positions.size(); }
    bool empty() const { return size() == 0; }
    // The i-th bill of the list; i below size().
    const CategoryBill& operator[](std::size_t i) const { return m_store[m_whole ? i : m_positions[i]]; }
    // Every bill of the run the list belongs to (empty for a default list).
    const std::vector<CategoryBill>& store() const { return m_store.get(); }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CategoryBill;
        using difference_type = std::ptrdiff_t;
        using pointer = const CategoryBill*;
        using reference = const CategoryBill&;
        const_iterator() = default;
        const_iterator(const CategoryBillList* list, std::size_t i) : m_list(list), m_i(i) {}
        reference operator*() const { return (*m_list)[m_i]; }
        pointer operator->() const { return &(*m_list)[m_i]; }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_i;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_i == other.m_i && m_list == other.m_list; }

    private:
        const CategoryBillList* m_list = nullptr;
        std::size_t m_i = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    Store m_store;
    std::vector<std::uint32_t> m_positions;
    bool m_whole = true;
};

struct CategoryRowItem {
    qint64 categoryId = -1;
    QString name;
    QString icon;
    bool isDirect = false;
    bool isTopLevel = false;
    qint64 parentId = -1;
    BigInt moneyMinor;
    int count = 0;
    int ratioBasisPoints = 0;
    BigInt discountMinor;
    std::vector<CategoryRowItem> children;
    CategoryBillList bills;

    CategoryRowItem copyWith(int ratio) const
    {
        CategoryRowItem copy = *this;
        copy.ratioBasisPoints = ratio;
        return copy;
    }
};

struct UncategorizedRowItem {
    QString label = QStringLiteral("未分类 / 其他");
    BigInt moneyMinor;
    int count = 0;
    int ratioBasisPoints = 0;
    CategoryBillList bills;
    QString ratioText() const;
};

struct TrendBucket {
    QString label;
    QDateTime start;
    QDateTime end; // the bucket's last millisecond
    BigInt amountMinor;
    BigInt displayMinor;
    bool isCapped = false;
};

// The entries a statistics run reads, shared by the result (no entry is
// copied); its bills name them by position.
using SharedStatEntries = Shared<std::vector<StatEntry>>;
// Ledger entries shared the same way (the reads of the tag statistics and
// the budgets).
using SharedLedgerEntries = Shared<std::vector<ledger::LedgerEntry>>;

struct CategoryStatsResult {
    SharedStatEntries entries; // the bills' entryIndex indexes it
    StatDimension dimension = StatDimension::expense;
    BigInt totalMinor;
    int count = 0;
    BigInt dailyAverageMinor;
    int elapsedDays = 0;
    std::vector<CategoryRowItem> rows;
    std::vector<CategoryRowItem> flatRows;
    BigInt flatTotalMinor;
    std::optional<UncategorizedRowItem> uncategorized;
    std::vector<TrendBucket> trendBuckets;
    std::optional<int> changeBasisPoints;
    CategoryBillList bills; // every bill of the run; the rows share them

    // The entry `bill` counts; `bill` is one of this result's bills.
    const StatEntry& entryOf(const CategoryBill& bill) const { return entries[bill.entryIndex]; }
};

// The meta of a category row (the category table's row type).
template <typename Category>
CategoryMeta categoryMetaOf(const Category& category)
{
    return CategoryMeta{category.id,          category.name,
                        category.icon,        static_cast<int>(category.type),
                        category.parentCatId, static_cast<int>(category.sort)};
}

// How an entry counts, or none when it does not count. Fails only with the
// link parser's corruptData "账单关联信息格式损坏".
std::optional<CategoryCount> processCategoryEntry(const ledger::LedgerEntry& entry, bool includeExcludeBudget,
                                                  const QString& targetCurrency = QStringLiteral("CNY"));
std::optional<CategoryCount> processCategoryEntry(const StatEntry& entry, bool includeExcludeBudget,
                                                  const QString& targetCurrency = QStringLiteral("CNY"));

struct CategoryStatsOptions {
    // The previous period's entries; only their total in the dimension is
    // read.
    std::optional<std::variant<std::span<const StatEntry>, std::span<const ledger::LedgerEntry>>> lastPeriodEntries;
    std::optional<qint64> nowMs; // the current time when none
    OutlierSmoothing outlierSmoothing = OutlierSmoothing::none;
    QString targetCurrency = QStringLiteral("CNY");
};

// The statistics of `entries` in one dimension over `period`. The result
// keeps `entries` (no entry is copied); its bills index them. Fails
// only with the link parser's corruptData "账单关联信息格式损坏".
CategoryStatsResult aggregateCategoryStats(const std::map<qint64, CategoryMeta>& metas, StatDimension dimension,
                                           SharedStatEntries entries, bool includeExcludeBudget,
                                           const ledger::BillingPeriod& period, StatRangeKind rangeKind,
                                           const CategoryStatsOptions& options = {});
// The same over ledger entries, each read as ledger::compactStatEntryOf reads it.
CategoryStatsResult aggregateCategoryStats(const std::map<qint64, CategoryMeta>& metas, StatDimension dimension,
                                           const SharedLedgerEntries& entries, bool includeExcludeBudget,
                                           const ledger::BillingPeriod& period, StatRangeKind rangeKind,
                                           const CategoryStatsOptions& options = {});

// Daily buckets for a month or a custom range of up to 31 days, calendar
// months for a year or a longer custom range; then smoothing. `bills` index
// `entries`.
std::vector<TrendBucket> generateTrendBuckets(std::span<const CategoryBill> bills, std::span<const StatEntry> entries,
                                              const ledger::BillingPeriod& period, StatRangeKind rangeKind,
                                              OutlierSmoothing smoothing);
// Tukey fences over the positive bucket amounts; capped buckets are drawn at
// the median. Fewer than 4 positive buckets, or `none`: unchanged.
std::vector<TrendBucket> applyTukeySmoothing(std::vector<TrendBucket> buckets, OutlierSmoothing smoothing);

// "12.34%", "-0.05%".
QString formatBasisPoints(int bp);
// "+12.3%", "-12.3%", "0.0%".
QString formatSignedTenthsPercentFromBasisPoints(int bp);

} // namespace zm::stats
