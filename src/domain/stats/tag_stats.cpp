/*
 * Computes the figures of the tag screens: rankings per bucket, the details of one tag, record
 * counts per tag, and the reading of tag colours. The first three start from a TagIndex over the
 * tag list and join records to tags through RecordTagIds. Rankings and details turn an entry into
 * a signed bill on one side with processCategoryEntry, then sum and sort; the counts look at the
 * links alone. A record with several tags adds its full amount to each of their rows, so rows may
 * add up to more than the total, but it must not add twice to the same row.
 */
#include "domain/stats/tag_stats.h"

#include "domain/ledger/income_expense.h"
#include "domain/stats/share_split.h"

#include <QSet>

#include <algorithm>
#include <cctype>

namespace zm::stats {

// The parent tests in this file go through here, so a blank parent and "-1" both make a tag
// top-level. Comparing parentTagId directly would treat those as real parents.
std::optional<QString> TagStatMeta::normalizedParentId() const
{
    if (!parentTagId)
        return std::nullopt;
    const QString trimmed = parentTagId->trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("-1"))
        return std::nullopt;
    return trimmed;
}

namespace {

// The tags by id (a later duplicate wins) and the children of every id, in
// list order.
struct TagIndex {
    // Both maps point into the tag vector given to the constructor, which must outlive the index
    // and stay unchanged meanwhile.
    QHash<QString, const TagStatMeta*> byId;
    // Keyed by the parent id as the children name it, so an id that is missing from the tag list
    // can still have children here.
    QHash<QString, std::vector<const TagStatMeta*>> children;

    explicit TagIndex(const std::vector<TagStatMeta>& tags)
    {
        for (const TagStatMeta& t : tags)
            byId.insert(t.tagId, &t);
        for (const TagStatMeta& t : tags)
            if (const std::optional<QString> parent = t.normalizedParentId())
                children[*parent].push_back(&t);
    }

    const TagStatMeta* find(const QString& id) const { return byId.value(id, nullptr); }
    bool hasChildren(const QString& id) const { return children.contains(id); }

    // A tag without a parent that is flagged a group or has children.
    bool countsAsGroup(const TagStatMeta& t) const
    {
        // A tag with a parent stays a sub-tag even when other tags name it as their parent, which
        // keeps groups one level deep.
        return !t.normalizedParentId() && (t.isGroup || hasChildren(t.tagId));
    }
};

// The distinct non-empty ids of a record's links, first seen first.
QStringList distinctTagIds(const QStringList& ids)
{
    // A single link cannot repeat, so the list is returned without building a set.
    if (ids.size() == 1)
        return ids.front().isEmpty() ? QStringList() : ids;
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        out.append(id);
    }
    return out;
}

struct TagRowSum {
    BigInt moneyMinor;
    int count = 0;
    // Starts at -1 because record numbers start at 0; a new row therefore accepts its first
    // record.
    qsizetype lastRecord = -1; // the tagged record that last added to the row
};

// Larger amount, then more records, then lower sort value. The id comes last and differs between
// rows, so no two rows tie.
bool rankingBefore(const TagRankingItem& a, const TagRankingItem& b)
{
    if (a.moneyMinor != b.moneyMinor)
        return a.moneyMinor > b.moneyMinor;
    if (a.count != b.count)
        return a.count > b.count;
    if (a.sort != b.sort)
        return a.sort < b.sort;
    return a.tagId < b.tagId;
}

// One bucket's ranking as the tagged records are added to it.
class RankingSums {
public:
    RankingSums(StatBucket bucket, const TagIndex& index, bool rollupGroups)
        : m_index(index), m_rollupGroups(rollupGroups)
    {
        m_result.bucket = bucket;
    }

