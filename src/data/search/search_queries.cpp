#include "data/search/search_queries.h"

#include "data/db/column_subset.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/ledger_entry_read.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/record_list_sql.h"
#include "domain/ledger/rate_table.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace zm::search {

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
        args.push_back(std::move(value));
        return QStringLiteral("?%1").arg(args.size());
    }
};

// The WHERE clause of the filter, then (when `ordered`) the record list
// order, then (when `paginate` and no amount bounds) the page limit.
SearchSql buildSearchSql(const SearchFilter& f, bool paginate, bool ordered = true)
{
    SearchSql q;
    QStringList where;
    where << QStringLiteral("account_book_id = %1").arg(q.bind(f.bookId));
    where << QStringLiteral("type <> %1").arg(q.bind(qint64(ledger::RecordType::reimbursementReceipt)));
    if (f.fromMs)
        where << QStringLiteral("record_time >= %1").arg(q.bind(*f.fromMs));
    if (f.toMs)
        where << QStringLiteral("record_time <= %1").arg(q.bind(*f.toMs));
    if (f.recordType)
        where << QStringLiteral("type = %1").arg(q.bind(*f.recordType));
    if (f.categoryIds && !f.categoryIds->isEmpty()) {
        // Typed integers only; one level of children through their parent.
        const QString ids = ledger::sqlIntegerList(*f.categoryIds);
        where << QStringLiteral("(record_cat_id IN (%1) OR EXISTS (SELECT 1 FROM record_category AS rc WHERE rc.id = "
                                "record.record_cat_id AND rc.parent_cat_id IN (%1)))")
                     .arg(ids);
    }
    if (f.accountId && *f.accountId != ledger::kNoAccount) {
        const QString p = q.bind(*f.accountId);
        where << QStringLiteral("(asset_id = %1 OR from_asset_id = %1 OR to_asset_id = %1)").arg(p);
    }
    if (f.tagIds && !f.tagIds->isEmpty()) {
        QStringList tags(f.tagIds->begin(), f.tagIds->end());
        tags.sort(); // one statement text per set, whatever its order
        QStringList params;
        for (const QString& tag : tags)
            params << q.bind(tag);
        where << QStringLiteral("EXISTS (SELECT 1 FROM tag_record AS tr WHERE tr.record_id = record.record_id AND "
                                "tr.tag_id IN (%1))")
                     .arg(params.join(QStringLiteral(", ")));
    }
    const QString keyword = f.keyword.value_or(QString()).trimmed();
    if (!keyword.isEmpty()) {
        const QString pattern = QLatin1Char('%') + escapeSqlLike(keyword) + QLatin1Char('%');
        where << QStringLiteral("remark LIKE %1 ESCAPE '\\'").arg(q.bind(pattern));
    }
    q.tail = QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND "));
    if (ordered)
        q.tail += QLatin1Char(' ') + ledger::kRecordListOrder;
    if (paginate && !f.hasAmountBounds())
        q.tail += QStringLiteral(" LIMIT %1").arg(q.bind(std::max<qint64>(f.limit, 0)));
    return q;
}

// What the amount filter needs besides the records: each account's
// currency (normalised, "CNY" when blank) and the rate table.
struct AmountContext {
    QHash<qint64, QString> accountCurrency;
    ledger::RateTable rates;

    static AmountContext load(Connection& c)
    {
        QHash<qint64, QString> currencies;
        c.forEachRow(QStringLiteral("SELECT id, currency FROM asset"), {}, [&](const db::RowCursor& row) {
            currencies.insert(row.integer(0), ledger::normalizeCurrency(row.text(1)).value_or(ledger::kAnchorCurrency));
        });
        return AmountContext{std::move(currencies), ledger::loadRates(c)};
    }

    QString currencyOfAccount(qint64 id) const
    {
        if (id == ledger::kNoAccount)
            return ledger::kAnchorCurrency;
        return accountCurrency.value(id, ledger::kAnchorCurrency);
    }
};

