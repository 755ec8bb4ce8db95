// LedgerQueries: the general read side of the core tables (books, accounts,
// account-to-book links, currencies, categories, records) and the current
// book id kept in the preferences. Holds only the database and no state.
//
// One-shot reads (get...) return a task that runs on the reader connection;
// live reads (watch...) run their query now and again after every committed
// write to a table they read, never two runs at once, and hand each result
// to `onResult` on the UI loop until the returned subscription is destroyed.
// Storage errors reach the caller as they come: a one-shot task throws the
// Failure, a live read hands it to `onError` and stays open.
//
// Record lists are ordered by record_time, then create_date, then record_id,
// all descending; time windows include both ends.
#pragma once

#include "data/db/database.h"
#include "data/db/live_query.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/currency_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_table.h"
#include "data/catalog/catalog_queries.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/record_facts.h"
#include "data/ledger/record_link_state.h"
#include "domain/account/account_overview.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_labels.h"

#include <QHash>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::ledger {

// The entry that income and expense totals read a stored record as: type,
// sub-type, amounts, the "curr" snapshot of extra_info, the parsed rel_info,
// the instalment key and the two exclusion flags (and the other record
// columns). Fails with corruptData "账单附加信息格式损坏" when extra_info, or
// its "curr" entry, is not an object, and "账单关联信息格式损坏" when rel_info
// is unreadable.
LedgerEntry statEntryOf(const db::LedgerRecord& record);

// The categories of a book, hidden ones included, by sort then id.
std::vector<db::RecordCategory> bookCategories(db::Connection& c, qint64 bookId);
// The records of a book with fromMs <= record_time <= toMs, newest first;
// reimbursement receipts never, balance adjustments only when kept.
std::vector<db::LedgerRecord> bookRecordWindow(db::Connection& c, qint64 bookId, qint64 fromMs, qint64 toMs,
                                               bool keepAdjustments);

// One record of a time window as record lists label it: its ledger entry
// and, for an advance, the settlement state its extra_info holds.
struct LabelledEntry {
    LedgerEntry entry;
    AdvanceState advance = AdvanceState::pending;
};
// The records of bookRecordWindow(c, bookId, fromMs, toMs, false) (the same
// rows in the same order) as labelled entries, read straight from the
// statement without the whole rows. Fails as the statement fails, and with
// statEntryOf's corruptData when a record's extra_info or rel_info is
// unreadable.
std::vector<LabelledEntry> bookEntryWindow(db::Connection& c, qint64 bookId, qint64 fromMs, qint64 toMs);
// The tables bookEntryWindow reads (what a watch of it names).
QSet<QString> bookEntryWindowTables();

// The accounts shown in `bookId`, in the order of `accounts`: a bound
// account only in the books it is bound to; an unbound loan account only in
// book 1, any other unbound account in every book.
std::vector<db::Asset> bookAssetsOf(const std::vector<db::Asset>& accounts, const std::vector<db::AssetBook>& bindings,
                                    qint64 bookId);
// The overview's view of an account row.
account::OverviewAccount overviewAccountOf(const db::Asset& account);

// The current book id as LedgerQueries::getCurrentBookId reads it, on `c`.
qint64 currentBookId(db::Connection& c);

// A record list of one book and time window (the home screen's period).
struct RecordListQuery {
    qint64 bookId = 1;
    qint64 fromMs = 0;
    qint64 toMs = 0;
    bool keepAdjustments = false; // balance adjustments listed
    bool operator==(const RecordListQuery&) const = default;
};

// What such a list shows, read in one unit: the records (bookRecordWindow),
// the book's categories and every account (labels name accounts of any
// book) from the picker catalog,
// the tag names of each record in tag order, and the lock set of the records.
struct RecordListPage {
    RecordListQuery query;
    std::vector<db::LedgerRecord> records;
    std::vector<db::RecordCategory> categories;
    std::vector<db::Asset> accounts;
    QHash<QString, QStringList> tagNames;
    RecordLockSet locks;
};
RecordListPage readRecordListPage(db::Connection& c, const RecordListQuery& query);
QSet<QString> recordListPageTables();

// Every listable record of one book with the picker catalog, read in one
// unit: the book is chosen from the catalog's books by the caller's rule
// (none: no records), its records newest first without reimbursement
// receipts, and their lock set.
struct BookRecordsPage {
    catalog::PickerCatalog catalog;
    std::optional<qint64> bookId;
    std::vector<db::LedgerRecord> records;
    RecordLockSet locks;
};
using BookChoice = std::function<std::optional<qint64>(const std::vector<db::AccountBook>&)>;
BookRecordsPage readBookRecordsPage(db::Connection& c, const BookChoice& chooseBook);
QSet<QString> bookRecordsPageTables();