    // Adds the bill `amount` of the tagged record number `record` (each
    // record is added once) carrying the distinct known tags `known`.
    void add(qsizetype record, const BigInt& amount, const QStringList& known)
    {
        // Added once per record, while the loop below adds the amount to every row the record
        // reaches. A bill of 100 with tags A and B gives a total of 100 and two rows of 100, each
        // with a share of 10000.
        m_result.totalMinor += amount;
        // The denominator of the shares leaves negative amounts out. Bills of 100 and -30 on one
        // tag give a row of 70 over 100, so 7000 basis points.
        if (amount > 0)
            m_positiveTotal += amount;
        ++m_result.taggedRecordCount;
        for (const QString& id : known) {
            QString key = id;
            if (m_rollupGroups) {
                // `known` holds only ids the index can find, so the result is used without a null
                // test. A sub-tag whose parent is not in the list keeps a row of its own.
                const std::optional<QString> parent = m_index.find(id)->normalizedParentId();
                if (parent && m_index.find(*parent))
                    key = *parent;
            }
            auto sum = m_sums.find(key);
            if (sum == m_sums.end()) {
                m_keyOrder.append(key);
                sum = m_sums.insert(key, TagRowSum());
            }
            // With rollup, two sub-tags of one group lead to the same key. The first adds the
            // amount and marks the row with the record's number; the second finds the mark and is
            // skipped, so a bill of 100 counts as 100 for the group.
            if (sum->lastRecord == record)
                continue;
            sum->lastRecord = record;
            sum->moneyMinor += amount;
            ++sum->count;
        }
    }

    // The ranking: rows in first-seen order, then sorted.
    TagRankingsResult finish() &&
    {
        for (const QString& key : std::as_const(m_keyOrder)) {
            // Each key was either a known tag or a parent that was found, so the lookup cannot
            // give null.
            const TagStatMeta& tag = *m_index.find(key);
            const TagRowSum& sum = m_sums[key];
            TagRankingItem item;
            item.tagId = key;
            item.name = tag.name;
            if (const std::optional<QString> parent = tag.normalizedParentId())
                if (const TagStatMeta* p = m_index.find(*parent))
                    item.parentName = p->name;
            item.isGroup = m_index.countsAsGroup(tag);
            item.color = tag.color;
            item.moneyMinor = sum.moneyMinor;
            item.count = sum.count;
            item.ratioBasisPoints = shareBasisPoints(sum.moneyMinor, m_positiveTotal);
            item.sort = tag.sort;
            m_result.items.push_back(std::move(item));
        }
        std::stable_sort(m_result.items.begin(), m_result.items.end(), rankingBefore);
        // A member is not moved out by a plain return, so the move is spelled out. It leaves this
        // object spent, which is why finish() can only be called on an rvalue.
        return std::move(m_result);
    }

private:
    const TagIndex& m_index;
    bool m_rollupGroups;
    TagRankingsResult m_result;
    BigInt m_positiveTotal = 0;
    QStringList m_keyOrder;
    QHash<QString, TagRowSum> m_sums;
};

// The rankings of the buckets `wanted` asks for (expense, income) in one
// pass over the records `recordTagIds` links: one bill per record id (the
// first entry of an id decides, even when it yields none), never
// reimbursement receipts, each record's links and bill read once. A record
// without links is passed over before anything else is looked at: it can
// neither count nor stop another id.
template <typename Entry>
std::array<TagRankingsResult, 2> tagRankingsOf(std::array<bool, 2> wanted, std::span<const Entry> entries,
                                               const RecordTagIds& recordTagIds, const std::vector<TagStatMeta>& tags,
                                               const QString& baseCurrency, TagRankingOptions options)
{
    // Declared before the sums, which keep a reference to it.
    const TagIndex index(tags);
    std::array<RankingSums, 2> sums{RankingSums(StatBucket::expense, index, options.rollupGroups),
                                    RankingSums(StatBucket::income, index, options.rollupGroups)};
    QSet<QString> seen;
    qsizetype record = 0;
    QStringList known;
    for (const Entry& entry : entries) {
        // Skipped before the id is marked as seen, so a receipt cannot use up the id of a real
        // bill.
        if (entry.type == ledger::RecordType::reimbursementReceipt)
            continue;
        const auto links = recordTagIds.constFind(entry.recordId);
        if (links == recordTagIds.constEnd() || seen.contains(entry.recordId))
            continue;
        seen.insert(entry.recordId);
        const std::optional<CategoryCount> bill =
            processCategoryEntry(entry, options.includeExcludeBudget, baseCurrency);
        if (!bill)
            continue;
        const size_t side = bill->dimension == StatDimension::income ? 1 : 0;
        if (!wanted[side])
            continue;
        known.clear();
        // Links to tags missing from the list are dropped here. A record left with no known tag
        // adds nothing, not even to the bucket's total and record count.
        for (const QString& id : distinctTagIds(*links))
            if (index.find(id))
                known.append(id);
        // One counter serves both buckets. A bucket may see gaps in the numbers, but it needs only
        // that no number comes twice.
        if (!known.isEmpty())
            sums[side].add(record++, bill->amountMinor, known);
    }
    return {std::move(sums[0]).finish(), std::move(sums[1]).finish()};
}

