/*
 * Turns a search filter into one bound SQL statement over the record table, then checks amount
 * bounds in C++, since a record's base amount depends on its currency snapshot and the rate table.
 * The page limit belongs to exactly one of these two steps: to SQL when there are no amount
 * bounds, to the C++ filter when there are. The awaited read, both record watches and the income
 * and expense summary go through searchRecords, so they agree on what matches.
 */
#include "data/queries/search_queries.h"

#include "data/ledger/ledger_records.h"
#include "data/queries/ledger_queries.h"
#include "data/queries/record_list_sql.h"
#include "domain/rules/rate_table.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace zm {

namespace {

using db::Connection;

// The base query of a filter: the WHERE / ORDER BY / LIMIT tail over
// `record` and its bound values.
struct SearchSql {
    QString tail;
    db::SqlArgs args;

    // "?n" for the next bound value.
    QString bind(db::SqlValue value)
    {
        // The number is the size after the push, so the first value becomes ?1 and keeps matching
        // its place in args. A caller can repeat the returned text to use one bound value several
        // times.
        args.push_back(std::move(value));
        return QStringLiteral("?%1").arg(args.size());
    }
};

SearchSql buildSearchSql(const SearchFilter& f, bool paginate)
{
    SearchSql q;
    QStringList where;
    where << QStringLiteral("account_book_id = %1").arg(q.bind(f.bookId));
    where << QStringLiteral("type <> %1").arg(q.bind(qint64(RecordType::reimbursementReceipt)));
    // Both time bounds are inclusive and independent, so a filter may be open at either end.
    if (f.fromMs)
        where << QStringLiteral("record_time >= %1").arg(q.bind(*f.fromMs));
    if (f.toMs)
        where << QStringLiteral("record_time <= %1").arg(q.bind(*f.toMs));
    if (f.recordType)
        where << QStringLiteral("type = %1").arg(q.bind(*f.recordType));
    // An absent list and an empty list both mean no category filter. Without the second test an
    // empty list would give IN (), which matches no row in SQLite.
    if (f.categoryIds && !f.categoryIds->isEmpty()) {
        // Typed integers only; one level of children through their parent.
        const QString ids = queries::sqlIntegerList(*f.categoryIds);
        where << QStringLiteral("(record_cat_id IN (%1) OR EXISTS (SELECT 1 FROM record_category AS rc WHERE rc.id = "
                                "record.record_cat_id AND rc.parent_cat_id IN (%1)))")
                     .arg(ids);
    }
    // kNoAccount switches the filter off; it does not select records without an account. One bound
    // value serves all three columns, so a transfer is found from its source as well as its
    // target.
    if (f.accountId && *f.accountId != kNoAccount) {
        const QString p = q.bind(*f.accountId);
        where << QStringLiteral("(asset_id = %1 OR from_asset_id = %1 OR to_asset_id = %1)").arg(p);
    }
    if (f.tagIds && !f.tagIds->isEmpty()) {
        // A record matches when it carries at least one of the tags. EXISTS returns it once even
        // if it has several of them, where a join would repeat the row.
        QStringList tags(f.tagIds->begin(), f.tagIds->end());
        tags.sort(); // one statement text per set, whatever its order
        QStringList params;
        for (const QString& tag : tags)
            params << q.bind(tag);
        where << QStringLiteral("EXISTS (SELECT 1 FROM tag_record AS tr WHERE tr.record_id = record.record_id AND "
                                "tr.tag_id IN (%1))")
                     .arg(params.join(QStringLiteral(", ")));
    }
    // A keyword made only of blanks counts as no keyword.
    const QString keyword = f.keyword.value_or(QString()).trimmed();
    if (!keyword.isEmpty()) {
        // The text is escaped before the outer wildcards are added, so only those two act as
        // wildcards. The keyword 50% becomes %50\%% and finds remarks that contain a literal 50%.
        const QString pattern = QLatin1Char('%') + escapeSqlLike(keyword) + QLatin1Char('%');
        where << QStringLiteral("remark LIKE %1 ESCAPE '\\'").arg(q.bind(pattern));
    }
    q.tail = QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")) + QLatin1Char(' ')
        + queries::kRecordListOrder;
    // With amount bounds the LIMIT has to stay out of the SQL. If the limit is 20 and only 3 of
    // the first 20 rows lie within the bounds, a LIMIT here would lose the matches further down. A
    // negative limit becomes 0, because SQLite takes a negative LIMIT as no limit.
    if (paginate && !f.hasAmountBounds())
        q.tail += QStringLiteral(" LIMIT %1").arg(q.bind(std::max<qint64>(f.limit, 0)));
    return q;
}

// What the amount filter needs besides the records: each account's
// currency (normalised, "CNY" when blank) and the rate table.
struct AmountContext {
    QHash<qint64, QString> accountCurrency;
    RateTable rates;