BigInt absolute(const BigInt& v) { return v < 0 ? BigInt(-v) : v; }

// The columns the amount bounds read of a record, and its rowid, by which
// the kept rows are fetched whole afterwards.
struct AmountRow {
    qint64 type = 0;
    BigInt moneyMinor;
    qint64 assetId = ledger::kNoAccount;
    qint64 fromAssetId = ledger::kNoAccount;
    qint64 toAssetId = ledger::kNoAccount;
    std::optional<QString> extraInfo;
    qint64 rowid = 0;
};

using AmountRead = db::ColumnSubset<db::RecordsTable, AmountRow, db::Pick<db::RecordsTable::k_type, &AmountRow::type>,
                                    db::Pick<db::RecordsTable::k_moneyMinor, &AmountRow::moneyMinor>,
                                    db::Pick<db::RecordsTable::k_assetId, &AmountRow::assetId>,
                                    db::Pick<db::RecordsTable::k_fromAssetId, &AmountRow::fromAssetId>,
                                    db::Pick<db::RecordsTable::k_toAssetId, &AmountRow::toAssetId>,
                                    db::Pick<db::RecordsTable::k_extraInfo, &AmountRow::extraInfo>>;

// The picked columns, then the rowid.
const QString& amountSelectText()
{
    static const QString text = AmountRead::selectTextWith(QStringLiteral("rowid"));
    return text;
}

// The account whose currency a record without a snapshot is measured in.
qint64 measuringAccountOf(const AmountRow& r)
{
    switch (ledger::recordTypeOf(r.type)) {
    case ledger::RecordType::transfer:
    case ledger::RecordType::balanceAdjustment: return r.fromAssetId;
    case ledger::RecordType::reimbursableExpense:
        return r.fromAssetId != ledger::kNoAccount ? r.fromAssetId : r.assetId;
    default:
        if (r.assetId != ledger::kNoAccount)
            return r.assetId;
        return r.fromAssetId != ledger::kNoAccount ? r.fromAssetId : r.toAssetId;
    }
}

// The record's absolute amount in "CNY": from its currency snapshot when it
// has one (its base amount, else its account or source amount converted),
// otherwise its amount converted from its account's currency. Unreadable
// side data counts as no snapshot. A currency without a usable rate leaves
// the amount unconverted.
BigInt baseAbsoluteMinor(const AmountRow& r, const AmountContext& ctx)
{
    const std::optional<ledger::CurrencySnapshot> snapshot =
        ledger::currencyOfExtraInfo(r.extraInfo, ledger::BadSideData::ignore);
    if (snapshot && snapshot->isValid()) {
        if (snapshot->baseMinor)
            return absolute(*snapshot->baseMinor);
        const QString currency =
            ledger::normalizeCurrency(snapshot->accountCurrency)
                .value_or(ledger::normalizeCurrency(snapshot->sourceCurrency).value_or(ledger::kAnchorCurrency));
        const BigInt amount = snapshot->accountMinor ? *snapshot->accountMinor : r.moneyMinor;
        return absolute(ctx.rates.convert(absolute(amount), currency, ledger::kAnchorCurrency));
    }
    const QString currency = ctx.currencyOfAccount(measuringAccountOf(r));
    return absolute(ctx.rates.convert(absolute(r.moneyMinor), currency, ledger::kAnchorCurrency));
}