// Runs the shared pass with one side wanted; bills of the other side are dropped before their tags
// are looked at. Entry needs `type`, `recordId` and a matching processCategoryEntry.
template <typename Entry>
TagRankingsResult bucketRankingOf(StatBucket bucket, std::span<const Entry> entries, const RecordTagIds& recordTagIds,
                                  const std::vector<TagStatMeta>& tags, const QString& baseCurrency,
                                  TagRankingOptions options)
{
    const bool income = toStatDimension(bucket) == StatDimension::income;
    std::array<TagRankingsResult, 2> both =
        tagRankingsOf({!income, income}, entries, recordTagIds, tags, baseCurrency, options);
    TagRankingsResult out = std::move(both[income ? 1 : 0]);
    out.bucket = bucket;
    return out;
}

} // namespace

TagRankingsResult computeTagRankings(StatBucket bucket, std::span<const ledger::LedgerEntry> entries,
                                     const RecordTagIds& recordTagIds, const std::vector<TagStatMeta>& tags,
                                     const QString& baseCurrency, TagRankingOptions options)
{
    return bucketRankingOf(bucket, entries, recordTagIds, tags, baseCurrency, options);
}

TagRankingsResult computeTagRankings(StatBucket bucket, std::span<const StatEntry> entries,
                                     const RecordTagIds& recordTagIds, const std::vector<TagStatMeta>& tags,
                                     const QString& baseCurrency, TagRankingOptions options)
{
    return bucketRankingOf(bucket, entries, recordTagIds, tags, baseCurrency, options);
}

TagRankingPair computeTagRankingPair(std::span<const ledger::LedgerEntry> entries, const RecordTagIds& recordTagIds,
                                     const std::vector<TagStatMeta>& tags, const QString& baseCurrency,
                                     TagRankingOptions options)
{
    // One pass fills both buckets, with the same result as computeTagRankings called for each.
    // Index 0 is expense and 1 is income, matching `side` in tagRankingsOf.
    std::array<TagRankingsResult, 2> both =
        tagRankingsOf({true, true}, entries, recordTagIds, tags, baseCurrency, options);
    return TagRankingPair{std::move(both[0]), std::move(both[1])};
}

TagRankingPair computeTagRankingPair(std::span<const StatEntry> entries, const RecordTagIds& recordTagIds,
                                     const std::vector<TagStatMeta>& tags, const QString& baseCurrency,
                                     TagRankingOptions options)
{
    std::array<TagRankingsResult, 2> both =
        tagRankingsOf({true, true}, entries, recordTagIds, tags, baseCurrency, options);
    return TagRankingPair{std::move(both[0]), std::move(both[1])};
}