    // Loads all account currencies and the rates once per search, so measuring a row needs no
    // further query. Using the search's own connection keeps these reads in the same run as the
    // rows.
    static AmountContext load(Connection& c)
    {
        QHash<qint64, QString> currencies;
        c.forEachRow(QStringLiteral("SELECT id, currency FROM asset"), {}, [&](const db::RowCursor& row) {
            currencies.insert(row.integer(0), normalizeCurrency(row.text(1)).value_or(kAnchorCurrency));
        });
        return AmountContext{std::move(currencies), ledger::loadRates(c)};
    }

    QString currencyOfAccount(qint64 id) const
    {
        if (id == kNoAccount)
            return kAnchorCurrency;
        // An account id that is not in the asset table is measured in the anchor currency, just
        // like a record with no account.
        return accountCurrency.value(id, kAnchorCurrency);
    }
};

BigInt absolute(const BigInt& v) { return v < 0 ? BigInt(-v) : v; }

// The account whose currency a record without a snapshot is measured in.
qint64 measuringAccountOf(const db::LedgerRecord& r)
{
    // The order of preference differs by type. With fromAssetId 7 and assetId 3, a reimbursable
    // expense is measured in account 7, while a type in the default branch is measured in account
    // 3. If the chosen fields are all unset the result is kNoAccount, which currencyOfAccount maps
    // to the anchor currency.
    switch (r.type) {
    case RecordType::transfer:
    case RecordType::balanceAdjustment:
        return r.fromAssetId;
    case RecordType::reimbursableExpense:
        return r.fromAssetId != kNoAccount ? r.fromAssetId : r.assetId;
    default:
        if (r.assetId != kNoAccount)
            return r.assetId;
        return r.fromAssetId != kNoAccount ? r.fromAssetId : r.toAssetId;
    }
}

// The record's absolute amount in "CNY": from its currency snapshot when it
// has one (its base amount, else its account or source amount converted),
// otherwise its amount converted from its account's currency. Unreadable
// side data counts as no snapshot. A currency without a usable rate leaves
// the amount unconverted.
BigInt baseAbsoluteMinor(const db::LedgerRecord& r, const AmountContext& ctx)
{
    std::optional<CurrencySnapshot> snapshot;
    // Catching the Failure here keeps one record with damaged side data from failing the whole
    // search.
    try {
        snapshot = RecordExtra::parse(r.extraInfo).currency();
    } catch (const Failure&) {
        snapshot.reset();
    }
    if (snapshot && snapshot->isValid()) {
        // This path returns before the rates are used, so a later rate change cannot move such a
        // record in or out of the bounds. A stored -1250 gives 1250.
        if (snapshot->bm)
            return absolute(*snapshot->bm);
        const QString currency
            = normalizeCurrency(snapshot->ac).value_or(normalizeCurrency(snapshot->sc).value_or(kAnchorCurrency));
        const BigInt amount = snapshot->am ? *snapshot->am : r.moneyMinor;
        // The sign is dropped before the conversion, so -500 and 500 enter it as the same value
        // and meet the bounds alike.
        return absolute(ctx.rates.convert(absolute(amount), currency, kAnchorCurrency));
    }
    const QString currency = ctx.currencyOfAccount(measuringAccountOf(r));
    return absolute(ctx.rates.convert(absolute(r.moneyMinor), currency, kAnchorCurrency));
}

// Keeps the rows whose base amount lies within the bounds, in order; with
// `paginate` only the first `limit` of them.
std::vector<db::LedgerRecord> applyAmountFilterAndPagination(Connection& c, std::vector<db::LedgerRecord> rows,
                                                             const SearchFilter& f, bool paginate)
{
    // Without bounds the SQL has already applied any limit, so the rows pass through as they are.
    // Accounts and rates are not read in that case, nor for an empty result.
    if (!f.hasAmountBounds() || rows.empty())
        return rows;
    const AmountContext ctx = AmountContext::load(c);
    // A limit of 0 or less gives 0 here and the loop stops before its first row, the same empty
    // page that LIMIT 0 gives in SQL.
    const size_t wanted = paginate ? static_cast<size_t>(std::max<qint64>(f.limit, 0)) : rows.size();
    std::vector<db::LedgerRecord> kept;
    for (db::LedgerRecord& row : rows) {
        if (kept.size() >= wanted)
            break;
        const BigInt base = baseAbsoluteMinor(row, ctx);
        // Both bounds are inclusive: with 1000 and 5000, amounts of exactly 1000 and 5000 are
        // kept.
        if (f.minBaseMinor && base < *f.minBaseMinor)
            continue;
        if (f.maxBaseMinor && base > *f.maxBaseMinor)
            continue;
        kept.push_back(std::move(row));
    }
    return kept;
}

// Names the tables a search with amount bounds depends on: three from the SQL text, plus those
// AmountContext::load takes currencies and rates from. A table added to either step belongs in
// this list as well, or the watch is not told to follow it.
const QSet<QString>& amountSearchTables()
{
    static const QSet<QString> tables{QStringLiteral("record"), QStringLiteral("record_category"),
                                      QStringLiteral("tag_record"), QStringLiteral("asset"),
                                      QStringLiteral("currency")};
    return tables;
}

} // namespace

