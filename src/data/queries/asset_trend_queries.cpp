#include "data/queries/asset_trend_queries.h"

#include "data/queries/query_rows.h"
#include "data/db/column_subset.h"
#include "data/db/preferences.h"
#include "data/db/tables/record_table.h"
#include "data/ledger/ledger_records.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

namespace zm {

namespace {

using db::Connection;
using namespace queries;
using db::Pick;
using db::PickAs;
using db::RecordsTable;


// extra_info -> the "curr" snapshot as the trend reads it (none for text
// that does not parse).
struct TrendSnapshotOf {
    std::optional<CurrencySnapshot> operator()(std::optional<QString>&& extraInfo) const
    {
        return currencyOfExtraInfo(extraInfo, BadSideData::ignore);
    }
};

// The columns of a trend record, straight into the entry.
using TrendRecordRead = db::ColumnSubset<RecordsTable, LedgerEntry, Pick<RecordsTable::k_type, &LedgerEntry::type>,
                                         Pick<RecordsTable::k_subType, &LedgerEntry::subType>,
                                         Pick<RecordsTable::k_moneyMinor, &LedgerEntry::moneyMinor>,
                                         Pick<RecordsTable::k_discountMinor, &LedgerEntry::discountMinor>,
                                         Pick<RecordsTable::k_recordTime, &LedgerEntry::recordTime>,
                                         Pick<RecordsTable::k_assetId, &LedgerEntry::assetId>,
                                         Pick<RecordsTable::k_fromAssetId, &LedgerEntry::fromAssetId>,
                                         Pick<RecordsTable::k_toAssetId, &LedgerEntry::toAssetId>,
                                         Pick<RecordsTable::k_accountBookId, &LedgerEntry::accountBookId>,
                                         PickAs<RecordsTable::k_extraInfo, &LedgerEntry::curr, TrendSnapshotOf>>;

QString modeOf(Connection& c)
{
    return db::readPreference(c, kAssetTrendModeKey).value_or(kAssetTrendModeYear);
}

AssetTrendQueries::Books booksOf(Connection& c)
{
    return c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
}

} // namespace

QCoro::Task<QString> AssetTrendQueries::getAssetTrendMode()
{
    QString mode = co_await m_db->read(modeOf);
    co_return mode;
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchAssetTrendMode(std::function<void(QString)> onResult,
                                                                         OnError onError)
{
    return m_db->watch(modeOf, std::move(onResult), std::move(onError), {kPreferenceTable});
}

QCoro::Task<> AssetTrendQueries::setAssetTrendMode(QString mode)
{
    co_await m_db->write([mode](Connection& c) { db::writePreference(c, kAssetTrendModeKey, mode); });
}

namespace {

// Where a record's sort key lies: its time and its record_id's bytes in a
// buffer shared by all keys.
struct TrendKey {
    qint64 time;
    quint32 idOffset;
    quint32 idLength;
};

// record_id ordered as SQLite's BINARY collation orders text: bytewise, a
// prefix before the longer text.
int compareIds(const std::string& ids, const TrendKey& a, const TrendKey& b)
{
    const int common = std::memcmp(ids.data() + a.idOffset, ids.data() + b.idOffset, std::min(a.idLength, b.idLength));
    if (common != 0)
        return common;
    return a.idLength < b.idLength ? -1 : (a.idLength > b.idLength ? 1 : 0);
}

// Rearranges `items` so that position i holds what stood at order[i], one
// move per item and no second buffer; `order` is used up.
void permuteInPlace(AssetTrendQueries::Records& items, std::vector<quint32>& order)
{
    for (quint32 start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        LedgerEntry held = std::move(items[start]);
        quint32 at = start;
        for (;;) {
            const quint32 from = order[at];
            order[at] = at;
            if (from == start)
                break;
            items[at] = std::move(items[from]);
            at = from;
        }
        items[at] = std::move(held);
    }
}

} // namespace

AssetTrendQueries::Records AssetTrendQueries::readTrendRecords(Connection& c)
{
    // Read in storage order into the result itself, sized first, and ordered
    // there by sorting small keys: SQLite would otherwise sort every whole
    // row (with its side data) first, and a second buffer of 100,000 entries
    // costs more in fresh memory than the reading.
    static const QString sql
        = TrendRecordRead::selectTextWith(QStringLiteral("record_id")) + QStringLiteral(" WHERE record_time > 0");
    Records out;
    c.forEachRow(QStringLiteral("SELECT COUNT(*) FROM record WHERE record_time > 0"), {},
                 [&out](const db::RowCursor& row) { out.reserve(static_cast<size_t>(row.integer(0))); });
    std::vector<TrendKey> keys;
    keys.reserve(out.capacity());
    std::string ids;
    c.forEachRow(sql, {}, [&](const db::RowCursor& row) {
        LedgerEntry& entry = out.emplace_back();
        TrendRecordRead::read(row, entry);
        const QByteArrayView id = row.utf8(TrendRecordRead::columnCount());
        keys.push_back(TrendKey{entry.recordTime, static_cast<quint32>(ids.size()), static_cast<quint32>(id.size())});
        ids.append(id.data(), static_cast<size_t>(id.size()));
    });
    // Newest first; equal times by record_id, the larger first (ids are
    // unique, so the order is total).
    std::vector<quint32> order(keys.size());
    std::iota(order.begin(), order.end(), quint32(0));
    std::sort(order.begin(), order.end(), [&](quint32 x, quint32 y) {
        const TrendKey& a = keys[x];
        const TrendKey& b = keys[y];
        if (a.time != b.time)
            return a.time > b.time;
        return compareIds(ids, a, b) > 0;
    });
    permuteInPlace(out, order);
    return out;
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchTrendRecords(std::function<void(Records)> onResult,
                                                                       OnError onError)
{
    return m_db->watch(&AssetTrendQueries::readTrendRecords, std::move(onResult), std::move(onError), {kRecordTable});
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchRateTable(std::function<void(RateTable)> onResult,
                                                                    OnError onError)
{
    return m_db->watch(&ledger::loadRates, std::move(onResult), std::move(onError), {kCurrencyTable});
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchBooks(std::function<void(Books)> onResult, OnError onError)
{
    return m_db->watch(booksOf, std::move(onResult), std::move(onError), {kBookTable});
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchBookStartDays(std::function<void(StartDays)> onResult,
                                                                        OnError onError)
{
    auto startDays = [](Connection& c) {
        StartDays out;
        for (const db::AccountBook& book : booksOf(c))
            out[book.id] = static_cast<int>(book.startDay);
        return out;
    };
    return m_db->watch(startDays, std::move(onResult), std::move(onError), {kBookTable});
}

TrendAccount AssetTrendQueries::accountFromAsset(const db::Asset& row)
{
    TrendAccount a;
    a.id = row.id;
    a.name = row.name;
    a.type = static_cast<int>(row.type);
    a.subType = static_cast<int>(row.subType);
    a.balanceMinor = row.balanceMinor;
    a.isEffectiveAsset = static_cast<int>(row.isEffectiveAsset);
    a.status = static_cast<int>(row.status);
    a.currency = row.currency.value_or(QString());
    a.groupName = row.groupName;
    a.creditInfo = row.creditInfo;
    a.fixedDepositInfo = row.fixedDepositInfo;
    a.loanInfo = row.loanInfo;
    return a;
}

AssetTrendQueries::Accounts AssetTrendQueries::readAccounts(Connection& c)
{
    Accounts out;
    for (const db::Asset& row : c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC")))
        out.push_back(accountFromAsset(row));
    return out;
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchAccounts(std::function<void(Accounts)> onResult,
                                                                   OnError onError)
{
    return m_db->watch(&AssetTrendQueries::readAccounts, std::move(onResult), std::move(onError), {kAssetTable});
}

} // namespace zm