namespace {

// The top-level category a bill is counted under: -1 without a known
// category, else the category itself when it is top-level or its parent is
// unknown, else the parent (one level up only).
qint64 breakdownKeyOf(qint64 categoryId, const std::map<qint64, CategoryMeta>& categories)
{
    // The result is -1 or a key of `categories`, which buildCategoryBreakdown relies on. With
    // category 12 under 3, the key is 3 if 3 is known, else 12.
    const auto it = categories.find(categoryId);
    if (categoryId == -1 || it == categories.end())
        return -1;
    if (it->second.parentId == -1)
        return categoryId;
    return categories.count(it->second.parentId) ? it->second.parentId : categoryId;
}

// Sums one side's bills per top-level category. The bills must all come from the same side,
// because the rows do not record which one it was.
std::vector<TagCategoryBreakdownItem>
buildCategoryBreakdown(const std::vector<std::pair<const ledger::LedgerEntry*, BigInt>>& bills, const BigInt& total,
                       const std::map<qint64, CategoryMeta>& categories)
{
    std::vector<TagCategoryBreakdownItem> items;
    if (bills.empty())
        return items;
    // Holds positions in `items`, not pointers, because push_back may move the rows.
    std::map<qint64, size_t> slot;
    for (const auto& [entry, amount] : bills) {
        const qint64 key = breakdownKeyOf(entry->recordCatId, categories);
        // items.size() is read before the push, so a new key gets the position its row is about to
        // take.
        auto [it, fresh] = slot.emplace(key, items.size());
        if (fresh) {
            TagCategoryBreakdownItem item;
            item.categoryId = key;
            if (key == -1) {
                item.name = QStringLiteral("未分类");
                // At equal amount and count, puts the uncategorised row after categories with a
                // smaller sort value.
                item.sort = 999999;
            } else {
                const CategoryMeta& meta = categories.at(key);
                item.name = meta.name;
                item.icon = meta.icon;
                item.sort = meta.sort;
            }
            items.push_back(std::move(item));
        }
        items[it->second].moneyMinor += amount;
        ++items[it->second].count;
    }
    // Shares are taken of the positive rows only: rows of 300, 100 and -50 give 7500, 2500 and 0.
    // Each is rounded alone, so three equal rows show 3333 each and add up to 9999.
    BigInt positive = 0;
    for (const TagCategoryBreakdownItem& item : items)
        if (item.moneyMinor > 0)
            positive += item.moneyMinor;
    const BigInt denominator = positive > 0 ? positive : total;
    for (TagCategoryBreakdownItem& item : items)
        item.ratioBasisPoints = shareBasisPoints(item.moneyMinor, denominator);
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        if (a.moneyMinor != b.moneyMinor)
            return a.moneyMinor > b.moneyMinor;
        if (a.count != b.count)
            return a.count > b.count;
        if (a.sort != b.sort)
            return a.sort < b.sort;
        return a.categoryId < b.categoryId;
    });
    return items;
}

// `entry` points into the caller's entries, which must stay alive while the matches are used.
// `tagIds` keeps all non-empty links of the record, not just those searched for, so that childRow
// can test any child.
struct MatchedRecord {
    const ledger::LedgerEntry* entry = nullptr;
    QSet<QString> tagIds;
};

// The records carrying one of `targets`, each once, newest first (record
// time, creation time, id, all descending).
std::vector<MatchedRecord> matchTagRecords(std::span<const ledger::LedgerEntry> entries,
                                           const RecordTagIds& recordTagIds, const QSet<QString>& targets)
{
    std::vector<MatchedRecord> matched;
    QSet<QString> seen;
    for (const ledger::LedgerEntry& entry : entries) {
        if (entry.type == ledger::RecordType::reimbursementReceipt)
            continue;
        const auto links = recordTagIds.constFind(entry.recordId);
        if (links == recordTagIds.constEnd())
            continue;
        const QStringList ids = distinctTagIds(*links);
        const bool hit = std::any_of(ids.begin(), ids.end(), [&](const QString& id) { return targets.contains(id); });
        // The first entry of a record id is the one kept. As links hang on the id, a later entry
        // with the same id would match the same tags.
        if (!hit || seen.contains(entry.recordId))
            continue;
        seen.insert(entry.recordId);
        matched.push_back({&entry, QSet<QString>(ids.begin(), ids.end())});
    }
    std::stable_sort(matched.begin(), matched.end(), [](const MatchedRecord& a, const MatchedRecord& b) {
        if (a.entry->recordTime != b.entry->recordTime)
            return a.entry->recordTime > b.entry->recordTime;
        // A missing creation time counts as 0 and so sorts behind later ones at the same record
        // time.
        const qint64 ca = a.entry->createDate.value_or(0);
        const qint64 cb = b.entry->createDate.value_or(0);
        if (ca != cb)
            return ca > cb;
        return a.entry->recordId > b.entry->recordId;
    });
    return matched;
}

