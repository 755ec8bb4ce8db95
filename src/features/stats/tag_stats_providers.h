// The providers of the tag screens: their inputs (the app-wide book, tags,
// categories, accounts and base currency), the records of a period window
// with their tag links, the view data of the ranking and detail screens, the
// hub's month ranking and the record count of every tag. App-wide: created
// on first use, never released for want of watchers.
#pragma once

#include "data/stats/tag_stats_queries.h"
#include "features/stats/category_stats_providers.h"
#include "features/stats/stats_public.h"

#include <QHash>

#include <optional>
#include <vector>

namespace zm::stats {

// The detail screen's key: period mode, offset and the tag viewed.
struct TagDetailKey {
    TagStatsPeriodMode mode = TagStatsPeriodMode::all;
    qint64 offset = 0;
    QString tagId;
    // "mode:offset:tagId": equal keys, equal texts.
    QString key() const;
    static TagDetailKey fromKey(const QString& text);
};

struct TagRankingsViewData {
    std::optional<ledger::BillingPeriod> period; // none in mode all
    TagRankingsResult result;
    bool hasTags = false; // hidden tags included
    bool hasGroupTags = false; // a tag row with the group flag
};

struct TagDetailViewData {
    std::optional<ledger::BillingPeriod> period;
    SingleTagStatsResult result;
    LedgerRecords records; // of result.recordIds, in that order
    QHash<QString, std::vector<db::Tag>> tagsByRecord; // each linked tag once, in link order
    std::vector<db::RecordCategory> categories;
    std::vector<db::Asset> assets;
};

// The current book's categories, by sort then id.
extern const fw::Provider<std::vector<db::RecordCategory>> tagStatsCategoriesProvider;

// The records of a window (members keyed by StatsWindow::key), never
// reimbursement receipts, newest first; those of them with a tag link as
// statistics entries with their links (what the rankings compute over,
// without whole rows, in one read); and the tag links of the window.
fw::Provider<LedgerRecords> windowRecordsProvider(const StatsWindow& window);
fw::Provider<TaggedWindowEntries> windowTaggedEntriesProvider(const StatsWindow& window);
fw::Provider<RecordTagIds> windowRecordTagIdsProvider(const StatsWindow& window);

// The ranking screen's data for the mode, offset, bucket and roll-up
// switch; fails with corruptData for a tagged record whose side columns
// cannot be read.
extern const fw::Provider<TagRankingsViewData> tagRankingsViewProvider;
// The detail screen's data for one key.
fw::Provider<TagDetailViewData> tagDetailViewProvider(const TagDetailKey& key);
// The expense ranking of the current book's present billing month.
extern const fw::Provider<TagRankingsResult> statsHubTagRankingsProvider;
// The record count of every tag: features/stats/stats_public.h.

// The window of a period: its first and last millisecond; all time without.
StatsWindow statsWindowOf(qint64 bookId, const std::optional<ledger::BillingPeriod>& period);

// After a replacement of the database (features/framework/after_replace.h): the tag
// statistics' categories, record counts, rankings and every tag's detail
// invalidated.
void resetTagStatsAfterReplace(fw::ProviderContainer& c);

} // namespace zm::stats
