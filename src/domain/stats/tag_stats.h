// Tag statistics: the ranking of the tags of one side (expense or income)
// over a set of records, with optional roll-up of child tags into their
// groups; the statistics of one tag or tag group (totals, category and child
// breakdowns, the matched records); the record count of every tag; and the
// one reader of tag colour texts. Pure and exact: amounts are minor units of
// the base currency, shares basis points.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/stats/category_stats.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace zm::stats {

inline StatDimension toStatDimension(StatBucket bucket)
{
    return bucket == StatBucket::income ? StatDimension::income : StatDimension::expense;
}

// A tag as the rules see it.
struct TagStatMeta {
    QString tagId;
    QString name;
    std::optional<QString> parentTagId; // as stored: may be empty or "-1"
    bool isGroup = false; // the row's `parent` flag is 1
    std::optional<QString> color;
    qint64 sort = 0;

    // The parent id trimmed; none when empty or "-1".
    std::optional<QString> normalizedParentId() const;
};

// The meta of a tag row (the tag table's row type).
template <typename Tag>
TagStatMeta tagStatMetaOf(const Tag& tag)
{
    return TagStatMeta{tag.tagId, tag.name, tag.parentTagId, tag.parent == 1, tag.color, qint64(tag.sort)};
}

// Record id → the tag ids linked to it, in link order (duplicates possible).
using RecordTagIds = QHash<QString, QStringList>;

struct TagRankingItem {
    QString tagId;
    QString name;
    std::optional<QString> parentName;
    bool isGroup = false;
    std::optional<QString> color;
    BigInt moneyMinor;
    int count = 0;
    int ratioBasisPoints = 0;
    qint64 sort = 0;
};

struct TagRankingsResult {
    StatBucket bucket = StatBucket::expense;
    BigInt totalMinor; // each counted record once, signed
    int taggedRecordCount = 0; // distinct records with at least one known tag
    std::vector<TagRankingItem> items;
};

struct TagChildBreakdownItem {
    QString tagId;
    QString name;
    std::optional<QString> color;
    bool isDirect = false;
    BigInt expenseMinor;
    BigInt incomeMinor;
    int count = 0;
    qint64 sort = 0;
};

struct TagCategoryBreakdownItem {
    qint64 categoryId = -1;
    QString name;
    QString icon;
    BigInt moneyMinor;
    int count = 0;
    int ratioBasisPoints = 0;
    qint64 sort = 0;
    QString ratioText() const { return formatBasisPoints(ratioBasisPoints); }
};

struct SingleTagStatsResult {
    TagStatMeta tag;
    std::optional<TagStatMeta> parent;
    bool isGroupView = false;
    std::vector<TagStatMeta> children;
    BigInt expenseMinor;
    BigInt incomeMinor;
    BigInt netMinor;
    int recordCount = 0;
    QStringList recordIds; // newest first
    std::vector<TagCategoryBreakdownItem> expenseBreakdown;
    std::vector<TagCategoryBreakdownItem> incomeBreakdown;
    std::vector<TagChildBreakdownItem> childBreakdown;
};

struct TagRankingOptions {
    bool includeExcludeBudget = true;
    bool rollupGroups = false;
};

// The tags of `bucket` ranked by amount, count, sort key, id. A record
// counts once per row and once in the totals, however many tags it carries;
// a repeated record id counts only its first entry; reimbursement receipts
// never count. Fails only with the link parser's corruptData.
TagRankingsResult computeTagRankings(StatBucket bucket, std::span<const ledger::LedgerEntry> entries,
                                     const RecordTagIds& recordTagIds, const std::vector<TagStatMeta>& tags,
                                     const QString& baseCurrency, TagRankingOptions options = {});
TagRankingsResult computeTagRankings(StatBucket bucket, std::span<const StatEntry> entries,
                                     const RecordTagIds& recordTagIds, const std::vector<TagStatMeta>& tags,
                                     const QString& baseCurrency, TagRankingOptions options = {});

// The expense and the income rankings of computeTagRankings in one pass
// over `entries`, each record's links and bill read once.
struct TagRankingPair {
    TagRankingsResult expense;
    TagRankingsResult income;
};
TagRankingPair computeTagRankingPair(std::span<const ledger::LedgerEntry> entries, const RecordTagIds& recordTagIds,
                                     const std::vector<TagStatMeta>& tags, const QString& baseCurrency,
                                     TagRankingOptions options = {});
TagRankingPair computeTagRankingPair(std::span<const StatEntry> entries, const RecordTagIds& recordTagIds,
                                     const std::vector<TagStatMeta>& tags, const QString& baseCurrency,
                                     TagRankingOptions options = {});

// The statistics of the tag `tagId` (with its children when it is a group);
// an unknown id is viewed as the placeholder "未知标签". Fails only with the
// link parser's corruptData.
SingleTagStatsResult computeSingleTagStats(const std::map<qint64, CategoryMeta>& categoriesById,
                                           std::span<const ledger::LedgerEntry> entries,
                                           const RecordTagIds& recordTagIds, const std::vector<TagStatMeta>& tags,
                                           const QString& baseCurrency, const QString& tagId);

// Tag id → number of distinct records linked to it (a group: to it or any of
// its children), one entry per tag of `tags`.
std::map<QString, int> computeTagRecordCounts(const RecordTagIds& recordTagIds, const std::vector<TagStatMeta>& tags);

// The ARGB value of a colour text ("#RRGGBB", "#AARRGGBB", "0x…", a decimal
// integer, or six bare hex digits); none for absent, blank or unreadable
// text.
std::optional<quint32> parseTagColorArgb(const std::optional<QString>& text);

} // namespace zm::stats
