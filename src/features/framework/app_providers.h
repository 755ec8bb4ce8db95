// The app-wide providers: the one database, the services and query objects
// over it, and the live values many screens share (settings, the current
// book and its period, the period's records and totals, the accounts of the
// book and their overview, tags, categories, currencies and rates, the
// calendar month, search results). Screens reach them through ScreenInputs
// (features/framework/screen_inputs.h); services that arrive later declare
// their providers beside themselves the same way (a future over
// `databaseProvider`).
//
// None of these is disposed when nobody watches it: a value lives until it
// is invalidated or recomputed. Storage errors of a watched query reach the
// provider's readers as its error state; nothing here retries.
//
// bookAssetsProvider lists a bound account only in its books, an unbound loan
// account only in book 1 and any other unbound account everywhere;
// assetOverviewProvider computes the overview of those. periodRecordsProvider
// watches only the settings part it uses (watchSelect). Search members are
// named by searchFilterKey, so equal filters share one. The current period
// and calendar month follow localDateProvider, which LocalDateTicker moves at
// local midnight and on every return to the foreground. After a replaced
// database the reset…AfterReplace steps below put the period offsets back
// and invalidate the settings, book, account, rate, tag and period values among these.
#pragma once

#include "core/shared_value.h"
#include "data/catalog/catalog_queries.h"
#include "data/db/database.h"
#include "data/ledger/ledger_queries.h"
#include "data/search/search_queries.h"
#include "domain/account/account_overview.h"
#include "domain/account/amount_mask.h"
#include "domain/entry/entry_preferences.h"
#include "domain/ledger/billing_period.h"
#include "domain/ledger/income_expense.h"
#include "domain/ledger/rate_table.h"
#include "domain/settings/app_settings.h"
#include "domain/stats/calendar_month.h"
#include "features/framework/provider_container.h"

#include <QDate>
#include <QDateTime>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace zm::catalog {
class CatalogService;
}
namespace zm::catalog {
class CurrencyService;
}
namespace zm::ledger {
class LedgerService;
}
namespace zm::attachment {
class BillAttachmentService;
}
namespace zm::settings {
class SettingsService;
}
namespace zm {

class CalendarMonthsAhead;

using DatabasePtr = std::shared_ptr<db::AppDatabase>;
using LedgerRecords = std::vector<db::LedgerRecord>;

// One day of the calendar page: its totals and its records, newest first,
// as their list labels them.
struct CalendarDailySummary {
    ledger::IncomeExpense totals;
    std::vector<ledger::LabelledEntry> records;
};
// The days of one calendar month, day of month (1 to the last day, every day
// present) → its summary, and the month's totals. Immutable (a Shared):
// every reader of the month holds it without a copy of its records. Reads
// like a const std::map.
class CalendarDailySummaries {
public:
    using Days = std::map<int, CalendarDailySummary>;
    using const_iterator = Days::const_iterator;
    using const_reverse_iterator = Days::const_reverse_iterator;

    // No days, zero totals.
    CalendarDailySummaries() = default;
    CalendarDailySummaries(Days days, ledger::IncomeExpense monthTotals)
        : m_held(Held{std::move(days), std::move(monthTotals)})
    {}

