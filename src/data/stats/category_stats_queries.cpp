/*
 * An AnalyzeFilter is turned into one WHERE clause over `record`, and the selected rows are read
 * as whole records, full ledger entries or compact StatEntry values. The one-shot reads and the
 * watches share statRecordsSql, so the same filter selects the same records in each form. A filter
 * without books gives an empty result without running a statement, which is why the watches name
 * their tables themselves. The category selection takes no part in the SQL, in equality or in the
 * hash; restricting by category is left to whoever uses the entries.
 */
#include "data/stats/category_stats_queries.h"

#include "data/ledger/ledger_entry_read.h"
#include "data/ledger/ordered_entry_read.h"
#include "data/ledger/record_list_sql.h"
#include "data/db/text_blocks.h"

#include <QStringList>

namespace zm::stats {

namespace {

using db::Connection;
using db::Pick;
using db::PickAs;
using db::RecordsTable;

// discount_minor -> the stored discount, 0 for NULL (a stored value fits
// 64 bits).
struct StoredDiscountOf {
    qint64 operator()(std::optional<BigInt>&& discount) const { return discount ? discount->convert_to<qint64>() : 0; }
};

// installment -> whether the key is present and not blank.
struct InstallmentKeyOf {
    bool operator()(std::optional<QString>&& installment) const
    {
        // Only the presence of a key is kept, not its text: a missing value and "  " give false,
        // "k1" gives true.
        return installment && !installment->trimmed().isEmpty();
    }
};

// The plain columns of a statistics record, straight into the compact entry.
using StatEntryColumns = db::ColumnSubset<
    RecordsTable, StatEntry, Pick<RecordsTable::k_moneyMinor, &StatEntry::moneyMinor>,
    PickAs<RecordsTable::k_discountMinor, &StatEntry::discountMinor, StoredDiscountOf>,
    Pick<RecordsTable::k_recordTime, &StatEntry::recordTime>,
    Pick<RecordsTable::k_recordCatId, &StatEntry::recordCatId>, Pick<RecordsTable::k_assetId, &StatEntry::assetId>,
    Pick<RecordsTable::k_fromAssetId, &StatEntry::fromAssetId>, Pick<RecordsTable::k_toAssetId, &StatEntry::toAssetId>,
    Pick<RecordsTable::k_subType, &StatEntry::subType>,
    PickAs<RecordsTable::k_type, &StatEntry::type, ledger::RecordTypeOfColumn>,
    Pick<RecordsTable::k_excludeBudget, &StatEntry::excludeBudget>,
    Pick<RecordsTable::k_excludeExIn, &StatEntry::excludeExIn>,
    PickAs<RecordsTable::k_installment, &StatEntry::installmentKey, InstallmentKeyOf>>;

// Every field of a compact entry: the plain columns, then extra_info and
// rel_info (in this order, as the full reading parses them) from the
// statement's bytes, each refused with its corruptData failure when
// unreadable, and the record id and the remark, whose texts share blocks
// (db::TextBlocks). Reads like a ColumnSubset (selectTextWith, columnCount,
// read), one instance per read.
struct StatEntryRead {
    static QString selectTextWith(const QString& extraColumns)
    {
        const db::TableInfo& t = RecordsTable::Row::tableInfo();
        QStringList side;
        // The order of this list is a contract with read(), which finds these cells by their
        // offset: extra_info at side, rel_info at side + 1, record_id at side + 2 and remark at
        // side + 3. Changing the order here without the offsets would put texts into the wrong
        // fields.
        for (const int column :
             {RecordsTable::k_extraInfo, RecordsTable::k_relInfo, RecordsTable::k_recordId, RecordsTable::k_remark})
            side << t.columns()[static_cast<size_t>(column)].quotedName;
        // The caller's columns go last, so the first of them sits at index columnCount() and the
        // fixed offsets do not move.
        side << extraColumns;
        return StatEntryColumns::selectTextWith(side.join(QStringLiteral(", ")));
    }
    // The 4 counts the side columns listed in selectTextWith and must change together with that
    // list.
    static constexpr int columnCount() { return StatEntryColumns::columnCount() + 4; }
    void read(const db::RowCursor& row, StatEntry& out)
    {
        // Index of the first cell after the plain columns. With the twelve columns picked above it
        // is 12, so record_id is cell 14, remark is cell 15 and a caller's extra column starts at
        // 16.
        constexpr int side = StatEntryColumns::columnCount();
        // The cells in the order the whole row's read meets them, so a row
        // with two faults is refused for the same one.
        const db::TableInfo& t = RecordsTable::Row::tableInfo();
        texts.read(row, side + 2, out.recordId, t, RecordsTable::k_recordId);
        texts.read(row, side + 3, out.remark, t, RecordsTable::k_remark);
        StatEntryColumns::read(row, out);
        out.curr = ledger::snapshotOfExtraInfoCell(row, side, ledger::BadSideData::refuse);
        out.relations =
            ledger::SharedRelations(ledger::billLinksOfRelInfoCell(row, side + 1, ledger::BadSideData::refuse));
    }

