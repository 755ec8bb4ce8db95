/*
 * Turns database rows into the values the asset trend works on, either full ledger entries or
 * compact trend entries, and offers them as live watches. The reads are plain functions of a
 * connection, so the same code can serve a one-off read, a watch or a caller holding its own
 * connection. Each watch names the tables that trigger a new run, and that set has to cover what
 * its read selects from, or changes there would go unnoticed. Nothing is kept between runs: each
 * one builds its whole result again.
 */
#include "data/report/asset_trend_queries.h"

#include "data/ledger/ledger_entry_read.h"
#include "data/ledger/ordered_entry_read.h"
#include "data/db/query_rows.h"
#include "data/db/column_subset.h"
#include "data/db/preferences.h"
#include "data/db/tables/record_table.h"
#include "data/ledger/ledger_records.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/preference_table.h"
#include "data/db/live_query.h"

#include <algorithm>

namespace zm::report {

namespace {

using db::Connection;
using namespace db;
using db::Pick;
using db::PickAs;
using db::RecordsTable;

// extra_info -> the "curr" snapshot as the trend reads it (none for text
// that does not parse).
struct TrendSnapshotOf {
    // Ignoring bad side data here means that one broken extra_info costs its own record the
    // snapshot and does not fail the whole read.
    std::optional<ledger::CurrencySnapshot> operator()(std::optional<QString>&& extraInfo) const
    {
        return currencyOfExtraInfo(extraInfo, ledger::BadSideData::ignore);
    }
};

// The columns of a trend record, straight into the entry.
using TrendRecordRead =
    db::ColumnSubset<RecordsTable, ledger::LedgerEntry,
                     db::PickAs<RecordsTable::k_type, &ledger::LedgerEntry::type, ledger::RecordTypeOfColumn>,
                     Pick<RecordsTable::k_subType, &ledger::LedgerEntry::subType>,
                     Pick<RecordsTable::k_moneyMinor, &ledger::LedgerEntry::moneyMinor>,
                     Pick<RecordsTable::k_discountMinor, &ledger::LedgerEntry::discountMinor>,
                     Pick<RecordsTable::k_recordTime, &ledger::LedgerEntry::recordTime>,
                     Pick<RecordsTable::k_assetId, &ledger::LedgerEntry::assetId>,
                     Pick<RecordsTable::k_fromAssetId, &ledger::LedgerEntry::fromAssetId>,
                     Pick<RecordsTable::k_toAssetId, &ledger::LedgerEntry::toAssetId>,
                     Pick<RecordsTable::k_accountBookId, &ledger::LedgerEntry::accountBookId>,
                     PickAs<RecordsTable::k_extraInfo, &ledger::LedgerEntry::curr, TrendSnapshotOf>>;

// The record's discount when above 0, else 0 (all the trend uses of it);
// a stored value fits 64 bits.
struct PositiveDiscountOf {
    // The test for a missing value comes first, so a NULL column gives 0 and is never
    // dereferenced. A discount of 250 stays 250, while -30 becomes 0.
    qint64 operator()(std::optional<BigInt>&& discount) const
    {
        return discount && *discount > 0 ? discount->convert_to<qint64>() : 0;
    }
};

// The record's sub type (a small code).
struct SubTypeOf {
    // Narrows 64 bits to 32, which keeps the value only while the codes stay within the qint32
    // range.
    qint32 operator()(qint64 subType) const { return static_cast<qint32>(subType); }
};

// The columns of a trend record, straight into the compact entry.
using TrendEntryRead = db::ColumnSubset<
    RecordsTable, TrendEntry, db::PickAs<RecordsTable::k_type, &TrendEntry::type, ledger::RecordTypeOfColumn>,
    PickAs<RecordsTable::k_subType, &TrendEntry::subType, SubTypeOf>,
    Pick<RecordsTable::k_moneyMinor, &TrendEntry::moneyMinor>,
    PickAs<RecordsTable::k_discountMinor, &TrendEntry::discountMinor, PositiveDiscountOf>,
    Pick<RecordsTable::k_recordTime, &TrendEntry::recordTime>, Pick<RecordsTable::k_assetId, &TrendEntry::assetId>,
    Pick<RecordsTable::k_fromAssetId, &TrendEntry::fromAssetId>,
    Pick<RecordsTable::k_toAssetId, &TrendEntry::toAssetId>,
    Pick<RecordsTable::k_accountBookId, &TrendEntry::accountBookId>,
    PickAs<RecordsTable::k_extraInfo, &TrendEntry::curr, TrendSnapshotOf>>;

QString trendModeOf(Connection& c)
{
    // The default is applied here, so the one-off read and the watch agree on it. Stored text is
    // not checked against the two known modes, so callers may receive another value.
    return db::readPreference(c, db::prefs::assetTrendMode).value_or(kAssetTrendModeYear);
}

AssetTrendQueries::Books booksOf(Connection& c)
{
    // The id settles equal sort values, which keeps the order the same from run to run.
    return c.selectRows(db::AccountBooksTable(), QStringLiteral("ORDER BY sort ASC, id ASC"));
}

} // namespace

QCoro::Task<QString> AssetTrendQueries::getAssetTrendMode()
{
    QString mode = co_await m_db->read(trendModeOf);
    co_return mode;
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchAssetTrendMode(std::function<void(QString)> onResult,
                                                                         OnError onError)
{
    // The trigger is the whole preferences table, so a write to some other preference also runs
    // this read again.
    return m_db->watch(trendModeOf, std::move(onResult), std::move(onError), db::tablesOf<db::PreferencesTable>());
}

AssetTrendQueries::Records AssetTrendQueries::readTrendRecords(Connection& c)
{
    // The whole table: its count comes from the smallest index.
    const ledger::RecordFilter all{QStringLiteral("WHERE record_time > 0"), {}};
    // Ordering by time and then id fixes the place of records that share a time, which
    // readTrendEntries leaves open.
    return ledger::selectEntriesOrdered<TrendRecordRead>(c, all, ledger::EntryOrder::timeThenId,
                                                         ledger::RowScan::latestStoredFirst, all);
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchTrendRecords(std::function<void(Records)> onResult,
                                                                       OnError onError)
{
    // The read is a static function, so the watch does not capture this object for it.
    return m_db->watch(&AssetTrendQueries::readTrendRecords, std::move(onResult), std::move(onError),
                       db::tablesOf<db::RecordsTable>());
}

AssetTrendQueries::Entries AssetTrendQueries::readTrendEntries(Connection& c)
{
    // A NULL record_time fails this test too, since a comparison with NULL is not true in SQL. The
    // count and the row read below must share this filter, or the reserved size would not fit the
    // rows.
    const ledger::RecordFilter all{QStringLiteral("WHERE record_time > 0"), {}};
    Entries out;
    // One allocation up front. A vector that grows as it fills holds the old and the new buffer
    // together while it moves its entries. A count that is off would cost memory or a
    // reallocation, but would not change the result.
    out.reserve(ledger::countRecords(c, all));
    // The latest stored first: mostly newest first already, little to move.
    c.forEachRow(TrendEntryRead::selectText() + QLatin1Char(' ') + all.where + QStringLiteral(" ORDER BY rowid DESC"),
                 all.args, [&out](const db::RowCursor& row) { TrendEntryRead::read(row, out.emplace_back()); });
    // Rowid order need not follow record_time, so a back-dated record finds its place here: times
    // read as 300, 100, 200 become 300, 200, 100. The comparison has to stay a strict >, because
    // >= would break the ordering std::sort requires when two times are equal.
    std::sort(out.begin(), out.end(),
              [](const TrendEntry& a, const TrendEntry& b) { return a.recordTime > b.recordTime; });
    return out;
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchTrendEntries(std::function<void(Entries)> onResult,
                                                                       OnError onError)
{
    return m_db->watch(&AssetTrendQueries::readTrendEntries, std::move(onResult), std::move(onError),
                       db::tablesOf<db::RecordsTable>());
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchRateTable(std::function<void(ledger::RateTable)> onResult,
                                                                    OnError onError)
{
    return m_db->watch(&ledger::loadRates, std::move(onResult), std::move(onError),
                       db::tablesOf<db::CurrenciesTable>());
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchBooks(std::function<void(Books)> onResult, OnError onError)
{
    return m_db->watch(booksOf, std::move(onResult), std::move(onError), db::tablesOf<db::AccountBooksTable>());
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchBookStartDays(std::function<void(StartDays)> onResult,
                                                                        OnError onError)
{
    // Reads the full book rows and keeps one number from each. The start day goes out as stored,
    // not clamped, so users of the map have to deal with its range themselves.
    auto startDays = [](Connection& c) {
        StartDays out;
        for (const db::AccountBook& book : booksOf(c))
            out[book.id] = static_cast<int>(book.startDay);
        return out;
    };
    return m_db->watch(startDays, std::move(onResult), std::move(onError), db::tablesOf<db::AccountBooksTable>());
}

// Copies the columns one by one, so a field added to TrendAccount is not filled from the database
// until it gets a line here. The balance is passed on in minor units with no exchange rate
// applied.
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
    // A missing currency becomes a null QString, for which isEmpty() is true, so later code needs
    // no optional check.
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
    // There is no filter on status or isEffectiveAsset. Both travel with each account, so a caller
    // that wants only some of the accounts has to choose them itself.
    for (const db::Asset& row : c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY sort ASC, id ASC")))
        out.push_back(accountFromAsset(row));
    return out;
}

std::unique_ptr<db::Subscription> AssetTrendQueries::watchAccounts(std::function<void(Accounts)> onResult,
                                                                   OnError onError)
{
    return m_db->watch(&AssetTrendQueries::readAccounts, std::move(onResult), std::move(onError),
                       db::tablesOf<db::AssetsTable>());
}

} // namespace zm::report