// One child-breakdown row over the matched records that carry `id`.
TagChildBreakdownItem childRow(const TagStatMeta& tag, const QString& id, const std::vector<MatchedRecord>& matched,
                               const QHash<QString, CategoryCount>& billOf)
{
    TagChildBreakdownItem row;
    row.tagId = tag.tagId;
    row.name = tag.name;
    row.color = tag.color;
    row.sort = tag.sort;
    for (const MatchedRecord& m : matched) {
        if (!m.tagIds.contains(id))
            continue;
        // Counted before the bill is looked up, so a record that yields no bill still shows in the
        // row's count but adds no money.
        ++row.count;
        const auto bill = billOf.constFind(m.entry->recordId);
        if (bill == billOf.constEnd())
            continue;
        (bill->dimension == StatDimension::expense ? row.expenseMinor : row.incomeMinor) += bill->amountMinor;
    }
    return row;
}

} // namespace

SingleTagStatsResult computeSingleTagStats(const std::map<qint64, CategoryMeta>& categoriesById,
                                           std::span<const ledger::LedgerEntry> entries,
                                           const RecordTagIds& recordTagIds, const std::vector<TagStatMeta>& tags,
                                           const QString& baseCurrency, const QString& tagId)
{
    const TagIndex index(tags);
    SingleTagStatsResult result;
    // An id missing from the list gets a placeholder tag, and the rest runs as usual: records
    // still linked to that id are found and counted.
    if (const TagStatMeta* found = index.find(tagId))
        result.tag = *found;
    else
        result.tag = TagStatMeta{tagId, QStringLiteral("未知标签"), std::nullopt, false, std::nullopt, 0};
    if (const std::optional<QString> parent = result.tag.normalizedParentId())
        if (const TagStatMeta* p = index.find(*parent))
            result.parent = *p;
    // Works for the placeholder too, which becomes a group view when listed tags name it as their
    // parent.
    result.isGroupView = index.countsAsGroup(result.tag);
    for (const TagStatMeta* child : index.children.value(tagId))
        result.children.push_back(*child);
    std::stable_sort(result.children.begin(), result.children.end(),
                     [](const auto& a, const auto& b) { return a.sort != b.sort ? a.sort < b.sort : a.name < b.name; });

    // A group gathers its own records and those of its direct children; any other tag gathers only
    // its own.
    QSet<QString> targets{tagId};
    if (result.isGroupView)
        for (const TagStatMeta& child : result.children)
            targets.insert(child.tagId);
    const std::vector<MatchedRecord> matched = matchTagRecords(entries, recordTagIds, targets);
    result.recordCount = int(matched.size());
    // The matches are pointers scattered over `entries`, so they are copied into one list for the
    // aggregation.
    std::vector<ledger::LedgerEntry> matchedEntries;
    matchedEntries.reserve(matched.size());
    for (const MatchedRecord& m : matched) {
        result.recordIds.append(m.entry->recordId);
        matchedEntries.push_back(*m.entry);
    }
    // The totals come from the ledger's aggregation, while the breakdowns below come from
    // processCategoryEntry. A changed rule in one does not reach the other, so keep both in view.
    const ledger::IncomeExpense totals =
        ledger::aggregateIncomeExpense(matchedEntries, ledger::StatScope::defaultScope(), baseCurrency);
    result.expenseMinor = totals.expenseSumMinor;
    result.incomeMinor = totals.incomeSumMinor;
    result.netMinor = result.incomeMinor - result.expenseMinor;

    QHash<QString, CategoryCount> billOf;
    std::vector<std::pair<const ledger::LedgerEntry*, BigInt>> expenseBills, incomeBills;
    for (const MatchedRecord& m : matched) {
        // `true` stands where the rankings pass options.includeExcludeBudget; here the caller has
        // no say in it.
        const std::optional<CategoryCount> bill = processCategoryEntry(*m.entry, true, baseCurrency);
        if (!bill)
            continue;
        // matchTagRecords returns each record id once, so no bill overwrites another.
        billOf.insert(m.entry->recordId, *bill);
        (bill->dimension == StatDimension::expense ? expenseBills : incomeBills)
            .emplace_back(m.entry, bill->amountMinor);
    }
    result.expenseBreakdown = buildCategoryBreakdown(expenseBills, result.expenseMinor, categoriesById);
    result.incomeBreakdown = buildCategoryBreakdown(incomeBills, result.incomeMinor, categoriesById);

    if (result.isGroupView && !result.children.empty()) {
        // Each child gets a row, even with no records. A record tagged with two children counts in
        // both rows, so the rows may add up to more than the group.
        for (const TagStatMeta& child : result.children) {
            TagChildBreakdownItem row = childRow(child, child.tagId, matched, billOf);
            result.childBreakdown.push_back(std::move(row));
        }
        // Covers records linked to the group tag itself, including those that also carry a child
        // tag. Unlike the children's rows, it is left out when empty.
        TagChildBreakdownItem own = childRow(result.tag, tagId, matched, billOf);
        if (own.count > 0) {
            own.name = result.tag.name + QStringLiteral("直属");
            own.isDirect = true;
            // At equal amount and count, puts this row ahead of children whose sort value is 0 or
            // more.
            own.sort = -1;
            result.childBreakdown.push_back(std::move(own));
        }
        // Ranks by expense plus income, not by net: 80 spent and 20 earned comes before 90 spent.
        // Rows that tie throughout keep the order of `children`, which needs the stable sort.
        std::stable_sort(result.childBreakdown.begin(), result.childBreakdown.end(), [](const auto& a, const auto& b) {
            const BigInt sa = a.expenseMinor + a.incomeMinor;
            const BigInt sb = b.expenseMinor + b.incomeMinor;
            if (sa != sb)
                return sa > sb;
            if (a.count != b.count)
                return a.count > b.count;
            return a.sort < b.sort;
        });
    }
    return result;
}

