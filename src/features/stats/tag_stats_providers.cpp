/*
 * Turns the tagged ledger records of one book and time window into the data shown by the tag
 * ranking, tag detail and hub views. The lower layer is four stream families whose text key is
 * parsed back into a window; above them, coroutines await the book, the tags, the currency and the
 * screen settings, derive a period, and pass the window's rows to the tag statistics functions.
 * Inputs are read through ref.watch, which ties a result to them. The text keys join the layers,
 * so a key's writer and its parser have to change together.
 */
#include "features/stats/tag_stats_providers.h"

#include "features/framework/after_replace.h"
#include "data/ledger/ledger_queries.h"
#include "features/framework/provider_streams.h"

#include <QSet>

namespace zm::stats {

// The tag id goes last because mode and offset are plain numbers that cannot contain the colon,
// while the id is arbitrary text.
QString TagDetailKey::key() const
{
    return QString::number(int(mode)) + QLatin1Char(':') + QString::number(offset) + QLatin1Char(':') + tagId;
}

// Splits at the first two colons and takes the rest as the tag id, so an id may itself contain
// colons. For "2:-1:a:b" the colons used are at 1 and 4, which gives mode 2, offset -1 and tag id
// "a:b". The text must come from key(): the mode number is cast as it stands.
TagDetailKey TagDetailKey::fromKey(const QString& text)
{
    const int first = text.indexOf(QLatin1Char(':'));
    const int second = text.indexOf(QLatin1Char(':'), first + 1);
    TagDetailKey k;
    k.mode = TagStatsPeriodMode(text.left(first).toInt());
    k.offset = text.mid(first + 1, second - first - 1).toLongLong();
    k.tagId = text.mid(second + 1);
    return k;
}

StatsWindow statsWindowOf(qint64 bookId, const std::optional<ledger::BillingPeriod>& period)
{
    if (!period)
        return StatsWindow{bookId, std::nullopt, std::nullopt};
    return StatsWindow{bookId, period->startMs(), period->endMs()};
}

namespace {

// Reads back the text of StatsWindow::key: book id, start and end, separated by colons.
// "7:100:200" gives book 7 from 100 to 200; a missing part reads as empty text through value(), so
// "7" gives book 7 without bounds.
StatsWindow windowOfKey(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char(':'));
    StatsWindow w;
    w.bookId = parts.value(0).toLongLong();
    bool ok = false;
    // The bound is set on a successful parse, not on a non-zero value: an empty part has to stay
    // "no bound", whereas 0 would be a real instant, the start of the epoch.
    if (const qint64 start = parts.value(1).toLongLong(&ok); ok)
        w.startMs = start;
    if (const qint64 end = parts.value(2).toLongLong(&ok); ok)
        w.endMs = end;
    return w;
}

// The pattern of the four window watchers: wait for the queries object, start its watch with one
// callback for values and one for failures, and tie what the watch returns to the life of the ref.
// The key is taken by value because the coroutine still needs it after the co_await, when a
// caller's temporary would be gone.
QCoro::Task<> watchWindowRecords(fw::Ref ref, QString key)
{
    std::shared_ptr<TagStatsQueries> q = co_await ref.watch(tagStatsQueriesProvider);
    fw::holdUntilDisposed(ref,
                          q->watchWindowRecords(windowOfKey(key), fw::emitTo<LedgerRecords>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchWindowTaggedEntries(fw::Ref ref, QString key)
{
    std::shared_ptr<TagStatsQueries> q = co_await ref.watch(tagStatsQueriesProvider);
    fw::holdUntilDisposed(
        ref, q->watchWindowTaggedEntries(windowOfKey(key), fw::emitTo<TaggedWindowEntries>(ref), fw::failTo(ref)));
}

// The key of a tag-records read: the window's key, then the tag ids, each
// after a unit separator.
QString windowTagRecordsKey(const StatsWindow& window, const QStringList& tagIds)
{
    // The order of the ids is part of the key: the same ids in another order make a different text
    // and so another family member. Callers should build the list in a stable order.
    QString key = window.key();
    for (const QString& id : tagIds)
        key += QChar(0x1F) + id;
    return key;
}

QCoro::Task<> watchWindowTagRecords(fw::Ref ref, QString key)
{
    std::shared_ptr<TagStatsQueries> q = co_await ref.watch(tagStatsQueriesProvider);
    // Undoes windowTagRecordsKey. With tags a and b the split yields three parts; takeFirst
    // removes the window's key and leaves [a, b] as the ids to query.
    QStringList parts = key.split(QChar(0x1F));
    const StatsWindow window = windowOfKey(parts.takeFirst());
    fw::holdUntilDisposed(ref,
                          q->watchWindowTagRecords(window, parts, fw::emitTo<TagWindowRecords>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchWindowTagIds(fw::Ref ref, QString key)
{
    std::shared_ptr<TagStatsQueries> q = co_await ref.watch(tagStatsQueriesProvider);
    fw::holdUntilDisposed(ref,
                          q->watchWindowRecordTagIds(windowOfKey(key), fw::emitTo<RecordTagIds>(ref), fw::failTo(ref)));
}

// Members are found by key text, so two readers of the same window share one stream instead of
// querying twice.
const fw::StreamFamily<QString, LedgerRecords> windowRecordsFamily{QStringLiteral("tagWindowRecords"),
                                                                   &watchWindowRecords};
const fw::StreamFamily<QString, TaggedWindowEntries> windowTaggedEntriesFamily{QStringLiteral("tagWindowTaggedEntries"),
                                                                               &watchWindowTaggedEntries};
const fw::StreamFamily<QString, TagWindowRecords> windowTagRecordsFamily{QStringLiteral("tagWindowTagRecords"),
                                                                         &watchWindowTagRecords};
const fw::StreamFamily<QString, RecordTagIds> windowTagIdsFamily{QStringLiteral("tagWindowRecordTagIds"),
                                                                 &watchWindowTagIds};

// Midday stands for the whole day: the result changes with the date and not with the clock, and it
// stays clear of midnight, where a daylight saving change can skip or repeat an hour.
qint64 tagStatsNowMs(QDate today) { return QDateTime(today, QTime(12, 0)).toMSecsSinceEpoch(); }

std::vector<TagStatMeta> tagMetasOf(const std::vector<db::Tag>& tags)
{
    std::vector<TagStatMeta> metas;
    metas.reserve(tags.size());
    for (const db::Tag& t : tags)
        metas.push_back(tagStatMetaOf(t));
    return metas;
}

// Converts one row to one entry in the same order, so the statistics see the records in the order
// of the read.
std::vector<ledger::LedgerEntry> entriesOf(const LedgerRecords& records)
{
    std::vector<ledger::LedgerEntry> entries;
    entries.reserve(records.size());
    for (const db::LedgerRecord& r : records)
        entries.push_back(ledger::statEntryOf(r));
    return entries;
}

// The start day of the current book (1 without one) and the period of the
// tag screens' mode and offset.
QCoro::Task<std::optional<ledger::BillingPeriod>> tagPeriod(fw::Ref ref, TagStatsPeriodMode mode, qint64 offset)
{
    const std::optional<db::AccountBook> book = co_await ref.watch(currentBookProvider);
    const QDate today = co_await ref.watch(localDateProvider);
    // Watching the date as well as the book lets a relative period, such as offset 0 of the month
    // mode, move on when the day changes. The result is empty when the mode has no period, and
    // statsWindowOf then opens the window to all time.
    std::optional<ledger::BillingPeriod> period =
        resolveTagStatsPeriod(mode, offset, book ? int(book->startDay) : 1, tagStatsNowMs(today));
    co_return period;
}

QCoro::Task<std::vector<db::RecordCategory>> computeTagCategories(fw::Ref ref)
{
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    std::vector<db::RecordCategory> rows = co_await ref.watch(categoriesProvider(bookId));
    co_return rows;
}

// Collects the inputs first and derives the window from them last, because the window's key needs
// both the book and the resolved period. A change of bucket or roll-up leaves that key as it was,
// so the ranking can be computed again over the same window member.
QCoro::Task<TagRankingsViewData> computeRankingsView(fw::Ref ref)
{
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const std::vector<db::Tag> tags = co_await ref.watch(tagsProvider);
    const QString currency = co_await ref.watch(statsBaseCurrencyProvider);
    const TagStatsPeriodMode mode = co_await ref.watch(tagStatsPeriodModeProvider);
    const qint64 offset = co_await ref.watch(tagStatsOffsetProvider);
    const StatBucket bucket = co_await ref.watch(tagRankingsBucketProvider);
    const bool rollup = co_await ref.watch(tagRankingsRollupProvider);
    TagRankingsViewData out;
    out.period = co_await tagPeriod(ref, mode, offset);
    const StatsWindow window = statsWindowOf(bookId, out.period);
    // The tagged entries and their links come from one pass over the links.
    const TaggedWindowEntries tagged = co_await ref.watch(windowTaggedEntriesProvider(window));
    out.result = computeTagRankings(bucket, *tagged.entries, tagged.links, tagMetasOf(tags), currency,
                                    TagRankingOptions{true, rollup});
    out.hasTags = !tags.empty();
    // The group flag is the integer column parent, where 1 marks a group; it is not the link to a
    // parent tag, which is parentTagId.
    out.hasGroupTags = std::any_of(tags.begin(), tags.end(), [](const db::Tag& t) { return t.parent == 1; });
    co_return out;
}

// Each record's tags once, in link order; ids without a tag row dropped.
QHash<QString, std::vector<db::Tag>> tagsOfRecords(const LedgerRecords& records, const RecordTagIds& links,
                                                   const std::vector<db::Tag>& tags)
{
    // The map points into the caller's tags, which must stay unchanged during the loop; the result
    // holds copies and does not depend on them afterwards.
    QHash<QString, const db::Tag*> byId;
    for (const db::Tag& t : tags)
        byId.insert(t.tagId, &t);
    QHash<QString, std::vector<db::Tag>> out;
    for (const db::LedgerRecord& r : records) {
        // Indexing creates the entry, so a record without usable links still appears with an empty
        // list.
        std::vector<db::Tag>& list = out[r.recordId];
        QSet<QString> seen;
        for (const QString& id : links.value(r.recordId)) {
            const db::Tag* t = byId.value(id, nullptr);
            // Links [a, b, a, x] with no row for x give [a, b]: the second a is already in seen
            // and x has no tag.
            if (!t || seen.contains(id))
                continue;
            seen.insert(id);
            list.push_back(*t);
        }
    }
    return out;
}

// Works in two steps, since which records to read depends on whether the tag is a group. The key
// text is parsed here because family members are addressed by text.
QCoro::Task<TagDetailViewData> computeDetailView(fw::Ref ref, QString keyText)
{
    const TagDetailKey key = TagDetailKey::fromKey(keyText);
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const std::vector<db::Tag> tags = co_await ref.watch(tagsProvider);
    TagDetailViewData out;
    out.categories = co_await ref.watch(tagStatsCategoriesProvider);
    out.assets = co_await ref.watch(assetsProvider);
    const QString currency = co_await ref.watch(statsBaseCurrencyProvider);
    out.period = co_await tagPeriod(ref, key.mode, key.offset);
    const StatsWindow window = statsWindowOf(bookId, out.period);
    // The statistics count only the records that carry the tag (or, for a
    // group, one of its tags): the tag's shape (group view, children) comes
    // from the tags alone, then only those records and their links are read,
    // not every record of the window.
    const std::map<qint64, CategoryMeta> categoryMetas = categoryMetasOf(out.categories);
    const std::vector<TagStatMeta> metas = tagMetasOf(tags);
    // Run with no entries and no links, the computation yields just the tag's shape. Its other
    // figures are dropped, and the same function runs again below with the real rows.
    const SingleTagStatsResult shape = computeSingleTagStats(categoryMetas, {}, {}, metas, currency, key.tagId);
    // The viewed tag comes first, then a group's children: group g with children c1 and c2 reads
    // [g, c1, c2], an ordinary tag t reads [t].
    QStringList targets{key.tagId};
    if (shape.isGroupView)
        for (const TagStatMeta& child : shape.children)
            targets.append(child.tagId);
    const TagWindowRecords read = co_await ref.watch(windowTagRecordsFamily(windowTagRecordsKey(window, targets)));
    out.result = computeSingleTagStats(categoryMetas, entriesOf(read.records), read.links, metas, currency, key.tagId);
    // The statistics return record ids, so this index finds the rows again. It points into
    // read.records, which lives to the end of the coroutine, and the loop copies the rows out in
    // the order of result.recordIds.
    QHash<QString, const db::LedgerRecord*> byId;
    for (const db::LedgerRecord& r : read.records)
        byId.insert(r.recordId, &r);
    for (const QString& id : out.result.recordIds)
        if (const db::LedgerRecord* r = byId.value(id, nullptr))
            out.records.push_back(*r);
    out.tagsByRecord = tagsOfRecords(out.records, read.links, tags);
    co_return out;
}

const fw::FutureFamily<QString, TagDetailViewData> detailViewFamily{QStringLiteral("tagDetailView"),
                                                                    &computeDetailView};

// Does not watch the ranking screen's mode, offset, bucket or roll-up, so changing those there
// leaves the hub's ranking alone.
QCoro::Task<TagRankingsResult> computeHubMonthTagRankings(fw::Ref ref)
{
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const std::vector<db::Tag> tags = co_await ref.watch(tagsProvider);
    const QString currency = co_await ref.watch(statsBaseCurrencyProvider);
    const std::optional<ledger::BillingPeriod> period = co_await tagPeriod(ref, TagStatsPeriodMode::month, 0);
    const StatsWindow window = statsWindowOf(bookId, period);
    // Both watches are started before either is awaited, so the links do not have to wait for the
    // records. Awaiting them in turn on one line each would make the second read begin after the
    // first.
    QCoro::Task<LedgerRecords> recordsRead = ref.watch(windowRecordsProvider(window));
    QCoro::Task<RecordTagIds> linksRead = ref.watch(windowRecordTagIdsProvider(window));
    const LedgerRecords records = co_await std::move(recordsRead);
    const RecordTagIds links = co_await std::move(linksRead);
    TagRankingsResult out =
        computeTagRankings(StatBucket::expense, entriesOf(records), links, tagMetasOf(tags), currency);
    co_return out;
}

QCoro::Task<std::map<QString, int>> computeTagRecordCountsOfBook(fw::Ref ref)
{
    const qint64 bookId = co_await ref.watch(currentBookIdProvider);
    const std::vector<db::Tag> tags = co_await ref.watch(tagsProvider);
    // Without a period the window spans the whole book, so the counts do not follow the period
    // chosen on a tag screen.
    const RecordTagIds links = co_await ref.watch(windowRecordTagIdsProvider(statsWindowOf(bookId, std::nullopt)));
    std::map<QString, int> out = computeTagRecordCounts(links, tagMetasOf(tags));
    co_return out;
}

} // namespace

fw::Provider<LedgerRecords> windowRecordsProvider(const StatsWindow& window)
{
    return windowRecordsFamily(window.key());
}

fw::Provider<TaggedWindowEntries> windowTaggedEntriesProvider(const StatsWindow& window)
{
    return windowTaggedEntriesFamily(window.key());
}

fw::Provider<RecordTagIds> windowRecordTagIdsProvider(const StatsWindow& window)
{
    return windowTagIdsFamily(window.key());
}

fw::Provider<TagDetailViewData> tagDetailViewProvider(const TagDetailKey& key) { return detailViewFamily(key.key()); }

const fw::Provider<std::vector<db::RecordCategory>> tagStatsCategoriesProvider =
    fw::futureProvider<std::vector<db::RecordCategory>>(QStringLiteral("tagStatsCategories"), &computeTagCategories);
const fw::Provider<TagRankingsViewData> tagRankingsViewProvider =
    fw::futureProvider<TagRankingsViewData>(QStringLiteral("tagRankingsView"), &computeRankingsView);
const fw::Provider<TagRankingsResult> statsHubTagRankingsProvider =
    fw::futureProvider<TagRankingsResult>(QStringLiteral("statsHubTagRankings"), &computeHubMonthTagRankings);
const fw::Provider<std::map<QString, int>> tagRecordCountsProvider =
    fw::futureProvider<std::map<QString, int>>(QStringLiteral("tagRecordCounts"), &computeTagRecordCountsOfBook);

// The detail view is passed as a family, not as one member, because a detail may have been built
// for many keys.
void resetTagStatsAfterReplace(fw::ProviderContainer& c)
{
    fw::dropAllAfterReplace(c, tagStatsCategoriesProvider, tagRecordCountsProvider, tagRankingsViewProvider,
                            statsHubTagRankingsProvider, detailViewFamily);
}

} // namespace zm::stats