size_t SearchFilter::hash(size_t seed) const
{
    // An absent field hashes to 0, and the + 1 sets a present value whose own hash is 0 apart from
    // it.
    auto opt = [](const auto& value) -> size_t { return value ? ::qHash(*value) + 1 : 0; };
    return qHashMulti(seed, bookId, opt(fromMs), opt(toMs), opt(recordType), opt(categoryIds), opt(accountId),
                      opt(tagIds), opt(keyword), opt(minBaseMinor), opt(maxBaseMinor), limit);
}

QString escapeSqlLike(const QString& text)
{
    QString out = text;
    // The backslash must be replaced first. Done last, it would double the backslashes added for
    // the wildcards: a_b would become a\_b and then a\\_b, where the underscore is a wildcard
    // again.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    out.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return out;
}

std::vector<db::LedgerRecord> searchRecords(Connection& c, const SearchFilter& filter, bool paginate)
{
    const SearchSql sql = buildSearchSql(filter, paginate);
    std::vector<db::LedgerRecord> rows = c.selectRows(db::RecordsTable(), sql.tail, sql.args);
    return applyAmountFilterAndPagination(c, std::move(rows), filter, paginate);
}

QCoro::Task<SearchQueries::Records> SearchQueries::getRecords(SearchFilter filter, bool paginate)
{
    // This function is not a coroutine; it returns the task of readOnce. Its parameters are gone
    // once it returns, so the query carries its own copy of the filter.
    return queries::readOnce(m_db,
                             [filter, paginate](Connection& c) { return searchRecords(c, filter, paginate); });
}

namespace {

// Watches the search; with an amount bound the run also follows the
// accounts and currencies the amounts are measured with.
template <typename F, typename R>
SearchQueries::Subscription watchSearch(db::AppDatabase& database, const SearchFilter& filter, F query,
                                        std::function<void(R)> onResult, SearchQueries::OnError onError)
{
    return database.watch(std::move(query), std::move(onResult), std::move(onError),
                          filter.hasAmountBounds() ? amountSearchTables() : QSet<QString>{});
}

} // namespace

SearchQueries::Subscription SearchQueries::watchRecords(SearchFilter filter, OnResult<Records> onResult,
                                                        OnError onError)
{
    return watchSearch(*m_db, filter, [filter](Connection& c) { return searchRecords(c, filter, true); },
                       std::move(onResult), std::move(onError));
}

SearchQueries::Subscription SearchQueries::watchAllRecords(SearchFilter filter, OnResult<Records> onResult,
                                                           OnError onError)
{
    // With paginate false the filter's limit is ignored in both the SQL and the amount step.
    return watchSearch(*m_db, filter, [filter](Connection& c) { return searchRecords(c, filter, false); },
                       std::move(onResult), std::move(onError));
}

SearchQueries::Subscription SearchQueries::watchSummary(SearchFilter filter, OnResult<IncomeExpense> onResult,
                                                        OnError onError)
{
    // The totals cover all matching records, not just the page watchRecords would show. The
    // accumulator is created inside the query, so each run starts from zero.
    auto summarize = [filter](Connection& c) {
        IncomeExpenseAccumulator sum(StatScope::defaultScope(), kAnchorCurrency);
        for (const db::LedgerRecord& row : searchRecords(c, filter, false))
            sum.add(statEntryOf(row));
        return sum.result();
    };
    return watchSearch(*m_db, filter, std::move(summarize), std::move(onResult), std::move(onError));
}

} // namespace zm