std::map<QString, int> computeTagRecordCounts(const RecordTagIds& recordTagIds, const std::vector<TagStatMeta>& tags)
{
    // One counter per tag id; a link adds one to its tag's counter and, for
    // a sub-tag, to its group's. Each record adds at most one to a counter,
    // so a group counts a record with several of its tags once. (One pass
    // over the links: sets of record ids per tag cost far more on a large
    // ledger.)
    const TagIndex index(tags);
    // Gives each distinct tag id a position in `counts`; a tag listed twice shares one.
    QHash<QString, int> slotOfId;
    std::vector<QString> idOfSlot;
    for (const TagStatMeta& tag : tags) {
        if (!slotOfId.contains(tag.tagId)) {
            slotOfId.insert(tag.tagId, int(idOfSlot.size()));
            idOfSlot.push_back(tag.tagId);
        }
    }
    // Maps a tag id to the counters its link raises. For group G in slot 0 with children A in 1
    // and B in 2, G leads to 0, A to 0 and 1, B to 0 and 2. A record with A and B then raises each
    // of the three counters once.
    QHash<QString, std::vector<int>> countersOf;
    auto addCounter = [&countersOf](const QString& id, int slot) {
        std::vector<int>& counters = countersOf[id];
        // Keeps a slot from entering twice when the tag list repeats a tag.
        if (std::find(counters.begin(), counters.end(), slot) == counters.end())
            counters.push_back(slot);
    };
    for (const TagStatMeta& tag : tags) {
        const int slot = slotOfId.value(tag.tagId);
        addCounter(tag.tagId, slot);
        if (index.countsAsGroup(tag))
            for (const TagStatMeta* child : index.children.value(tag.tagId))
                addCounter(child->tagId, slot);
    }
    std::vector<int> counts(idOfSlot.size(), 0);
    std::vector<int> counted;
    // Goes over all linked records without consulting entries, so no record type, period or budget
    // filter applies here.
    for (auto it = recordTagIds.constBegin(); it != recordTagIds.constEnd(); ++it) {
        // Holds the slots this record has already raised, so it must be emptied for every record.
        counted.clear();
        for (const QString& id : it.value()) {
            if (id.isEmpty())
                continue;
            const auto found = countersOf.constFind(id);
            if (found == countersOf.constEnd())
                continue;
            for (const int slot : *found) {
                if (std::find(counted.begin(), counted.end(), slot) != counted.end())
                    continue;
                counted.push_back(slot);
                ++counts[size_t(slot)];
            }
        }
    }
    // Listed tags without records are included with 0.
    std::map<QString, int> out;
    for (size_t i = 0; i < idOfSlot.size(); ++i)
        out.emplace(idOfSlot[i], counts[i]);
    return out;
}

