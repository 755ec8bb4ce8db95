// AssetTrendQueries: the inputs of the asset trend page (every dated record
// as a LedgerEntry, the accounts as TrendAccount, the rate table, the books
// and their start days) and the page's one preference, the trend's span
// (stored by SettingsService::setAssetTrendMode).
// Live reads run now and again after every committed write to a table they
// read, on the reader connection, one run at a time, delivering on the UI
// loop, until the returned subscription is destroyed. Storage errors reach
// the error handler unmapped and the stream stays open.
#pragma once

#include "data/db/database.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_table.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/report/asset_trend.h"
#include "domain/ledger/rate_table.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zm::report {

// The values of the trend's time span (db::prefs::assetTrendMode).
// "0": one calendar year (also when the row is missing); "1": all time.
inline const QString kAssetTrendModeYear = QStringLiteral("0");
inline const QString kAssetTrendModeAllTime = QStringLiteral("1");

class AssetTrendQueries {
public:
    using OnError = std::function<void(std::exception_ptr)>;
    using Records = std::vector<ledger::LedgerEntry>;
    using Accounts = std::vector<TrendAccount>;
    using Books = std::vector<db::AccountBook>;
    using StartDays = std::map<qint64, int>;

    explicit AssetTrendQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // The stored mode text unchanged, "0" when there is no row.
    QCoro::Task<QString> getAssetTrendMode();
    std::unique_ptr<db::Subscription> watchAssetTrendMode(std::function<void(QString)> onResult,
                                                          OnError onError = nullptr);

    // Every record with record_time > 0, newest first (ties: the larger
    // record_id first), mapped with recordFromLedger. Never fails on side data.
    std::unique_ptr<db::Subscription> watchTrendRecords(std::function<void(Records)> onResult,
                                                        OnError onError = nullptr);
    // Every record with record_time > 0 as the trend's compact entry,
    // newest first (ties in no set order: the trend does not depend on it).
    // What the trend state reads. Never fails on side data.
    using Entries = std::vector<TrendEntry>;
    std::unique_ptr<db::Subscription> watchTrendEntries(std::function<void(Entries)> onResult,
                                                        OnError onError = nullptr);
    // The trend's reading of one record: the balance columns and the "curr"
    // snapshot of extra_info; unreadable side data gives no snapshot.
    template <typename Row>
    static ledger::LedgerEntry recordFromLedger(const Row& row)
    {
        return ledgerEntryOf(row, ledger::BadSideData::ignore);
    }

    // The rate table of every currency row (RateTable::usable).
    std::unique_ptr<db::Subscription> watchRateTable(std::function<void(ledger::RateTable)> onResult,
                                                     OnError onError = nullptr);
    // Every book by sort, then id.
    std::unique_ptr<db::Subscription> watchBooks(std::function<void(Books)> onResult, OnError onError = nullptr);
    // Book id -> start_day of every book.
    std::unique_ptr<db::Subscription> watchBookStartDays(std::function<void(StartDays)> onResult,
                                                         OnError onError = nullptr);
    // Every account by sort, then id, as the trend reads it.
    std::unique_ptr<db::Subscription> watchAccounts(std::function<void(Accounts)> onResult, OnError onError = nullptr);
    static TrendAccount accountFromAsset(const db::Asset& row);

    // The reads behind the streams, for a caller that holds a connection
    // (the benchmark, other queries): the trend records and the accounts.
    static Records readTrendRecords(db::Connection& c);
    // The read behind watchTrendEntries: sized by a count first, ordered in
    // place, so the entries are the only memory it holds.
    static Entries readTrendEntries(db::Connection& c);
    static Accounts readAccounts(db::Connection& c);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::report