    size_t size() const { return m_held->days.size(); }
    bool empty() const { return m_held->days.empty(); }
    const_iterator begin() const { return m_held->days.begin(); }
    const_iterator end() const { return m_held->days.end(); }
    const_reverse_iterator rbegin() const { return m_held->days.rbegin(); }
    const_iterator find(int day) const { return m_held->days.find(day); }
    // The day's summary; throws std::out_of_range for a day the month lacks.
    const CalendarDailySummary& at(int day) const { return m_held->days.at(day); }
    // Income and expense of all the month's records.
    const ledger::IncomeExpense& monthTotals() const { return m_held->monthTotals; }
    // Whether both hold the very same value (copies of one another).
    bool sameValue(const CalendarDailySummaries& o) const { return m_held == o.m_held; }

private:
    struct Held {
        Days days;
        ledger::IncomeExpense monthTotals;
    };
    Shared<Held> m_held;
};

// ---- the database and the objects over it ---------------------------------

// The one database, opened by openAppDatabase() and checked by a first read
// (the file opened, its schema checked, a new file seeded); fails with that
// read's Failure (a file that is not a database, cannot be read or written,
// a full disk) or the data folder's. Its disposal closes it; invalidating it
// (the error view's retry) opens the file again. A container given a
// database with ScreenInputs::injectDatabase yields that one instead.
extern const fw::Provider<DatabasePtr> databaseProvider;
// A new service or query object over the database (recreated with it).
extern const fw::Provider<std::shared_ptr<settings::SettingsService>> appSettingsServiceProvider;
extern const fw::Provider<std::shared_ptr<ledger::LedgerService>> ledgerServiceProvider;
extern const fw::Provider<std::shared_ptr<ledger::LedgerQueries>> queriesProvider;
extern const fw::Provider<std::shared_ptr<catalog::CatalogQueries>> catalogQueriesProvider;
extern const fw::Provider<std::shared_ptr<catalog::CatalogService>> catalogServiceProvider;
extern const fw::Provider<std::shared_ptr<catalog::CurrencyService>> currencyServiceProvider;
extern const fw::Provider<std::shared_ptr<search::SearchQueries>> searchQueriesProvider;
// The attachments directory a test or tool puts in place of the
// application's own (none in a normal run); the bill images and the backup
// service read it.
using AttachmentsDirectoryOverride = std::function<QCoro::Task<QString>()>;
extern const fw::Provider<AttachmentsDirectoryOverride> backupAttachmentsDirectoryOverrideProvider;
// The bill images over the database and the attachments directory (the
// override's when one is put in place, else the default one).
extern const fw::Provider<std::shared_ptr<attachment::BillAttachmentService>> billAttachmentServiceProvider;

// ---- settings and the current book ------------------------------------------

// The "app_settings" document (SettingsService::watchSettings); the defaults
// when it is missing or unreadable.
extern const fw::Provider<settings::AppSettings> appSettingsProvider;
// The record-entry preferences ("record_diy_toolbar"): the editor toolbar's
// pills and switches, the picker styles, the account new records start on.
// The defaults while the document is absent. Released with the last screen
// that reads it.
extern const fw::Provider<entry::DiyToolbarConfig> diyToolbarConfigProvider;
// "asset_list_display_prefs"; the defaults when missing or unreadable.
extern const fw::Provider<account::AssetListDisplayPrefs> assetListDisplayPrefsProvider;
// The one amount mask of every screen: the settings' hideAssetMoney and the
// accounts hidden in the display preferences (ScreenInputs::amountMask).
extern const fw::Provider<account::AmountMask> amountMaskProvider;
// "current_book_id", 1 when missing or not an integer.
extern const fw::Provider<qint64> currentBookIdProvider;
// Every book, by sort then id.
extern const fw::Provider<std::vector<db::AccountBook>> booksProvider;
// The current book row, or none when no such book exists.
extern const fw::Provider<std::optional<db::AccountBook>> currentBookProvider;

// ---- the home screen's period ------------------------------------------------

// Today's local date; the root moves it at local midnight and on resume.
extern const fw::Provider<QDate> localDateProvider;
// Month offsets of the home screen's period and of the calendar page
// (states; change them with MonthOffset).
extern const fw::Provider<qint64> periodOffsetProvider;
extern const fw::Provider<qint64> calendarMonthOffsetProvider;
// The billing period shown on the home screen: the period of the current
// book (start day 1 without a book) holding today, moved by the offset.
extern const fw::Provider<ledger::BillingPeriod> currentPeriodProvider;
// The current book's records inside the current period, newest first:
// never reimbursement receipts, balance adjustments only while the setting
// showBalanceChangeRecordOnHome is on (no other setting recomputes it).
extern const fw::Provider<LedgerRecords> periodRecordsProvider;
// Income and expense (CNY, default scope) of the period's records; fails
// with corruptData when a record's links cannot be read.
extern const fw::Provider<ledger::IncomeExpense> periodSummaryProvider;

// ---- records, tags, categories -----------------------------------------------

// One record by id, or none (family keyed by the record id; a member is
// released once no screen shows the record).
extern const fw::StreamFamily<QString, std::optional<db::LedgerRecord>> recordProvider;
// The tags linked to a record, by tag sort (released likewise).
extern const fw::StreamFamily<QString, std::vector<db::Tag>> recordTagsProvider;
// Every tag / the tags that are not hidden, by sort then name.
extern const fw::Provider<std::vector<db::Tag>> tagsProvider;
extern const fw::Provider<std::vector<db::Tag>> activeTagsProvider;
// A book's categories, hidden ones included, by sort then id (family keyed
// by the book id): through LedgerQueries / through CatalogQueries.
extern const fw::StreamFamily<qint64, std::vector<db::RecordCategory>> categoriesProvider;
extern const fw::StreamFamily<qint64, std::vector<db::RecordCategory>> allCategoriesProvider;

// ---- currencies and accounts ---------------------------------------------------

// Every currency row.
extern const fw::Provider<std::vector<db::Currency>> currenciesProvider;
// The usable rate table of the currency list (only CNY when it is empty).
extern const fw::Provider<ledger::RateTable> rateTableProvider;
// Every account, by sort then id, every status.
extern const fw::Provider<std::vector<db::Asset>> assetsProvider;
// One account by id, or none; released once nothing follows it.
extern const fw::StreamFamily<qint64, std::optional<db::Asset>> assetProvider;
// Every account-to-book binding.
extern const fw::Provider<std::vector<db::AssetBook>> assetBooksProvider;
// The accounts shown in the current book, in account order (bookAssetsOf).
extern const fw::Provider<std::vector<db::Asset>> bookAssetsProvider;
// Assets, liabilities and unbilled instalments of the book's accounts, in
// CNY minor units, and the currencies without a usable rate.
extern const fw::Provider<account::AssetOverview> assetOverviewProvider;

// ---- the calendar page ---------------------------------------------------------

// The calendar month `offset` months from today's month.
extern const fw::FutureFamily<qint64, stats::CalendarMonth> calendarMonthForOffsetProvider;
// The calendar page's month.
extern const fw::Provider<stats::CalendarMonth> calendarCurrentMonthProvider;
// The current book's records of the month `offset` months away, newest
// first; never balance adjustments nor reimbursement receipts.
extern const fw::StreamFamily<qint64, LedgerRecords> calendarRecordsForOffsetProvider;
// The same for the calendar page's month.
extern const fw::Provider<LedgerRecords> calendarRecordsProvider;
// Every day of that month with its totals and records, and the month's
// totals: the month's records read once, their figures computed on the
// reading thread (the same records and rules as the two providers above;
// fails with corruptData when a record's side data cannot be read).
// A month's days are taken from the months read ahead around the calendar's
// month when no write came since (calendar_months_ahead.h).
extern const fw::StreamFamily<qint64, CalendarDailySummaries> calendarDailySummariesForOffsetProvider;
// The calendar's month's days; having them reads the months before and
// after it ahead.
extern const fw::Provider<CalendarDailySummaries> calendarDailySummariesProvider;
// The months read ahead around the calendar's month (over the database).
extern const fw::Provider<std::shared_ptr<CalendarMonthsAhead>> calendarMonthsAheadProvider;
// The month's income and expense.
extern const fw::FutureFamily<qint64, ledger::IncomeExpense> calendarMonthSummaryForOffsetProvider;
extern const fw::Provider<ledger::IncomeExpense> calendarMonthSummaryProvider;

// ---- search ----------------------------------------------------------------------

// One stream provider per SearchFilter (members named by the filter's
// canonical text, so equal filters share one member), released with the
// last screen that watches it.
template <typename T>
struct SearchFamily {
    QString name;
    QCoro::Task<> (*fn)(fw::Ref, search::SearchFilter);
    fw::Provider<T> operator()(const search::SearchFilter& filter) const;
};
// The text two filters share exactly when they are equal.
QString searchFilterKey(const search::SearchFilter& filter);
// The matching records (SearchQueries::watchRecords) and their totals
// (SearchQueries::watchSummary).
extern const SearchFamily<LedgerRecords> searchRecordsProvider;
extern const SearchFamily<ledger::IncomeExpense> searchSummaryProvider;

// ---- the shell --------------------------------------------------------------------

// True from the start-up sequence until the initial lifecycle sync has run
// its catch-up chores; feature screens skip their own catch-up runs meanwhile.
extern const fw::Provider<bool> initialStartupSyncPendingProvider;

// ---- rules the providers apply ------------------------------------------------------

// The book visibility rule and the overview row (data/ledger/ledger_queries.h).
using ledger::bookAssetsOf;
using ledger::overviewAccountOf;
// Whether the net-worth summary of `bookAccounts` (the home's, the account
// list header's, the statistics hub's card) shows "***":
// shouldMaskAssetOverviewSummary over those accounts. Never fails.
bool isAssetOverviewMasked(const std::vector<db::Asset>& bookAccounts, const account::AssetListDisplayPrefs& prefs,
                           bool hideAssetMoney);
// RateTable::usable over the currency rows' codes and rates.
ledger::RateTable usableRateTable(const std::vector<db::Currency>& currencies);

// The offset notifiers' operations: next adds one month, previous subtracts
// one, reset returns to 0; next and previous answer the new offset.
struct MonthOffset {
    static qint64 next(fw::ProviderContainer& c, const fw::Provider<qint64>& p);
    static qint64 previous(fw::ProviderContainer& c, const fw::Provider<qint64>& p);
    static void reset(fw::ProviderContainer& c, const fw::Provider<qint64>& p);
};

// The app-wide steps of the refresh after a replacement
// (features/framework/after_replace.h): the shown period's and calendar's
// offsets back to 0; then, each invalidated, the books and accounts, the
// categories, the currencies, the rates, tags, records, period and calendar
// reads and the app settings.
void resetPeriodChoicesAfterReplace(fw::ProviderContainer& c);
void resetBooksAndAccountsAfterReplace(fw::ProviderContainer& c);
void resetCategoriesAfterReplace(fw::ProviderContainer& c);
void resetCurrenciesAfterReplace(fw::ProviderContainer& c);
void resetLedgerReadsAfterReplace(fw::ProviderContainer& c);
void resetAppSettingsAfterReplace(fw::ProviderContainer& c);

// Keeps `localDateProvider` at today's date: re-reads the clock at the next
// local midnight and whenever `refresh` is called (on resume).
class LocalDateTicker : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    LocalDateTicker(fw::ProviderContainer* container, Clock clock = {}, QObject* parent = nullptr);

    // Publishes today's date (nothing changes when it is still the same day)
    // and re-arms the midnight timer.
    void refresh();

private:
    fw::ProviderContainer* m_container;
    Clock m_clock;
    QTimer m_midnight;
};

template <typename T>
fw::Provider<T> SearchFamily<T>::operator()(const search::SearchFilter& filter) const
{
    auto def = std::make_shared<fw::ProviderDef>();
    def->id = name + QLatin1Char('#') + searchFilterKey(filter);
    def->kind = fw::ProviderKind::stream;
    def->lifetime = fw::ProviderLifetime::autoDispose;
    auto f = fn;
    def->subscribe = [f, filter](fw::Ref ref) { return f(std::move(ref), filter); };
    return fw::Provider<T>{def};
}

} // namespace zm