namespace {

std::optional<quint64> hexValue(const QString& digits)
{
    // Sixteen hex digits fill 64 bits, so the conversion below cannot overflow.
    if (digits.isEmpty() || digits.size() > 16)
        return std::nullopt;
    // Checked digit by digit because toULongLong alone would accept surrounding whitespace.
    // Characters beyond ASCII are swapped for 'g', which is no hex digit and keeps isxdigit within
    // its valid range.
    for (const QChar c : digits)
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'g'))
            return std::nullopt;
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return value;
}

constexpr quint32 kOpaque = 0xFF000000u;

} // namespace

// Reads a colour as 0xAARRGGBB, trying the prefixed forms first, then decimal, then six bare hex
// digits. Text that fits none of them gives no colour.
std::optional<quint32> parseTagColorArgb(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.startsWith(QLatin1Char('#'))) {
        const QString rest = t.mid(1);
        if (rest.size() != 6 && rest.size() != 8)
            return std::nullopt;
        const std::optional<quint64> v = hexValue(rest);
        if (!v)
            return std::nullopt;
        // Six digits carry no alpha and become opaque: "#3366CC" gives 0xFF3366CC. Eight digits
        // keep theirs: "#803366CC" gives 0x803366CC.
        return rest.size() == 6 ? quint32(*v) | kOpaque : quint32(*v);
    }
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
        const QString rest = t.mid(2);
        const std::optional<quint64> v = hexValue(rest);
        if (!v)
            return std::nullopt;
        // The number of digits decides, not the value: "0xFF" becomes 0xFF0000FF, while
        // "0x003366CC" keeps its alpha of 0. Beyond eight digits the low 32 bits count.
        return rest.size() <= 6 ? quint32(*v) | kOpaque : quint32(*v & 0xFFFFFFFFu);
    }
    bool ok = false;
    const qlonglong decimal = t.toLongLong(&ok, 10);
    if (ok) {
        // Taking the low 32 bits also reads signed values: -1 becomes 0xFFFFFFFF. An alpha byte of
        // 0 is taken as absent, so 3368652 (0x3366CC) becomes 0xFF3366CC.
        const quint32 low = quint32(quint64(decimal) & 0xFFFFFFFFu);
        return (low >> 24) == 0 ? low | kOpaque : low;
    }
    // Reached only when the decimal reading failed, so six plain digits such as 336699 count as a
    // decimal number and "33AA99" as hex.
    if (t.size() == 6)
        if (const std::optional<quint64> v = hexValue(t))
            return quint32(*v) | kOpaque;
    return std::nullopt;
}

} // namespace zm::stats