    // State carried from row to row, which is why read() is a member function while the statement
    // text and the column count are static.
    db::TextBlocks texts;
};

// The added 1 keeps a present set whose hash is 0, as an empty one may have, apart from an absent
// set, which gives 0. Equality tells these two apart as well, although the SQL treats them alike.
size_t hashOfOptionalSet(const auto& set) { return set ? ::qHash(*set) + 1 : 0; }

CategoryStatsQueries::Categories categoriesOfBooks(Connection& c, const std::vector<qint64>& bookIds)
{
    if (bookIds.empty())
        return {};
    // The id settles the order of categories with an equal sort value, so repeated reads list them
    // the same way.
    return c.selectRows(
        db::RecordCategoriesTable(),
        QStringLiteral("WHERE account_book_id IN (%1) ORDER BY sort ASC, id ASC").arg(ledger::sqlIntegerList(bookIds)));
}

// The WHERE clause over `record` of the records a filter selects, and its
// bound values; none for a filter without books.
struct StatRecordsSql {
    QString where;
    // The values belong to the numbered placeholders of `where` by position: the first is ?1, the
    // second ?2, and so on.
    db::SqlArgs args;
    // The books and the time span alone: what the book-and-time index
    // answers, a superset of the records.
    ledger::RecordFilter indexed;
};

// Integer ids are written into the text, while the time span and the text tag ids are bound.
// Conditions are only ever added with AND, so each one can narrow the selection but not widen it.
std::optional<StatRecordsSql> statRecordsSql(const AnalyzeFilter& f)
{
    if (f.bookIds.empty())
        return std::nullopt;
    // The span takes ?1 and ?2, so tags start at ?3. BETWEEN includes both ends: with 1000 and
    // 1999, records at exactly 1000 and 1999 are selected.
    db::SqlArgs args{f.startMs, f.endMs};
    QStringList where;
    where << QStringLiteral("account_book_id IN (%1)").arg(ledger::sqlIntegerList(f.bookIds));
    where << QStringLiteral("record_time BETWEEN ?1 AND ?2");
    // Built at this point on purpose: `where` holds just the books and the span, and `args` is
    // copied with just their two values. Moved below the tag block, it would carry extra
    // conditions and values.
    ledger::RecordFilter indexed{QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")), args};
    where << QStringLiteral("exclude_ex_in = 0");
    if (!f.includeExcludeBudget)
        where << QStringLiteral("exclude_budget = 0");
    // An absent set and an empty set both mean "no restriction"; an empty set does not select
    // nothing. The tags below follow the same rule.
    if (f.accountIds && !f.accountIds->isEmpty()) {
        // arg() replaces every %1, so the one list is used for all three columns, and a record
        // matches as soon as any of its three asset ids is selected.
        const QString ids = ledger::sqlIntegerList(*f.accountIds);
        where << QStringLiteral("(asset_id IN (%1) OR from_asset_id IN (%1) OR to_asset_id IN (%1))").arg(ids);
    }
    if (f.tagIds && !f.tagIds->isEmpty()) {
        QStringList tags(f.tagIds->begin(), f.tagIds->end());
        // A QSet has no fixed iteration order; sorting makes equal sets bind their values in the
        // same sequence.
        tags.sort(); // one statement text per set
        // With tags a, b and c the values become start, end, a, b, c, and the placeholders are ?3,
        // ?4 and ?5. EXISTS returns a record once even when several of its tags match, where a
        // join would repeat it and inflate sums.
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
    // Here the statement itself sorts the whole rows, unlike the entry reads below, which leave
    // the order to selectEntriesOrdered.
    return c.selectRows(db::RecordsTable(), sql->where + QLatin1Char(' ') + ledger::kRecordListOrder, sql->args);
}

// The tables a query reads, for the runs that read none (no books).
QSet<QString> tablesOf(const AnalyzeFilter& f)
{
    QSet<QString> tables{QStringLiteral("record")};
    // This condition must match the one that adds the tag subquery in statRecordsSql. If it were
    // narrower, changes of tag links would not rerun a watch that depends on them.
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
    // The category selection is reset along with the new span, while books, accounts, tags and the
    // remaining options carry over. A caller that wants to keep the categories has to set them
    // again on the copy.
    out.categoryIds.reset();
    out.categoryMode = CategoryFilterMode::includeSelected;
    return out;
}

bool AnalyzeFilter::operator==(const AnalyzeFilter& o) const
{
    // categoryIds and categoryMode are left out, so filters that differ only there are equal; they
    // read the same records, since the SQL ignores both. The last three fields do not change the
    // SQL either, yet they do make filters unequal.
    return bookIds == o.bookIds && startMs == o.startMs && endMs == o.endMs && accountIds == o.accountIds
        && tagIds == o.tagIds && includeExcludeBudget == o.includeExcludeBudget && dimension == o.dimension
        && rangeKind == o.rangeKind && outlierSmoothing == o.outlierSmoothing;
}

size_t AnalyzeFilter::hash(size_t seed) const
{
    // Covers the same fields as operator==. A field hashed here but not compared there would give
    // equal filters different hashes and break lookups in hashed containers.
    return qHashMulti(seed, qHashRange(bookIds.begin(), bookIds.end()), startMs, endMs, hashOfOptionalSet(accountIds),
                      hashOfOptionalSet(tagIds), includeExcludeBudget, static_cast<int>(dimension),
                      static_cast<int>(rangeKind), static_cast<int>(outlierSmoothing));
}

CategoryStatsQueries::Subscription CategoryStatsQueries::watchCategories(std::vector<qint64> bookIds,
                                                                         OnResult<Categories> onResult, OnError onError)
{
    // The ids are captured by value because the query runs again after this call has returned. The
    // table is named explicitly since a run with no books reads none and would reveal no
    // dependency.
    return m_db->watch([bookIds](Connection& c) { return categoriesOfBooks(c, bookIds); }, std::move(onResult),
                       std::move(onError), {QStringLiteral("record_category")});
}

SharedLedgerEntries CategoryStatsQueries::readStatEntries(Connection& c, const AnalyzeFilter& filter)
{
    std::vector<ledger::LedgerEntry> entries;
    // `indexed` goes along as a size bound: it lacks some of the AND conditions, so it covers at
    // least the records of the full clause. Without books the list stays empty and is still
    // wrapped for the caller.
    if (const std::optional<StatRecordsSql> sql = statRecordsSql(filter))
        entries = ledger::selectEntriesOrdered<ledger::LedgerEntryRead<ledger::BadSideData::refuse>>(
            c, {sql->where, sql->args}, ledger::EntryOrder::timeThenCreatedThenId, ledger::RowScan::any, sql->indexed);
    return SharedLedgerEntries(std::move(entries));
}

SharedStatEntries CategoryStatsQueries::readCompactStatEntries(Connection& c, const AnalyzeFilter& filter)
{
    std::vector<StatEntry> entries;
    // Same clause and same order as readStatEntries, so for one state of the database both lists
    // match entry by entry; only the form of the entries differs.
    if (const std::optional<StatRecordsSql> sql = statRecordsSql(filter))
        entries = ledger::selectEntriesOrdered<StatEntryRead, StatEntry>(
            c, {sql->where, sql->args}, ledger::EntryOrder::timeThenCreatedThenId, ledger::RowScan::any, sql->indexed);
    return SharedStatEntries(std::move(entries));
}

SharedStatEntries CategoryStatsQueries::readCompactEntriesWhere(Connection& c, const QString& where,
                                                                const db::SqlArgs& args, const QString& sizeBoundWhere,
                                                                const db::SqlArgs& sizeBoundArgs)
{
    // The caller supplies both clauses, each with its own values numbered from ?1. As with
    // `indexed` above, the size bound has to cover every record that `where` selects.
    return SharedStatEntries(ledger::selectEntriesOrdered<StatEntryRead, StatEntry>(
        c, {where, args}, ledger::EntryOrder::timeThenCreatedThenId, ledger::RowScan::any,
        ledger::RecordFilter{sizeBoundWhere, sizeBoundArgs}));
}

CategoryStatsQueries::Subscription
CategoryStatsQueries::watchStatEntries(AnalyzeFilter filter, OnResult<SharedStatEntries> onResult, OnError onError)
{
    // The table set is fixed once for the life of the subscription, which works because the
    // captured filter does not change either.
    const QSet<QString> tables = tablesOf(filter);
    return m_db->watch([filter](Connection& c) { return readCompactStatEntries(c, filter); }, std::move(onResult),
                       std::move(onError), tables);
}

CategoryStatsQueries::Subscription CategoryStatsQueries::watchRecords(AnalyzeFilter filter, OnResult<Records> onResult,
                                                                      OnError onError)
{
    // tablesOf fits this watch too, because recordsOf takes its clause from the same
    // statRecordsSql as the compact read.
    const QSet<QString> tables = tablesOf(filter);
    return m_db->watch([filter](Connection& c) { return recordsOf(c, filter); }, std::move(onResult),
                       std::move(onError), tables);
}

} // namespace zm::stats
