#include "data/stats/category_stats_queries.h"

#include "data/ledger/ledger_entry_read.h"
#include "data/ledger/ordered_entry_read.h"
#include "data/ledger/record_list_sql.h"

#include <QStringList>

namespace zm::stats {

namespace {

using db::Connection;

size_t hashOfOptionalSet(const auto& set) { return set ? ::qHash(*set) + 1 : 0; }

CategoryStatsQueries::Categories categoriesOfBooks(Connection& c, const std::vector<qint64>& bookIds)
{
    if (bookIds.empty())
        return {};
    return c.selectRows(
        db::RecordCategoriesTable(),
        QStringLiteral("WHERE account_book_id IN (%1) ORDER BY sort ASC, id ASC").arg(ledger::sqlIntegerList(bookIds)));
}

// The WHERE clause over `record` of the records a filter selects, and its
// bound values; none for a filter without books.
struct StatRecordsSql {
    QString where;
    db::SqlArgs args;
    // The books and the time span alone: what the book-and-time index
    // answers, a superset of the records.
    ledger::RecordFilter indexed;
};

std::optional<StatRecordsSql> statRecordsSql(const AnalyzeFilter& f)
{
    if (f.bookIds.empty())
        return std::nullopt;
    db::SqlArgs args{f.startMs, f.endMs};
    QStringList where;
    where << QStringLiteral("account_book_id IN (%1)").arg(ledger::sqlIntegerList(f.bookIds));
    where << QStringLiteral("record_time BETWEEN ?1 AND ?2");
    ledger::RecordFilter indexed{QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")), args};
    where << QStringLiteral("exclude_ex_in = 0");
    if (!f.includeExcludeBudget)
        where << QStringLiteral("exclude_budget = 0");
    if (f.accountIds && !f.accountIds->isEmpty()) {
        const QString ids = ledger::sqlIntegerList(*f.accountIds);
        where << QStringLiteral("(asset_id IN (%1) OR from_asset_id IN (%1) OR to_asset_id IN (%1))").arg(ids);
    }
    if (f.tagIds && !f.tagIds->isEmpty()) {
        QStringList tags(f.tagIds->begin(), f.tagIds->end());
        tags.sort(); // one statement text per set
        for (const QString& tag : tags)
            args.push_back(tag);
        where << QStringLiteral("EXISTS (SELECT 1 FROM tag_record AS tr WHERE tr.record_id = record.record_id AND "
                                "tr.tag_id IN (%1))")
                     .arg(ledger::sqlPlaceholders(3, static_cast<int>(tags.size())));
    }
    return StatRecordsSql{QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")), std::move(args),
                          std::move(indexed)};
}

CategoryStatsQueries::Records recordsOf(Connection& c, const AnalyzeFilter& f)
{
    const std::optional<StatRecordsSql> sql = statRecordsSql(f);
    if (!sql)
        return {};
    return c.selectRows(db::RecordsTable(), sql->where + QLatin1Char(' ') + ledger::kRecordListOrder, sql->args);
}

// The tables a query reads, for the runs that read none (no books).
QSet<QString> tablesOf(const AnalyzeFilter& f)
{
    QSet<QString> tables{QStringLiteral("record")};
    if (f.tagIds && !f.tagIds->isEmpty())
        tables << QStringLiteral("tag_record");
    return tables;
}

} // namespace

AnalyzeFilter AnalyzeFilter::copyWith(qint64 newStartMs, qint64 newEndMs) const
{
    AnalyzeFilter out = *this;
    out.startMs = newStartMs;
    out.endMs = newEndMs;
    out.categoryIds.reset();
    out.categoryMode = CategoryFilterMode::includeSelected;
    return out;
}

bool AnalyzeFilter::operator==(const AnalyzeFilter& o) const
{
    return bookIds == o.bookIds && startMs == o.startMs && endMs == o.endMs && accountIds == o.accountIds
        && tagIds == o.tagIds && includeExcludeBudget == o.includeExcludeBudget && dimension == o.dimension
        && rangeKind == o.rangeKind && outlierSmoothing == o.outlierSmoothing;
}

size_t AnalyzeFilter::hash(size_t seed) const
{
    return qHashMulti(seed, qHashRange(bookIds.begin(), bookIds.end()), startMs, endMs, hashOfOptionalSet(accountIds),
                      hashOfOptionalSet(tagIds), includeExcludeBudget, static_cast<int>(dimension),
                      static_cast<int>(rangeKind), static_cast<int>(outlierSmoothing));
}

CategoryStatsQueries::Subscription CategoryStatsQueries::watchCategories(std::vector<qint64> bookIds,
                                                                         OnResult<Categories> onResult, OnError onError)
{
    return m_db->watch([bookIds](Connection& c) { return categoriesOfBooks(c, bookIds); }, std::move(onResult),
                       std::move(onError), {QStringLiteral("record_category")});
}

SharedLedgerEntries CategoryStatsQueries::readStatEntries(Connection& c, const AnalyzeFilter& filter)
{
    std::vector<ledger::LedgerEntry> entries;
    if (const std::optional<StatRecordsSql> sql = statRecordsSql(filter))
        entries = ledger::selectEntriesOrdered<ledger::LedgerEntryRead<ledger::BadSideData::refuse>>(
            c, {sql->where, sql->args}, ledger::EntryOrder::timeThenCreatedThenId, ledger::RowScan::any, sql->indexed);
    return std::make_shared<const std::vector<ledger::LedgerEntry>>(std::move(entries));
}

CategoryStatsQueries::Subscription
CategoryStatsQueries::watchStatEntries(AnalyzeFilter filter, OnResult<SharedLedgerEntries> onResult, OnError onError)
{
    const QSet<QString> tables = tablesOf(filter);
    return m_db->watch([filter](Connection& c) { return readStatEntries(c, filter); }, std::move(onResult),
                       std::move(onError), tables);
}

CategoryStatsQueries::Subscription CategoryStatsQueries::watchRecords(AnalyzeFilter filter, OnResult<Records> onResult,
                                                                      OnError onError)
{
    const QSet<QString> tables = tablesOf(filter);
    return m_db->watch([filter](Connection& c) { return recordsOf(c, filter); }, std::move(onResult),
                       std::move(onError), tables);
}

} // namespace zm::stats