class LedgerQueries {
public:
    using Books = std::vector<db::AccountBook>;
    using Assets = std::vector<db::Asset>;
    using AssetBooks = std::vector<db::AssetBook>;
    using Currencies = std::vector<db::Currency>;
    using Categories = std::vector<db::RecordCategory>;
    using Records = std::vector<db::LedgerRecord>;
    using OnError = db::OnError;
    template <typename T>
    using OnResult = db::OnResult<T>;
    using Subscription = db::LiveSubscription;

    explicit LedgerQueries(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    const std::shared_ptr<db::AppDatabase>& database() const { return m_db; }

    // Every book, by sort then id.
    QCoro::Task<Books> getBooks();
    Subscription watchBooks(OnResult<Books> onResult, OnError onError = nullptr);
    // One book, none when it does not exist.
    QCoro::Task<std::optional<db::AccountBook>> getBook(qint64 bookId);
    Subscription watchBook(qint64 bookId, OnResult<std::optional<db::AccountBook>> onResult, OnError onError = nullptr);

    // The accounts by sort then id; without `includeArchived` only open ones
    // (status 0). The live list holds every status.
    QCoro::Task<Assets> getAssets(bool includeArchived = true);
    Subscription watchAssets(OnResult<Assets> onResult, OnError onError = nullptr);
    // One account, none when it does not exist.
    QCoro::Task<std::optional<db::Asset>> getAsset(qint64 assetId);
    Subscription watchAsset(qint64 assetId, OnResult<std::optional<db::Asset>> onResult, OnError onError = nullptr);

    // The account-to-book visibility links, in the database's order.
    QCoro::Task<AssetBooks> getAssetBooks();
    Subscription watchAssetBooks(OnResult<AssetBooks> onResult, OnError onError = nullptr);

    // Every currency row, in the database's order.
    QCoro::Task<Currencies> getCurrencies();
    Subscription watchCurrencies(OnResult<Currencies> onResult, OnError onError = nullptr);

    // The categories of a book, hidden ones included, by sort then id.
    QCoro::Task<Categories> getCategories(qint64 bookId);
    Subscription watchCategories(qint64 bookId, OnResult<Categories> onResult, OnError onError = nullptr);

    // The records of a book with fromMs <= record_time <= toMs. Reimbursement
    // receipts are never listed; balance adjustments are left out of the
    // one-shot list and kept in the live one only with `keepAdjustments`.
    QCoro::Task<Records> getRecords(qint64 bookId, qint64 fromMs, qint64 toMs);
    Subscription watchRecords(qint64 bookId, qint64 fromMs, qint64 toMs, bool keepAdjustments,
                              OnResult<Records> onResult, OnError onError = nullptr);

    // One record by its id, none when it does not exist.
    QCoro::Task<std::optional<db::LedgerRecord>> getRecord(QString recordId);
    Subscription watchRecord(QString recordId, OnResult<std::optional<db::LedgerRecord>> onResult,
                             OnError onError = nullptr);

    // The fee record (type 12) whose transfer-fee link names the transfer,
    // none when the transfer has no fee. Records whose rel_info is not valid
    // JSON are passed over, never an error.
    QCoro::Task<std::optional<db::LedgerRecord>> feeChildOf(QString transferRecordId);
    Subscription watchFeeChildOf(QString transferRecordId, OnResult<std::optional<db::LedgerRecord>> onResult,
                                 OnError onError = nullptr);

    // The stored current book id as it stands (whether the book exists is not
    // checked); when no row holds a decimal integer, the first book by sort
    // then id, or 1 with no books.
    QCoro::Task<qint64> getCurrentBookId();
    // The stored current book id, or 1 while no row holds a decimal integer
    // (no first-book fallback); re-runs on writes to the preferences.
    Subscription watchCurrentBookId(OnResult<qint64> onResult, OnError onError = nullptr);
    // (The current book is stored by SettingsService::setCurrentBookId.)

    // The link state of one record (computeRecordDetailLinkState), live.
    Subscription watchRecordLinkState(QString recordId, OnResult<RecordDetailLinkState> onResult,
                                      OnError onError = nullptr);

    // A record list page, handed through `shape` on the reader thread (so a
    // screen builds its rows off the UI thread); `shape` may throw a Failure,
    // which arrives at `onError` like a storage error.
    template <typename T>
    Subscription watchRecordListPage(RecordListQuery query, std::function<T(RecordListPage)> shape,
                                     OnResult<T> onResult, OnError onError = nullptr)
    {
        return m_db->watch([query, shape](db::Connection& c) { return shape(readRecordListPage(c, query)); },
                           std::move(onResult), std::move(onError), recordListPageTables());
    }
    // A book's records with the picker catalog, through `shape` likewise.
    template <typename T>
    Subscription watchBookRecordsPage(BookChoice chooseBook, std::function<T(BookRecordsPage)> shape,
                                      OnResult<T> onResult, OnError onError = nullptr)
    {
        return m_db->watch([chooseBook, shape](db::Connection& c) { return shape(readBookRecordsPage(c, chooseBook)); },
                           std::move(onResult), std::move(onError), bookRecordsPageTables());
    }

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::ledger