// The rows `sql` matches whose base amount lies within the filter's bounds,
// in order; with `paginate` only the first `limit` of them. Only the columns
// the amounts need are read for the whole match, and the reading stops once
// the page is full; the kept rows are then read whole, in one statement.
std::vector<db::LedgerRecord> withAmountBounds(Connection& c, const SearchSql& sql, const SearchFilter& f,
                                               bool paginate)
{
    const size_t wanted = paginate ? static_cast<size_t>(std::max<qint64>(f.limit, 0)) : SIZE_MAX;
    if (wanted == 0)
        return {};
    const AmountContext ctx = AmountContext::load(c);
    QString keptIds;
    size_t kept = 0;
    AmountRow row;
    // Thrown by the row callback once the page is full: it ends the
    // statement there (the rows after the page are never stepped).
    struct PageFull {};
    try {
        c.forEachRow(amountSelectText() + QLatin1Char(' ') + sql.tail, sql.args, [&](const db::RowCursor& cursor) {
            AmountRead::read(cursor, row);
            row.rowid = cursor.integer(AmountRead::columnCount());
            const BigInt base = baseAbsoluteMinor(row, ctx);
            if ((f.minBaseMinor && base < *f.minBaseMinor) || (f.maxBaseMinor && base > *f.maxBaseMinor))
                return;
            keptIds += kept == 0 ? QLatin1Char('[') : QLatin1Char(',');
            keptIds += QString::number(row.rowid);
            if (++kept >= wanted)
                throw PageFull{};
        });
    } catch (const PageFull&) {
        // The page is full: the scan ends here, no failure.
    }
    if (kept == 0)
        return {};
    keptIds += QLatin1Char(']');
    // The kept rows are a part of the match in its order, and the list
    // order is total (record_id is unique): ordering them again gives the
    // same sequence.
    return c.selectRows(db::RecordsTable(),
                        QStringLiteral("WHERE rowid IN (SELECT value FROM json_each(?1)) ") + ledger::kRecordListOrder,
                        {keptIds});
}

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
    auto opt = [](const auto& value) -> size_t { return value ? ::qHash(*value) + 1 : 0; };
    return qHashMulti(seed, bookId, opt(fromMs), opt(toMs), opt(recordType), opt(categoryIds), opt(accountId),
                      opt(tagIds), opt(keyword), opt(minBaseMinor), opt(maxBaseMinor), limit);
}

QString escapeSqlLike(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    out.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return out;
}

std::vector<db::LedgerRecord> searchRecords(Connection& c, const SearchFilter& filter, bool paginate)
{
    const SearchSql sql = buildSearchSql(filter, paginate);
    if (filter.hasAmountBounds())
        return withAmountBounds(c, sql, filter, paginate);
    return c.selectRows(db::RecordsTable(), sql.tail, sql.args);
}

QCoro::Task<SearchQueries::Records> SearchQueries::getRecords(SearchFilter filter, bool paginate)
{
    return db::readOnce(m_db, [filter, paginate](Connection& c) { return searchRecords(c, filter, paginate); });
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
    return watchSearch(
        *m_db, filter, [filter](Connection& c) { return searchRecords(c, filter, true); }, std::move(onResult),
        std::move(onError));
}

SearchQueries::Subscription SearchQueries::watchSummary(SearchFilter filter, OnResult<ledger::IncomeExpense> onResult,
                                                        OnError onError)
{
    auto summarize = [filter](Connection& c) {
        ledger::IncomeExpenseAccumulator sum(ledger::StatScope::defaultScope(), ledger::kAnchorCurrency);
        if (filter.hasAmountBounds()) {
            for (const db::LedgerRecord& row : searchRecords(c, filter, false))
                sum.add(ledger::statEntryOf(row));
            return sum.result();
        }
        // Without amount bounds every match counts, in any order: read the
        // entries straight from the statement, as statEntryOf maps a whole row.
        const SearchSql sql = buildSearchSql(filter, false, false);
        ledger::LedgerEntry entry;
        c.forEachRow(ledger::LedgerEntryRead<ledger::BadSideData::refuse>::selectText() + QLatin1Char(' ') + sql.tail,
                     sql.args, [&](const db::RowCursor& row) {
                         ledger::LedgerEntryRead<ledger::BadSideData::refuse>::read(row, entry);
                         sum.add(entry);
                     });
        return sum.result();
    };
    return watchSearch(*m_db, filter, std::move(summarize), std::move(onResult), std::move(onError));
}

} // namespace zm::search
